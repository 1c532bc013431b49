#pragma once
// The typed values of CI-V data and their byte forms. Decoders take a field's bytes, return
// nothing after one log line when they do not decode, and never read past what they are
// given; encoders return the bytes or the error that refuses the value.
#include "devices/civ/CivEnums.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace CIV {

// Operating frequency in hertz: 5 BCD bytes, least significant first.
struct Frequency {
    quint64 value = 0;
    bool operator==(const Frequency&) const = default;
    static std::optional<Frequency> decode(const QByteArray& bytes);
    Encoded encode() const;
    QString text() const;
};

// The radio's offset number: 3 BCD bytes, least significant first.
struct FrequencyOffset {
    quint64 offset = 0;
    bool operator==(const FrequencyOffset&) const = default;
    static std::optional<FrequencyOffset> decode(const QByteArray& bytes);
    Encoded encode() const;
    QString text() const;
};

// RIT/XIT offset in hertz: magnitude in 2 BCD bytes least significant first, then a sign byte.
struct RitXitOffset {
    qint64 value = 0;
    bool operator==(const RitXitOffset&) const = default;
    static std::optional<RitXitOffset> decode(const QByteArray& bytes);
    Encoded encode() const;
    QString text() const;
};

// Scope reference level in dB: tenths in 2 BCD bytes least significant first, then a sign byte.
struct RefLevel {
    float level = 0;
    bool operator==(const RefLevel&) const = default;
    static std::optional<RefLevel> decode(const QByteArray& bytes);
    Encoded encode() const;
    QString text() const;
};

// Repeater or tone-squelch tone in hertz: 3 BCD bytes of tenths, most significant first.
struct MemRepeaterTone {
    float value = 0;
    bool operator==(const MemRepeaterTone&) const = default;
    static std::optional<MemRepeaterTone> decode(const QByteArray& bytes);
    Encoded encode() const;
    QString text() const;
};

// DTCS: polarity nibbles (transmit high, receive low), then the code in 2 BCD bytes.
struct MemDTCS {
    Polarity txPolarity = Polarity::Normal;
    Polarity rxPolarity = Polarity::Normal;
    quint16 code = 0;
    bool operator==(const MemDTCS&) const = default;
    static std::optional<MemDTCS> decode(const QByteArray& bytes);
    Encoded encode() const;
    QString text() const;
};

// Duplex offset in hertz: 3 BCD bytes of 100 Hz units, least significant first.
struct MemDuplexOffset {
    quint64 value = 0;
    bool operator==(const MemDuplexOffset&) const = default;
    static std::optional<MemDuplexOffset> decode(const QByteArray& bytes);
    Encoded encode() const;
    QString text() const;
};

// The index of an IF filter width in the radio's width table: one BCD byte.
struct IFWidth {
    std::optional<quint8> valueCIV;
    bool operator==(const IFWidth&) const = default;
    // A width in hertz, as an index by the tables of every mode but AM.
    static IFWidth fromHertz(quint64 hertz);
    static std::optional<IFWidth> decode(const QByteArray& bytes);
    Encoded encode() const; // no bytes when the index is absent
    QString text() const;
};

// Receive high-pass and low-pass edges: one byte each; 00 and 25 stand for "through".
struct HpfLpf {
    struct Edge {
        bool through = true;
        quint16 frequency = 0; // hertz, when not through
        bool operator==(const Edge&) const = default;
        static Edge throughEdge() { return {}; }
        static Edge at(quint16 hertz) { return {false, hertz}; }
    };
    std::optional<Edge> lowerEdge;
    std::optional<Edge> upperEdge;
    bool operator==(const HpfLpf&) const = default;
    static std::optional<HpfLpf> decode(const QByteArray& bytes);
    Encoded encode() const;
    QString text() const;
};

// The edges of a fixed scope range: two 5-byte frequencies.
struct ScopeFixedEdgeFreqs {
    std::optional<Frequency> loweredge;
    std::optional<Frequency> upperedge;
    bool operator==(const ScopeFixedEdgeFreqs&) const = default;
    static std::optional<ScopeFixedEdgeFreqs> decode(const QByteArray& bytes);
    QString text() const;
};

// One scope waveform packet (decode only).
struct ScopeData {
    Receiver receiver = Receiver::Main;
    quint8 packetNum = 0;
    quint8 packetsPerFrame = 0;
    std::optional<ScopeMode> mode;
    std::optional<Frequency> centerFreq;
    std::optional<ScopeSpan> span;
    std::optional<ScopeFixedEdgeFreqs> edges;
    std::optional<bool> inRange;
    std::optional<QByteArray> scopeData;
    bool operator==(const ScopeData&) const = default;
    static std::optional<ScopeData> decode(const QByteArray& bytes);
    QString text() const;
};

// Plain numbers and switches, most significant byte first.
std::optional<bool> decodeBool(const QByteArray& bytes);
Encoded encodeBool(bool value);
// Nothing, with a log line, for a number that does not fit the type.
std::optional<quint8> decodeUInt8(const QByteArray& bytes);
std::optional<quint16> decodeUInt16(const QByteArray& bytes);

// The end-to-end conversions between a radio's level numbers [a, b] and values [c, d],
// rounded to a multiple of step (halves away from zero). Out of range: nothing.
std::optional<quint64> levelToScaledValue(quint64 level, quint64 a, quint64 b, quint64 c, quint64 d, quint64 step);
std::optional<quint64> scaledValueToLevel(quint64 value, quint64 c, quint64 d, quint64 a, quint64 b, quint64 step);

// CW pitch: level 0-255 against 300-900 Hz in steps of 5 Hz.
std::optional<quint16> cwPitchHertz(quint64 level);
std::optional<quint16> cwPitchLevel(quint64 hertz);

// IF filter width: hertz of an index for a mode, and the index of a width. Without a mode
// the tables of every mode but AM apply.
std::optional<quint64> ifWidthHz(std::optional<Mode> mode, std::optional<IFWidth> width);
std::optional<quint8> ifWidthIndex(quint64 hertz, std::optional<Mode> mode);

} // namespace CIV
