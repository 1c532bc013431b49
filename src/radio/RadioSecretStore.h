#pragma once
#include <QHash>
#include <QString>

// Where secrets (network-radio passwords) live: the system keyring, never the settings file.
class RadioSecretStore {
public:
    virtual ~RadioSecretStore() = default;
    virtual QString readSecret(const QString& key) = 0;  // empty when none
    virtual bool writeSecret(const QString& key, const QString& secret) = 0;
    virtual void removeSecret(const QString& key) = 0;

    // The keyring when the build has one, else a store that holds secrets for this run only.
    static RadioSecretStore& shared();
    static void setShared(RadioSecretStore* store);  // not owned; nullptr restores the default
};

// Secrets held in memory for the life of the object (tests; builds without a keyring).
class MemorySecretStore : public RadioSecretStore {
public:
    QString readSecret(const QString& key) override { return m_secrets.value(key); }
    bool writeSecret(const QString& key, const QString& secret) override
    {
        m_secrets.insert(key, secret);
        return true;
    }
    void removeSecret(const QString& key) override { m_secrets.remove(key); }

private:
    QHash<QString, QString> m_secrets;
};
