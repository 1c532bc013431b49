/*
 * Chooses the store that holds radio secrets and adapts the keyring's asynchronous jobs to plain
 * blocking calls. A caller gets its store from shared(), which prefers the one installed through
 * setShared() and otherwise falls back to a default created on first use.
 */
#include "radio/RadioSecretStore.h"

#include "platform/AppInfo.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <atomic>

#ifdef QL_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

Q_LOGGING_CATEGORY(lcSecrets, "quorvellogger.secrets")

namespace {
#ifdef QL_HAVE_KEYCHAIN
// The desktop keyring through QtKeychain. Each call waits for its job in a local event loop.
class KeychainSecretStore : public RadioSecretStore {
public:
    QString readSecret(const QString& key) override
    {
        // The job lives on the stack, so automatic deletion is switched off below; otherwise it
        // would later be deleted as if it were a heap object.
        QKeychain::ReadPasswordJob job(service());
        job.setAutoDelete(false);
        job.setKey(key);
        // The loop keeps dispatching other events while it waits, so unrelated slots can run
        // before this call returns.
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
        if (job.error() != QKeychain::NoError) {
            // A missing entry is an ordinary result and stays silent; other errors are logged, yet
            // both return an empty string.
            if (job.error() != QKeychain::EntryNotFound)
                qCWarning(lcSecrets, "Warning: keyring read of %s failed: %s", qUtf8Printable(key),
                          qUtf8Printable(job.errorString()));
            return {};
        }
        return job.textData();
    }
    bool writeSecret(const QString& key, const QString& secret) override
    {
        QKeychain::WritePasswordJob job(service());
        job.setAutoDelete(false);
        job.setKey(key);
        job.setTextData(secret);
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
        if (job.error() != QKeychain::NoError) {
            qCWarning(lcSecrets, "Warning: keyring write of %s failed: %s", qUtf8Printable(key),
                      qUtf8Printable(job.errorString()));
            return false;
        }
        return true;
    }
    void removeSecret(const QString& key) override
    {
        QKeychain::DeletePasswordJob job(service());
        job.setAutoDelete(false);
        job.setKey(key);
        QEventLoop loop;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
    }

private:
    static QString service() { return QLatin1String(AppInfo::applicationName); }
};
#endif

std::atomic<RadioSecretStore*> g_store{nullptr};

RadioSecretStore& defaultStore()
{
#ifdef QL_HAVE_KEYCHAIN
    static KeychainSecretStore store;
#else
    static MemorySecretStore store;
#endif
    return store;
}
} // namespace

RadioSecretStore& RadioSecretStore::shared()
{
    // Loaded once, so the null test and the dereference use the same pointer even if setShared()
    // runs in between.
    RadioSecretStore* s = g_store.load();
    return s ? *s : defaultStore();
}

void RadioSecretStore::setShared(RadioSecretStore* store) { g_store.store(store); }
