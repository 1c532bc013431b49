#pragma once
// The TS-590S as a scripted peer's state model: its query answers from the radio's command
// table, its set commands stored, the commands it takes silently heard and left unanswered.
#include <utility>

#include "TextCatPeer.h"

namespace radiopeers {

inline void ts590StateModel(TextCatPeer& peer)
{
    for (const auto& [name, value] : {std::pair{"ID", "021"}, {"FA", "00014025000"}, {"FB", "00014030000"},
                                      {"FR", "0"}, {"FT", "0"}, {"RT", "0"}, {"XT", "0"}, {"FS", "0"},
                                      {"PC", "100"}, {"VR", "1"}, {"AN", "000"}, {"FW", "0500"}, {"MD", "3"},
                                      {"AI", "2"}})
        peer.defineValue(name, value);
    peer.define("IF", TextCatPeer::answering([](TextCatPeer& p) {
        return "IF" + p.value("FA") + "00000+0000000000" + p.value("MD") + "0000000;";
    }));
    peer.define("XI", TextCatPeer::answering([](TextCatPeer& p) { return "XI" + p.value("FA") + p.value("MD") + "000;"; }));
    for (const char* silent : {"RX", "RC", "_IJ", "_1R", "_2R", "_0", "_1", "QR", "EX"})
        peer.define(silent, TextCatPeer::silent());
}

} // namespace radiopeers
