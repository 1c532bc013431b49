#pragma once
#include "RadioTestSupport.h"

#include "platform/SecretStore.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/PhantomRadio.h"
#include "radio/RadioController.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>

namespace radiotest {

// A hub with two simulated radios, a scripted port list, recording neighbours and an
// in-memory keyring; the simulated radios' first reports have been delivered. The list starts
// empty, so that the machine's own ports stay out of the hub and listing costs nothing; a
// radio's pseudo-terminal is named by its path, and only a test about the list adds to it.
struct HubFixture : ::testing::Test {
    TestProfile profile;
    FakeEnumerator* ports = nullptr;
    std::unique_ptr<SerialPortRegistry> registry;
    InMemorySecretStore secrets;
    RecordingLinks links;
    std::unique_ptr<RadioController> hub;
    std::unique_ptr<NotificationLog> notes;

    static QStringList radioNotificationNames()
    {
        return {RadioController::kMainReceiveNotification, RadioController::kSubReceiveNotification,
                RadioController::kTransmitNotification,    RadioController::kBandNotification,
                RadioController::kModeNotification,        RadioController::kDidEndDVRPlay,
                RadioController::kDidEndDataPlay};
    }

    void SetUp() override
    {
        RadioController::registerDefaults();
        PhantomRadio::registerDefaults();
        UserDefaults::standard().registerDefaults({{"WKRadio1Speed", 28}, {"WKRadio2Speed", 32}});
        auto e = std::make_unique<FakeEnumerator>();
        ports = e.get();
        registry = std::make_unique<SerialPortRegistry>(std::move(e));
        SerialPortRegistry::setShared(registry.get());
        SecretStore::setShared(&secrets);
        makeHub();
    }
    void makeHub()
    {
        hub.reset();
        hub = std::make_unique<RadioController>(links.links());
        drainEvents();
        notes = std::make_unique<NotificationLog>(radioNotificationNames());
        links.calls.clear();
        StatusLog::shared().clear();
    }
    void TearDown() override
    {
        notes.reset();
        hub.reset();
        drainEvents();
        SecretStore::setShared(nullptr);
        SerialPortRegistry::setShared(nullptr);
    }
    static UserDefaults& defaults() { return UserDefaults::standard(); }
    QStringList status()
    {
        drainEvents();
        QStringList out;
        for (const QString& l : StatusLog::shared().lines())
            out << l.mid(21); // after "yyyy-MM-dd HH:mm:ssZ "
        return out;
    }
    QStringList alertTexts()
    {
        QStringList out;
        for (const Alert& a : profile.alerts().alerts)
            out << a.messageText;
        return out;
    }
    QString secret(const QString& key)
    {
        QString out;
        secrets.readSecret(key, [&](const SecretResult& r) { out = r.found ? r.secret : QString(); });
        return out;
    }
    void setConfig(int c) { defaults().setInteger("RadioConfiguration", c); }
};

} // namespace radiotest
