/*
 * Stores secrets either in the desktop keyring or in memory. Callers go through shared(), which
 * gives the installed store or else a default picked at build time. The keyring store starts one
 * job per operation and turns the job's outcome into the callback's result; the memory store
 * answers before the call returns and can be told to fail once. In both, a missing key is reported
 * apart from a store failure.
 */
#include "platform/SecretStore.h"
#include "platform/AppInfo.h"

#include <atomic>
#include <memory>
#include <QLoggingCategory>

#ifdef QL_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

Q_LOGGING_CATEGORY(lcSecrets, "quorvel.secrets")

namespace {
QLError keyringError(const QString& detail)
{
    // The detail comes from the keyring and names the failure, never the secret.
    return QLError::make(QStringLiteral("Keyring error"), detail, 1);
}

#ifdef QL_HAVE_KEYCHAIN
class KeychainSecretStore : public SecretStore {
public:
    void readSecret(const QString& key, ReadCallback done) override
    {
        auto* job = new QKeychain::ReadPasswordJob(serviceName());
        // The job deletes itself after finishing, so nothing here keeps the pointer, and the
        // callback has to be moved into the lambda to outlive this call.
        job->setAutoDelete(true);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
            auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
            SecretResult r;
            if (read->error() == QKeychain::NoError) {
                r.found = true;
                r.secret = read->textData();
            } else if (read->error() != QKeychain::EntryNotFound) {
                // EntryNotFound never gets here: the result then keeps found false and a null
                // error, which is how a caller tells "nothing stored" from a keyring that failed.
                r.error = keyringError(read->errorString());
            }
            if (done)
                done(r);
        });
        job->start();
    }

    void writeSecret(const QString& key, const QString& secret, DoneCallback done) override
    {
        auto* job = new QKeychain::WritePasswordJob(serviceName());
        job->setAutoDelete(true);
        job->setKey(key);
        job->setTextData(secret);
        QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
            const bool ok = j->error() == QKeychain::NoError;
            if (done)
                done(ok, ok ? QLError{} : keyringError(j->errorString()));
        });
        job->start();
    }

    void removeSecret(const QString& key, DoneCallback done) override
    {
        auto* job = new QKeychain::DeletePasswordJob(serviceName());
        job->setAutoDelete(true);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
            // A missing entry counts as success, since the key holds nothing afterwards either
            // way.
            const bool ok = j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound;
            if (done)
                done(ok, ok ? QLError{} : keyringError(j->errorString()));
        });
        job->start();
    }
};
#endif

// The store is a function-local static, built on first use, so a program that installs its own
// store beforehand never creates this one.
SecretStore& defaultStore()
{
#ifdef QL_HAVE_KEYCHAIN
    static KeychainSecretStore store;
#else
    static InMemorySecretStore store;
    // The initialiser of a static runs once, which limits the warning to one line per run however
    // often the store is fetched.
    static const bool warned = [] {
        qCWarning(lcSecrets, "Warning: no desktop keyring support; passwords are kept for this session only");
        return true;
    }();
    (void)warned;
#endif
    return store;
}

// Null means the default store. The pointer is not owned, so whoever installs a store must keep it
// alive until it is replaced.
std::atomic<SecretStore*> g_store{nullptr};
} // namespace

QString SecretStore::serviceName()
{
    return QString::fromLatin1(AppInfo::applicationName);
}

SecretStore& SecretStore::shared()
{
    SecretStore* s = g_store.load();
    return s ? *s : defaultStore();
}

void SecretStore::setShared(SecretStore* store)
{
    g_store.store(store);
}

// Hands over the pending failure and clears it, so one failNext spoils exactly one read, write or
// removal. It takes and releases the mutex itself; callers must not hold it, as it is not
// recursive.
bool InMemorySecretStore::takeFailure(QLError& error)
{
    QMutexLocker lock(&m_mutex);
    if (m_failNext.isNull())
        return false;
    error = m_failNext;
    m_failNext = QLError{};
    return true;
}

void InMemorySecretStore::failNext(const QLError& error)
{
    QMutexLocker lock(&m_mutex);
    // A second call before any operation replaces the first error, and a null error cancels the
    // pending failure.
    m_failNext = error;
}

void InMemorySecretStore::readSecret(const QString& key, ReadCallback done)
{
    SecretResult r;
    // On a planned failure the error is already in r and the lookup is skipped, so found stays
    // false even for a stored key.
    if (!takeFailure(r.error)) {
        QMutexLocker lock(&m_mutex);
        auto it = m_secrets.constFind(key);
        if (it != m_secrets.cend()) {
            r.found = true;
            r.secret = it.value();
        }
    }
    if (done)
        done(r);
}

void InMemorySecretStore::writeSecret(const QString& key, const QString& secret, DoneCallback done)
{
    QLError error;
    // A planned failure returns before the insert, leaving any earlier secret under the key
    // unchanged.
    if (takeFailure(error)) {
        if (done)
            done(false, error);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_secrets.insert(key, secret);
    }
    // Called after the lock's scope has closed, so the callback may use the store again without
    // deadlocking.
    if (done)
        done(true, {});
}

void InMemorySecretStore::removeSecret(const QString& key, DoneCallback done)
{
    QLError error;
    if (takeFailure(error)) {
        if (done)
            done(false, error);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_secrets.remove(key);
    }
    if (done)
        done(true, {});
}

bool InMemorySecretStore::contains(const QString& key) const
{
    // Looks at the map directly, without using up a failure set by failNext.
    QMutexLocker lock(&m_mutex);
    return m_secrets.contains(key);
}

int InMemorySecretStore::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_secrets.size());
}
