/*
 * Keeps one process-wide answer in a function-local static, made on first use as the restricted
 * base class, and lets callers replace it.
 */
#include "audio/MicrophoneAccess.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace {
class SystemMicrophoneAccess : public MicrophoneAccess {
public:
    Status status() const override
    {
        return QMediaDevices::audioInputs().isEmpty() ? Status::Restricted : Status::Granted;
    }
};

std::shared_ptr<MicrophoneAccess>& sharedAccess()
{
    static std::shared_ptr<MicrophoneAccess> access = std::make_shared<MicrophoneAccess>();
    return access;
}
} // namespace

MicrophoneAccess& MicrophoneAccess::shared()
{
    // The reference does not keep the object alive: after setShared() the old answer lives only if
    // someone else holds it.
    return *sharedAccess();
}

void MicrophoneAccess::setShared(std::shared_ptr<MicrophoneAccess> access)
{
    sharedAccess() = access ? std::move(access) : std::make_shared<MicrophoneAccess>();
}

void MicrophoneAccess::useSystemDevices()
{
    setShared(std::make_shared<SystemMicrophoneAccess>());
}
