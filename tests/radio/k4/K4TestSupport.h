#pragma once
// Shared pieces of the K4 and Flex tests: the K4's protocol as a state model for the TCP peer,
// a delegate that records what it hears and fails a call made off the main thread, and a
// driver of a registered network type connected to a loopback peer.
#include <QCoreApplication>
#include <QThread>

#include "../ElecraftTestSupport.h"
#include "../peers/TcpCatPeer.h"
#include "radio/families/ElecraftK4.h"
#include "radio/families/Flex.h"
#include "support/LoopbackOnlyConnector.h"

namespace k4test {

using radiopeers::TcpCatPeer;

class MainThreadDelegate : public elecrafttest::DelegateLog {
public:
    void check()
    {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread()) << "a delegate call off the main thread";
    }
    void modeDidChange(quint64 m, Radio* r) override { check(); DelegateLog::modeDidChange(m, r); }
    void mainReceiveFrequencyDidChange(quint64 hz, Radio* r) override { check(); DelegateLog::mainReceiveFrequencyDidChange(hz, r); }
    void subReceiveFrequencyDidChange(quint64 hz, Radio* r) override { check(); DelegateLog::subReceiveFrequencyDidChange(hz, r); }
    void transmitFrequencyDidChange(quint64 hz, Radio* r, int a, int b) override
    {
        check();
        DelegateLog::transmitFrequencyDidChange(hz, r, a, b);
    }
    void didReceivedDecodedText(const QString& t) override { check(); DelegateLog::didReceivedDecodedText(t); }
    void radioDidEncounterError(int n, const QLError& e) override
    {
        check();
        errors << e.description;
        DelegateLog::radioDidEncounterError(n, e);
    }
    void radioDidEnable(int n) override { check(); DelegateLog::radioDidEnable(n); }
    void radioDidDisable(int n) override { check(); DelegateLog::radioDidDisable(n); }
    void radioPortDidClose(int n) override { check(); DelegateLog::radioPortDidClose(n); }
    QStringList errors;
};

// The K4's answers, from the command table of its text protocol.
inline void k4StateModel(TcpCatPeer& peer)
{
    peer.defineValue("FA", "00014025000");
    peer.defineValue("FB", "00014030000");
    peer.defineValue("MD", "3");
    peer.defineValue("MD$", "3");
    peer.defineValue("DT", "0");
    peer.defineValue("DT$", "0");
    peer.defineValue("RO", "+0000");
    peer.defineValue("RO$", "+0000");
    peer.defineValue("RT", "0");
    peer.defineValue("RT$", "0");
    peer.defineValue("XT", "0");
    peer.defineValue("FT", "0");
    peer.defineValue("SB", "0");
    peer.defineValue("DV", "0");
    peer.defineValue("RA", "00");
    peer.defineValue("RA$", "00");
    peer.defineValue("BW", "0050");
    peer.defineValue("BW$", "0050");
    peer.defineValue("IS", "0060");
    peer.defineValue("IS$", "0060");
    peer.defineValue("CW", "060");
    peer.defineValue("FI", "+00014025000");
    peer.defineValue("FI$", "+00014030000");
    peer.defineValue("#SPN", "50");
    peer.defineValue("#SPN$", "50");
    peer.defineValue("#SCL", "10");
    peer.defineValue("#REF", "-110");
    peer.defineValue("#REF$", "-110");
    peer.defineValue("#HREF", "-100");
    peer.defineValue("#HREF$", "-100");
    peer.defineValue("#DPM", "0");
    peer.defineValue("#HDPM", "0");
    peer.defineValue("#FXT", "1");
    peer.defineValue("#FXA", "1");
    peer.defineValue("ID", "017");
    peer.defineValue("AI", "0");
    peer.defineValue("K4", "0");
    peer.define("OM", [](TcpCatPeer&, const QByteArray&) {
        // Column 6 "S" (sub receiver fitted), column 11 "4" (a K4 with two receivers).
        QByteArray om = "OM ---------;";
        om[6] = 'S';
        om[11] = '4';
        return om;
    });
}

// A driver of a registered network type (family as the program has it), connected to the peer.
template <typename Driver>
struct NetworkLink {
    TcpCatPeer peer;
    MainThreadDelegate delegate;
    std::unique_ptr<Driver> radio;

    explicit NetworkLink(const QString& type, int which = 0)
    {
        auto& d = UserDefaults::standard();
        const QString slot = which == 0 ? QStringLiteral(" 1 ") : QStringLiteral(" 2 ");
        d.setString(type + slot + "TCPIP", "127.0.0.1");
        d.setInteger(type + slot + "TCPPort", peer.port());
        const RadioModel* model = RadioTypes::model(type);
        Radio* made = RadioTypes::factoryFor(type)(*model, RadioTypes::RadioSlot{type, "", which, &delegate, 1});
        radio.reset(qobject_cast<Driver*>(made));
    }
    ~NetworkLink()
    {
        if (radio)
            radio->disable();
        radio.reset();
        testsupport::drainEvents();
    }
};

} // namespace k4test
