#pragma once
// Shared pieces of the Yaesu text CAT tests: drivers standing alone with their writes and
// reports recorded, the answers as the radios' tables lay them out, and the protocol as a
// state model for the text CAT peer.
#include "ElecraftTestSupport.h"
#include "radio/families/YaesuFTDX3000.h"
#include "radio/families/YaesuText.h"
#include "support/DiagnosticCapture.h"
#include "support/FakeClock.h"
#include "support/NotificationLog.h"
#include "support/TestProfile.h"

namespace yaesutest {

using namespace radiotest;

using elecrafttest::DelegateLog;
using elecrafttest::feed;
using radiopeers::TextCatPeer;

// A driver of a type made by its registered family, with every write it makes recorded.
template <typename Driver>
struct Standalone {
    DelegateLog log;
    QList<QByteArray> writes;
    std::unique_ptr<Driver> radio;
    explicit Standalone(const QString& type)
    {
        radio = elecrafttest::standalone<Driver>(type, &log);
        if (radio)
            radio->setWriteTap([this](const QByteArray& w) { writes << w; });
    }
    QStringList reports() { return std::exchange(log.calls, {}); }
    QList<QByteArray> taken() { return std::exchange(writes, {}); }
};
using Text = Standalone<YaesuTextRadio>;
using Dx3000 = Standalone<YaesuFTDX3000>;

inline QByteArray digits(quint64 v, int width)
{
    return QByteArray::number(v).rightJustified(width, '0');
}
inline QByteArray offsetField(qint64 offset)
{
    return (offset < 0 ? "-" : "+") + digits(quint64(qAbs(offset)), 4);
}

// IF as the nine-digit models lay it out: memory channel, frequency, offset, RIT, XIT, mode
// code, five further characters (27 characters before ";").
inline QByteArray if9(quint64 hz, qint64 offset = 0, bool rit = false, bool xit = false, char mode = '7')
{
    return "IF001" + digits(hz, 9) + offsetField(offset) + (rit ? "1" : "0") + (xit ? "1" : "0") + mode + "00000;";
}
// The eight-digit layout: every field after the frequency one place earlier (26 characters).
inline QByteArray if8(quint64 hz, qint64 offset = 0, bool rit = false, bool xit = false, char mode = '7')
{
    return "IF001" + digits(hz, 8) + offsetField(offset) + (rit ? "1" : "0") + (xit ? "1" : "0") + mode + "00000;";
}
inline QByteArray fa(quint64 hz, int width) { return "FA" + digits(hz, width) + ";"; }
inline QByteArray fb(quint64 hz, int width) { return "FB" + digits(hz, width) + ";"; }

// The Yaesu text protocol as the peer's state model, with `width`-digit frequencies: the VFOs,
// clarifier, split and mode answered and changed by the commands of the command table, and
// a recorder whose playing flag (RI4) a play command raises and the test lowers.
inline void yaesuStateModel(TextCatPeer& peer, int width)
{
    peer.defineValue("FA", digits(7025000, width));
    peer.defineValue("FB", digits(7030000, width));
    peer.defineValue("MD0", "7");
    peer.defineValue("ST", "0");
    peer.state.insert("FT", "0");
    peer.defineValue("RT", "0");
    peer.defineValue("XT", "0");
    peer.defineValue("RI4", "0");
    peer.defineValue("AN0", "1");
    peer.defineValue("AN1", "1");
    peer.defineValue("OFS", "+0000");
    peer.defineValue("BS", "03");
    peer.define("IF", TextCatPeer::answering([](TextCatPeer& p) {
        return "IF001" + p.value("FA") + p.value("OFS") + p.value("RT") + p.value("XT") + p.value("MD0") +
               "00000;";
    }));
    peer.define("RC", TextCatPeer::answering([](TextCatPeer& p) {
        p.state["OFS"] = "+0000";
        return QByteArray();
    }));
    peer.define("PB", TextCatPeer::setting([](TextCatPeer& p, const QByteArray& a) {
        p.state["RI4"] = a.endsWith('0') ? "0" : "1";
    }));
    peer.define("BS", TextCatPeer::setting([width](TextCatPeer& p, const QByteArray& a) {
        p.state["BS"] = a;
        static const QHash<QByteArray, quint64> edges{{"03", 7000000}, {"05", 14000000}, {"07", 21000000}};
        if (edges.contains(a))
            p.state["FA"] = digits(edges.value(a), width);
    }));
    // Transmit on VFO A (2) or B (3); answered as 0 or 1.
    peer.define("FT", TextCatPeer::setting([](TextCatPeer& p, const QByteArray& a) {
        p.state["FT"] = a == "3" ? "1" : a == "2" ? "0" : a;
    }));
    peer.define("MD", TextCatPeer::setting([](TextCatPeer& p, const QByteArray& a) {
        if (a.size() == 2 && a[0] == '0')
            p.state["MD0"] = a.mid(1);
    }));
    for (const char* silent : {"UP", "DN", "SV", "MX", "TX", "LM", "ID", "CS", "RU", "RD", "EX", "CF", "AI"})
        peer.define(silent, TextCatPeer::silent());
}

} // namespace yaesutest
