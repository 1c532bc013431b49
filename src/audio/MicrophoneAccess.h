#pragma once
// Whether the program may record from a microphone. Linux has no per-program microphone
// permission: access is granted when the system has an audio input device, and restricted
// (not possible) otherwise. Tests install their own answers, denied and undecided included.
#include <functional>
#include <memory>

class MicrophoneAccess {
public:
    enum class Status { NotDetermined, Restricted, Denied, Granted };

    virtual ~MicrophoneAccess() = default;

    // The program's answer; until the system's is installed, access is restricted.
    static MicrophoneAccess& shared();
    static void setShared(std::shared_ptr<MicrophoneAccess> access); // null: the restricted one
    // Installs the system's answer (audio input devices).
    static void useSystemDevices();

    virtual Status status() const { return Status::Restricted; }
    // Asks for access; the answer may come later and on any thread.
    virtual void requestAccess(std::function<void(bool granted)> answer)
    {
        answer(status() == Status::Granted);
    }
    // Shows the system's microphone privacy settings; false where there are none.
    virtual bool openPrivacySettings() { return false; }
};
