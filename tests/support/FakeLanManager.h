#pragma once
// The ICOM network protocol's manager as the LAN rig sees it, for tests: it records the login
// it was made with and the CI-V frames it is asked to carry, refuses them while its CI-V stream
// is closed or when told to, reports the disconnect result the test sets, and hands CI-V bytes
// to the rig as its CI-V stream would. Installed for one test by FakeLanManagers.
#include "devices/civ/CivRig.h"

#include <QList>

class FakeLanManager : public CIV::LanManager {
public:
    explicit FakeLanManager(const Login& login) : login(login) {}
    void setDelegate(const std::weak_ptr<DeviceTransportDelegate>& d) override { delegate = d; }
    bool sendCIV(const QByteArray& frame) override
    {
        if (!streamOpen || refuse)
            return false;
        frames.append(frame);
        return true;
    }
    bool disconnect(const std::optional<QString>&) override
    {
        ++disconnects;
        return disconnectResult;
    }
    // CI-V bytes from the radio, as the CI-V stream delivers them.
    void deliver(const QByteArray& bytes)
    {
        if (auto d = delegate.lock())
            d->deviceSentData(bytes, std::nullopt, login.transport);
    }

    Login login;
    std::weak_ptr<DeviceTransportDelegate> delegate;
    QList<QByteArray> frames;
    bool streamOpen = false;
    bool refuse = false;
    bool disconnectResult = true;
    int disconnects = 0;
};

// Makes fake managers for one test and restores the maker before it.
class FakeLanManagers {
public:
    FakeLanManagers()
    {
        m_previous = CIV::LanManager::setFactory([this](const CIV::LanManager::Login& login) {
            auto m = std::make_unique<FakeLanManager>(login);
            made.append(m.get());
            return m;
        });
    }
    ~FakeLanManagers() { CIV::LanManager::setFactory(std::move(m_previous)); }
    FakeLanManagers(const FakeLanManagers&) = delete;
    FakeLanManagers& operator=(const FakeLanManagers&) = delete;

    // Managers made so far (owned by their rigs; the last is the live one).
    QList<FakeLanManager*> made;

private:
    CIV::LanManager::Factory m_previous;
};
