#pragma once
#include <functional>
#include <QHash>
#include <QMutex>
#include <QString>

#include "platform/Error.h"

// Passwords and service keys (cluster and network passwords, upload keys) live here, never in
// the settings file and never in a log line. The setting of the same name holds no secret: at
// most whether one has been stored. The program's store is the desktop keyring; tests install
// an in-memory store.
//
// Operations complete asynchronously; the callback runs on the main thread.
struct SecretResult {
    bool found = false; // false: nothing stored under the key, or the store failed (see error)
    QString secret;
    QLError error; // null unless the store itself failed
};

class SecretStore {
public:
    using ReadCallback = std::function<void(const SecretResult&)>;
    using DoneCallback = std::function<void(bool ok, const QLError& error)>;

    virtual ~SecretStore() = default;
    virtual void readSecret(const QString& key, ReadCallback done) = 0;
    virtual void writeSecret(const QString& key, const QString& secret, DoneCallback done) = 0;
    // Removing a key that holds nothing succeeds.
    virtual void removeSecret(const QString& key, DoneCallback done) = 0;

    // The keyring service the secrets are filed under.
    static QString serviceName();

    // The desktop keyring when the program was built with it, else a store that keeps secrets
    // for this run only (and says so once in the system log).
    static SecretStore& shared();
    // Installs a store (not owned); nullptr restores the default.
    static void setShared(SecretStore* store);
};

// Keeps secrets in memory for the life of the object; calls back at once.
class InMemorySecretStore : public SecretStore {
public:
    void readSecret(const QString& key, ReadCallback done) override;
    void writeSecret(const QString& key, const QString& secret, DoneCallback done) override;
    void removeSecret(const QString& key, DoneCallback done) override;

    bool contains(const QString& key) const;
    int count() const;
    // Makes the next operation fail with this error (tests of the failure paths).
    void failNext(const QLError& error);

private:
    bool takeFailure(QLError& error);
    mutable QMutex m_mutex;
    QHash<QString, QString> m_secrets;
    QLError m_failNext;
};
