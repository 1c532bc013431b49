// Secrets go to the secret store, never to the settings file or the status log.
#include "platform/SecretStore.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "support/QtPrinters.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>

TEST(SecretStore, WriteReadRemoveAndFailures)
{
    TestProfile profile;
    InMemorySecretStore store;
    // The shared store is now this local object, so it must be unset before the object goes out of
    // scope.
    SecretStore::setShared(&store);
    auto& shared = SecretStore::shared();

    SecretResult r;
    // The callbacks fill locals that are checked on the very next line, which works only because
    // this store answers before the call returns.
    shared.readSecret("DXClusterPassword", [&](const SecretResult& res) { r = res; });
    EXPECT_FALSE(r.found);
    // A missing secret is an ordinary answer: found is false and no error is set.
    EXPECT_TRUE(r.error.isNull());

    bool ok = false;
    shared.writeSecret("DXClusterPassword", "hunter2", [&](bool okay, const QLError&) { ok = okay; });
    EXPECT_TRUE(ok);
    shared.readSecret("DXClusterPassword", [&](const SecretResult& res) { r = res; });
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.secret, "hunter2");

    // The failure applies to one operation: the write below uses it up, and the read after that
    // succeeds.
    store.failNext(QLError::make("Keyring error", "The keyring is locked.", 1));
    QLError failure;
    shared.writeSecret("DXClusterPassword", "other", [&](bool okay, const QLError& e) {
        ok = okay;
        failure = e;
    });
    // ok was still true from the earlier write, so false here proves that the callback ran and
    // reported the failure.
    EXPECT_FALSE(ok);
    EXPECT_EQ(failure.recoverySuggestion, "The keyring is locked.");
    shared.readSecret("DXClusterPassword", [&](const SecretResult& res) { r = res; });
    EXPECT_EQ(r.secret, "hunter2"); // a failed write changed nothing

    shared.removeSecret("DXClusterPassword", [&](bool okay, const QLError&) { ok = okay; });
    EXPECT_TRUE(ok);
    EXPECT_FALSE(store.contains("DXClusterPassword"));
    shared.removeSecret("DXClusterPassword", [&](bool okay, const QLError&) { ok = okay; });
    EXPECT_TRUE(ok); // removing nothing succeeds

    // Nothing of it reached the settings file or the status log.
    UserDefaults::standard().sync();
    QFile settings(profile.settingsPath());
    // If there is no settings file to open, nothing can have leaked into it and the check is
    // skipped.
    if (settings.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(settings.readAll().contains("hunter2"));
    }
    // Lets pending events run first, so that text reaching the log through the event loop is there
    // to be searched.
    QCoreApplication::processEvents();
    EXPECT_FALSE(StatusLog::shared().text().contains("hunter2"));
    SecretStore::setShared(nullptr);
}

TEST(SecretStore, ServiceIsTheProgramsName)
{
    EXPECT_EQ(SecretStore::serviceName(), "QuorvelLogger");
}
