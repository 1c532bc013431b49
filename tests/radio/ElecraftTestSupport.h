#pragma once
// Shared pieces of the Elecraft driver tests: a recording delegate for a driver standing
// alone, the K3's protocol as a state model for the text CAT peer, and a hub fixture that
// enables an Elecraft type over a pty pair.
#include <QSerialPort>

#include "RadioHubFixture.h"
#include "peers/TextCatPeer.h"
#include "radio/families/ElecraftK2.h"
#include "radio/families/ElecraftK3.h"

namespace elecrafttest {

using radiopeers::TextCatPeer;
using namespace radiotest;

// What a driver tells its delegate, as lines.
class DelegateLog : public RadioDelegate {
public:
    QStringList calls;
    void modeDidChange(quint64 m, Radio*) override { calls << QStringLiteral("mode %1").arg(m); }
    void mainReceiveFrequencyDidChange(quint64 hz, Radio*) override { calls << QStringLiteral("main %1").arg(hz); }
    void subReceiveFrequencyDidChange(quint64 hz, Radio*) override { calls << QStringLiteral("sub %1").arg(hz); }
    void transmitFrequencyDidChange(quint64 hz, Radio*, int oldBand, int newBand) override
    {
        calls << QStringLiteral("tx %1 %2 %3").arg(hz).arg(oldBand).arg(newBand);
    }
    void didReceivedDecodedText(const QString& text) override { calls << "text " + text; }
    void radioDidEncounterError(int, const QLError&) override { calls << "error"; }
    void portWasRemovedFromSystem(SerialPort*, int) override { calls << "removed"; }
    void radioDidEnable(int) override { calls << "enabled"; }
    void radioDidDisable(int) override { calls << "disabled"; }
    void radioPortDidClose(int) override { calls << "closed"; }
    void radioDidNotRespond(int, double) override { calls << "silent"; }
};

// A driver of the given type made by its registered family, not connected to anything; its
// replies are fed through its transport's receive signal, as the port delivers them.
template <typename Driver>
std::unique_ptr<Driver> standalone(const QString& type, RadioDelegate* delegate)
{
    const RadioModel* model = RadioTypes::model(type);
    Radio* made = RadioTypes::factoryFor(type)(*model, RadioTypes::RadioSlot{type, "Radio1PortName", 0, delegate, 0});
    return std::unique_ptr<Driver>(qobject_cast<Driver*>(made));
}

inline void feed(ModelRadio& radio, const QByteArray& bytes, int chunk = 0)
{
    if (chunk <= 0) {
        emit radio.transport()->bytesReceived(bytes);
        return;
    }
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        emit radio.transport()->bytesReceived(bytes.mid(at, chunk));
}

// An "IF" reply as the K3 and K2 send it: frequency, offset, RIT, XIT, transmit, mode digit,
// split and data sub-mode at their columns (37 characters before the ";").
inline QByteArray ifReply(quint64 hz, qint64 offset = 0, bool rit = false, bool xit = false, char mode = '3',
                          bool split = false, char data = '0', bool tx = false)
{
    QByteArray r = "IF" + QByteArray::number(hz).rightJustified(11, '0') + "     ";
    r += (offset < 0 ? "-" : "+") + QByteArray::number(qAbs(offset)).rightJustified(4, '0');
    r += rit ? '1' : '0';
    r += xit ? '1' : '0';
    r += " 00";
    r += tx ? '1' : '0';
    r += mode;
    r += "00";
    r += split ? '1' : '0';
    r += '0';
    r += data;
    r += "1 ;";
    return r;
}

inline QByteArray fbReply(quint64 hz)
{
    return "FB" + QByteArray::number(hz).rightJustified(11, '0') + ";";
}

// The K3's protocol as the peer's state model: the VFOs, offset, RIT, XIT, split, mode and
// transmit state, answered and changed by the commands of the K3's command table.
inline void k3StateModel(TextCatPeer& peer)
{
    peer.defineValue("FA", "00014025000");
    peer.defineValue("FB", "00014030000");
    peer.defineValue("FT", "0");
    peer.defineValue("RT", "0");
    peer.defineValue("XT", "0");
    peer.defineValue("RO", "+0000");
    peer.defineValue("MD", "3");
    peer.defineValue("MD$", "3");
    peer.defineValue("DT", "0");
    peer.defineValue("TQ", "0");
    peer.defineValue("PC", "100");
    peer.defineValue("SB", "0");
    peer.defineValue("IC", "    "); // no flag bit set
    peer.defineValue("#FXT", "0");
    peer.defineValue("#SPN", "000500");
    peer.defineValue("#CTF", "+00014025000");
    peer.defineValue("AI", "0");
    peer.defineValue("K3", "1");
    peer.defineValue("BN", "05");
    peer.defineValue("BN$", "05");
    peer.define("OM", TextCatPeer::answering([](TextCatPeer&) { return QByteArray("OM AP----D-----;"); }));
    peer.define("TB", TextCatPeer::answering([](TextCatPeer&) { return QByteArray("TB000;"); }));
    peer.define("RC", TextCatPeer::answering([](TextCatPeer& p) {
        p.state["RO"] = "+0000";
        return QByteArray();
    }));
    peer.define("RO", TextCatPeer::setting([](TextCatPeer& p, const QByteArray& a) {
                           qint64 v = a.mid(1).toLongLong();
                           if (a.startsWith('-'))
                               v = -v;
                           else if (!a.startsWith('+'))
                               v = a.toLongLong();
                           p.state["RO"] = (v < 0 ? "-" : "+") + QByteArray::number(qAbs(v)).rightJustified(4, '0');
                       }));
    peer.define("TX", TextCatPeer::answering([](TextCatPeer& p) {
        p.state["TQ"] = "1";
        return QByteArray();
    }));
    peer.define("RX", TextCatPeer::answering([](TextCatPeer& p) {
        p.state["TQ"] = "0";
        return QByteArray();
    }));
    peer.define("IF", TextCatPeer::answering([](TextCatPeer& p) {
        QByteArray r = "IF" + p.value("FA") + "     " + p.value("RO") + p.value("RT") + p.value("XT") + " 00" +
                       p.value("TQ") + p.value("MD") + "00" + p.value("FT") + "0" + p.value("DT") + "1 ;";
        return r;
    }));
    for (const char* silent : {"DE", "UP", "DN", "UPB", "DNB", "KY", "SWT", "SWH", "SQ", "DV"})
        peer.define(silent, TextCatPeer::silent());
}

// The hub with one Elecraft radio enabled on radio 1 over a pty pair, the port named by the
// pseudo-terminal's path.
struct ElecraftHub : HubFixture {
    QString portPath; // of the radio enabled last
    void SetUp() override
    {
        HubFixture::SetUp();
        defaults().setInteger("RadioConfiguration", 0);
        defaults().setBool("PreferCwUpperSideband", false);
    }
    void TearDown() override
    {
        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
        HubFixture::TearDown();
    }
    void enable(const QString& type, PtyPeer& pty)
    {
        portPath = pty.path();
        defaults().setString("Radio1PortName", portPath);
        defaults().setInteger("Radio1ConnectionType", 0);
        defaults().setString("Radio1TypeName", type);
        defaults().setBool("Radio1IsEnabled", true);
    }
    ElecraftRadio* k3() { return qobject_cast<ElecraftRadio*>(hub->radio(0)); }
    ElecraftK2* k2() { return qobject_cast<ElecraftK2*>(hub->radio(0)); }
    SerialPort* radioPort() { return registry->portForPath(portPath); }
    QSerialPort* device()
    {
        SerialPort* p = radioPort();
        return p ? p->device() : nullptr;
    }
    // Moves the injected clock by whole poll ticks, letting the port carry each tick's bytes.
    void ticks(int n, double interval)
    {
        for (int i = 0; i < n; ++i) {
            drainEvents();
            profile.clock().advance(interval);
        }
        drainEvents();
    }
};

} // namespace elecrafttest
