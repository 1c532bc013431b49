#pragma once
// Shared pieces of the Kenwood-style driver tests: a driver standing alone whose writes are
// taken at its write seam, and the replies typed from the protocol's reply table.
#include "ElecraftTestSupport.h"

#include "platform/UserDefaults.h"
#include "radio/families/KenwoodGeneric.h"
#include "radio/families/RgoTx500.h"
#include "support/FakeClock.h"
#include "support/NotificationLog.h"

namespace kenwoodtest {

using namespace elecrafttest;

// An "IF" reply as the reply table lays it out: 2–12 frequency, 13–17 step, 18–22 offset,
// 23 RIT, 24 XIT, 25–27 memory, 28 transmit, 29 mode, 30 VFO, 31 scan, 32 split, 33–36 tone.
inline QByteArray kenwoodIf(quint64 hz, qint64 offset = 0, bool rit = false, bool xit = false, char mode = '3',
                            bool split = false, bool tx = false)
{
    QByteArray r = "IF" + QByteArray::number(hz).rightJustified(11, '0') + "00000";
    r += (offset < 0 ? "-" : "+") + QByteArray::number(qAbs(offset)).rightJustified(4, '0');
    r += rit ? '1' : '0';
    r += xit ? '1' : '0';
    r += "000";
    r += tx ? '1' : '0';
    r += mode;
    r += "00";
    r += split ? '1' : '0';
    r += "0000;";
    return r;
}

inline QByteArray fa(quint64 hz)
{
    return "FA" + QByteArray::number(hz).rightJustified(11, '0') + ";";
}
inline QByteArray fb(quint64 hz)
{
    return "FB" + QByteArray::number(hz).rightJustified(11, '0') + ";";
}

// Every notification a Kenwood driver posts.
inline QStringList kenwoodNotificationNames()
{
    return {"RadioDidEndDVRPlay", "RadioIsNowReceivingNotification", "gotRXFrom590"};
}

// One Kenwood driver made by its registered family, not connected; its writes are recorded at
// the driver's write seam, one entry per write.
struct KenwoodDriver : ::testing::Test {
    TestProfile profile;
    DelegateLog log;
    QList<QByteArray> writes;
    std::unique_ptr<KenwoodGeneric> radio;
    NotificationLog notes{kenwoodNotificationNames()};

    void SetUp() override
    {
        KenwoodGeneric::resetAccelerationCounters();
        UserDefaults::standard().setInteger("RadioConfiguration", 0);
        UserDefaults::standard().setBool("PreferCwUpperSideband", false);
    }
    void TearDown() override { KenwoodGeneric::resetAccelerationCounters(); }
    std::unique_ptr<KenwoodGeneric> build(const QString& type, RadioDelegate* delegate, QList<QByteArray>* into)
    {
        auto r = standalone<KenwoodGeneric>(type, delegate);
        r->setWriteWatcher([into](const QByteArray& b) {
            into->append(b);
            return true;
        });
        return r;
    }
    void make(const QString& type, RadioDelegate* delegate = nullptr)
    {
        radio = build(type, delegate ? delegate : &log, &writes);
        clear();
    }
    void clear()
    {
        writes.clear();
        log.calls.clear();
        notes.seen.clear();
    }
    // Feeds replies as one read, then forgets what the driver wrote in answer.
    void prime(const QByteArray& replies)
    {
        feed(*radio, replies);
        clear();
    }
    QStringList sent() const
    {
        QStringList out;
        for (const QByteArray& w : writes)
            out << QString::fromLatin1(w);
        return out;
    }
};

} // namespace kenwoodtest
