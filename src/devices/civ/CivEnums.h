/*
 * Defines the values that CI-V fields can take and converts them between typed case, name and wire
 * bytes. Decoding turns the bytes into a number with bcdNumber and then searches the cases listed
 * in EnumInfo, while encoding works straight from the raw value. The EnumInfo lists therefore
 * decide what is accepted: a case left out of its list can still be sent, but is neither decoded
 * nor named. Channel and MemChannel have no such list and rely on functions of their own.
 */
#pragma once
// The closed sets of CI-V data: each enumeration's raw value is the number the radio uses.
// On the wire a case is one BCD byte of its raw value unless its decoder says otherwise.
#include "devices/civ/CivCore.h"

#include <array>
#include <utility>

namespace CIV {

// Counts from 1, so a filter byte of 00 decodes to nothing.
enum class Filter : quint8 { Filter1 = 1, Filter2 = 2, Filter3 = 3 };
enum class MemChannel : quint16 {
    // Only Channel0 has a written value and the rest count on from it, so an entry inserted in the
    // middle would shift the later channels.
    Channel0 = 0, Channel1, Channel2, Channel3, Channel4, Channel5, Channel6, Channel7, Channel8, Channel9,
    Channel10, Channel11, Channel12, Channel13, Channel14, Channel15, Channel16, Channel17, Channel18, Channel19,
    Channel20, Channel21, Channel22, Channel23, Channel24, Channel25, Channel26, Channel27, Channel28, Channel29,
    Channel30, Channel31, Channel32, Channel33, Channel34, Channel35, Channel36, Channel37, Channel38, Channel39,
    Channel40, Channel41, Channel42, Channel43, Channel44, Channel45, Channel46, Channel47, Channel48, Channel49,
    Channel50, Channel51, Channel52, Channel53, Channel54, Channel55, Channel56, Channel57, Channel58, Channel59,
    Channel60, Channel61, Channel62, Channel63, Channel64, Channel65, Channel66, Channel67, Channel68, Channel69,
    Channel70, Channel71, Channel72, Channel73, Channel74, Channel75, Channel76, Channel77, Channel78, Channel79,
    Channel80, Channel81, Channel82, Channel83, Channel84, Channel85, Channel86, Channel87, Channel88, Channel89,
    Channel90, Channel91, Channel92, Channel93, Channel94, Channel95, Channel96, Channel97, Channel98, Channel99,
    // These values are written out because they are not consecutive: counting on from B2 would
    // make A3 259 instead of 260.
    A1 = 256, B1 = 257, B2 = 258, A3 = 260, B3 = 261, C1 = 262, C2 = 263,
};
enum class MemDataMode : quint8 { Off = 0, On = 1 };
enum class MemDigitalSquelch : quint8 { Off = 0, DSQL = 1, CSQL = 2 };
enum class MemDuplex : quint8 { Off = 0, Minus = 1, Plus = 2, RPS = 3 };
enum class MemFreqBand : quint8 { HF = 0, VHF = 1, UGF = 2, SHF = 3 };
enum class MemSelect : quint8 { NoSelect = 0, Select1 = 1, Select2 = 2, Select3 = 3 };
enum class MemTone : quint8 { Off = 0, Tone = 1, TSQL = 2, DTCS = 3 };
// Raw values are decimal and become BCD on the wire: PSK is 12 and sent as 0x12, PSK_R is 17 and
// sent as 0x17. The gaps, such as 6 and 9 to 11, are no modes and decode to nothing.
enum class Mode : quint8 { LSB = 0, USB = 1, AM = 2, CW = 3, RTTY = 4, FM = 5, CW_R = 7, RTTY_R = 8, PSK = 12, PSK_R = 17 };
enum class Polarity : quint8 { Normal = 0, Reverse = 1 };
enum class Receiver : quint8 { Main = 0, Sub = 1 };
enum class ScopeCenterDisplay : quint8 { FilterCenter = 0, CarrierPointCenter = 1, CarrierPointCenterAbs = 2 };
enum class ScopeEdge : quint8 { Edge1 = 1, Edge2 = 2, Edge3 = 3, Edge4 = 4 };
enum class ScopeMarkPosition : quint8 { FilterCenter = 0, CarrierPoint = 1 };
enum class ScopeMode : quint8 { Center = 0, Fixed = 1, Scroll_C = 2, Scroll_F = 3 };
// Written in hex because the wire byte is the raw value itself, without BCD: Simplex is 0x10, that
// is 16 and not ten.
enum class SplitDupDD : quint8 { SplitOff = 0x00, SplitOn = 0x01, Simplex = 0x10, DupMinus = 0x11, DupPlus = 0x12, DDRPS = 0x13 };
enum class TuningStep : quint8 {
    // The raw value is the step's place in the list, not a frequency: Step12_5kHz is sent as 06.
    Off = 0, Step100Hz = 1, Step1kHz = 2, Step5kHz = 3, Step9kHz = 4, Step10kHz = 5, Step12_5kHz = 6, Step20kHz = 7, Step25kHz = 8,
};
enum class VideoBandwidth : quint8 { Narrow = 0, Wide = 1 };
// PlayT1 to PlayT8 count on from Stop, so their raw values are 1 to 8.
enum class VoiceTxOperation : quint8 { Stop = 0, PlayT1, PlayT2, PlayT3, PlayT4, PlayT5, PlayT6, PlayT7, PlayT8 };
enum class Channel : quint16 {
    Channel0 = 0, Channel1, Channel2, Channel3, Channel4, Channel5, Channel6, Channel7, Channel8, Channel9,
    Channel10, Channel11, Channel12, Channel13, Channel14, Channel15, Channel16, Channel17, Channel18, Channel19,
    Channel20, Channel21, Channel22, Channel23, Channel24, Channel25, Channel26, Channel27, Channel28, Channel29,
    Channel30, Channel31, Channel32, Channel33, Channel34, Channel35, Channel36, Channel37, Channel38, Channel39,
    Channel40, Channel41, Channel42, Channel43, Channel44, Channel45, Channel46, Channel47, Channel48, Channel49,
    Channel50, Channel51, Channel52, Channel53, Channel54, Channel55, Channel56, Channel57, Channel58, Channel59,
    Channel60, Channel61, Channel62, Channel63, Channel64, Channel65, Channel66, Channel67, Channel68, Channel69,
    Channel70, Channel71, Channel72, Channel73, Channel74, Channel75, Channel76, Channel77, Channel78, Channel79,
    Channel80, Channel81, Channel82, Channel83, Channel84, Channel85, Channel86, Channel87, Channel88, Channel89,
    Channel90, Channel91, Channel92, Channel93, Channel94, Channel95, Channel96, Channel97, Channel98, Channel99,
    // MemChannel uses the same numbers for other cases, 256 being A1 there, so never carry a value
    // from one enumeration to the other by its number.
    P1 = 256, P2 = 257,
};
enum class TransceiverStatus : quint8 { RX = 0, TX = 1 };
enum class AntennaStatus : quint8 { Off = 0, On = 1, Tune = 2 };
enum class BandStackRegister : quint8 { Newest = 1, Middle = 2, Oldest = 3 };
enum class ScopeDualMode : quint8 { Single = 0, Dual = 1 };
// The raw value is the span in hertz. It needs a wider type than its neighbours, since 500000 does
// not fit 16 bits.
enum class ScopeSpan : quint64 {
    Span2_5kHz = 2500, Span5kHz = 5000, Span10kHz = 10000, Span25kHz = 25000,
    Span50kHz = 50000, Span100kHz = 100000, Span250kHz = 250000, Span500kHz = 500000,
};
enum class ScopeSpeed_T : quint8 { Fast = 0, Mid = 1, Slow = 2 };

// Each enumeration's name in the log lines and its cases with their names.
template <class E>
struct EnumInfo;

// EnumInfo is declared above without a body, so decoding or naming an enumeration that has no
// entry here fails to compile. std::to_array counts the cases, so no size has to be kept in step
// with the list.
#define QL_CIV_ENUM_INFO(E, ...)                                                                   \
    template <>                                                                                    \
    struct EnumInfo<E> {                                                                           \
        static constexpr const char* type = #E;                                                    \
        static constexpr auto cases = std::to_array<std::pair<E, const char*>>({__VA_ARGS__});     \
    };
// One spelling gives both the enumerator and its text, so the two cannot differ.
#define QL_C(E, c) {E::c, #c}

// An enumerator added above also needs its QL_C entry here. Nothing warns if it is missing:
// fromRawValue then refuses that value from the radio and caseName prints the fallback text. The
// order within a list does not matter, because lookups compare values.
QL_CIV_ENUM_INFO(Filter, QL_C(Filter, Filter1), QL_C(Filter, Filter2), QL_C(Filter, Filter3))
QL_CIV_ENUM_INFO(MemDigitalSquelch, QL_C(MemDigitalSquelch, Off), QL_C(MemDigitalSquelch, DSQL), QL_C(MemDigitalSquelch, CSQL))
QL_CIV_ENUM_INFO(MemDuplex, QL_C(MemDuplex, Off), QL_C(MemDuplex, Minus), QL_C(MemDuplex, Plus), QL_C(MemDuplex, RPS))
QL_CIV_ENUM_INFO(MemTone, QL_C(MemTone, Off), QL_C(MemTone, Tone), QL_C(MemTone, TSQL), QL_C(MemTone, DTCS))
QL_CIV_ENUM_INFO(Mode, QL_C(Mode, LSB), QL_C(Mode, USB), QL_C(Mode, AM), QL_C(Mode, CW), QL_C(Mode, RTTY), QL_C(Mode, FM),
                 QL_C(Mode, CW_R), QL_C(Mode, RTTY_R), QL_C(Mode, PSK), QL_C(Mode, PSK_R))
QL_CIV_ENUM_INFO(Polarity, QL_C(Polarity, Normal), QL_C(Polarity, Reverse))
QL_CIV_ENUM_INFO(Receiver, QL_C(Receiver, Main), QL_C(Receiver, Sub))
QL_CIV_ENUM_INFO(ScopeCenterDisplay, QL_C(ScopeCenterDisplay, FilterCenter), QL_C(ScopeCenterDisplay, CarrierPointCenter),
                 QL_C(ScopeCenterDisplay, CarrierPointCenterAbs))
QL_CIV_ENUM_INFO(ScopeEdge, QL_C(ScopeEdge, Edge1), QL_C(ScopeEdge, Edge2), QL_C(ScopeEdge, Edge3), QL_C(ScopeEdge, Edge4))
QL_CIV_ENUM_INFO(ScopeMarkPosition, QL_C(ScopeMarkPosition, FilterCenter), QL_C(ScopeMarkPosition, CarrierPoint))
QL_CIV_ENUM_INFO(ScopeMode, QL_C(ScopeMode, Center), QL_C(ScopeMode, Fixed), QL_C(ScopeMode, Scroll_C), QL_C(ScopeMode, Scroll_F))
QL_CIV_ENUM_INFO(SplitDupDD, QL_C(SplitDupDD, SplitOff), QL_C(SplitDupDD, SplitOn), QL_C(SplitDupDD, Simplex),
                 QL_C(SplitDupDD, DupMinus), QL_C(SplitDupDD, DupPlus), QL_C(SplitDupDD, DDRPS))
QL_CIV_ENUM_INFO(TuningStep, QL_C(TuningStep, Off), QL_C(TuningStep, Step100Hz), QL_C(TuningStep, Step1kHz),
                 QL_C(TuningStep, Step5kHz), QL_C(TuningStep, Step9kHz), QL_C(TuningStep, Step10kHz),
                 QL_C(TuningStep, Step12_5kHz), QL_C(TuningStep, Step20kHz), QL_C(TuningStep, Step25kHz))
QL_CIV_ENUM_INFO(VideoBandwidth, QL_C(VideoBandwidth, Narrow), QL_C(VideoBandwidth, Wide))
QL_CIV_ENUM_INFO(VoiceTxOperation, QL_C(VoiceTxOperation, Stop), QL_C(VoiceTxOperation, PlayT1), QL_C(VoiceTxOperation, PlayT2),
                 QL_C(VoiceTxOperation, PlayT3), QL_C(VoiceTxOperation, PlayT4), QL_C(VoiceTxOperation, PlayT5),
                 QL_C(VoiceTxOperation, PlayT6), QL_C(VoiceTxOperation, PlayT7), QL_C(VoiceTxOperation, PlayT8))
QL_CIV_ENUM_INFO(TransceiverStatus, QL_C(TransceiverStatus, RX), QL_C(TransceiverStatus, TX))
QL_CIV_ENUM_INFO(AntennaStatus, QL_C(AntennaStatus, Off), QL_C(AntennaStatus, On), QL_C(AntennaStatus, Tune))
QL_CIV_ENUM_INFO(BandStackRegister, QL_C(BandStackRegister, Newest), QL_C(BandStackRegister, Middle), QL_C(BandStackRegister, Oldest))
QL_CIV_ENUM_INFO(ScopeDualMode, QL_C(ScopeDualMode, Single), QL_C(ScopeDualMode, Dual))
QL_CIV_ENUM_INFO(ScopeSpan, QL_C(ScopeSpan, Span2_5kHz), QL_C(ScopeSpan, Span5kHz), QL_C(ScopeSpan, Span10kHz),
                 QL_C(ScopeSpan, Span25kHz), QL_C(ScopeSpan, Span50kHz), QL_C(ScopeSpan, Span100kHz),
                 QL_C(ScopeSpan, Span250kHz), QL_C(ScopeSpan, Span500kHz))
QL_CIV_ENUM_INFO(ScopeSpeed_T, QL_C(ScopeSpeed_T, Fast), QL_C(ScopeSpeed_T, Mid), QL_C(ScopeSpeed_T, Slow))
QL_CIV_ENUM_INFO(MemDataMode, QL_C(MemDataMode, Off), QL_C(MemDataMode, On))
QL_CIV_ENUM_INFO(MemFreqBand, QL_C(MemFreqBand, HF), QL_C(MemFreqBand, VHF), QL_C(MemFreqBand, UGF), QL_C(MemFreqBand, SHF))
QL_CIV_ENUM_INFO(MemSelect, QL_C(MemSelect, NoSelect), QL_C(MemSelect, Select1), QL_C(MemSelect, Select2), QL_C(MemSelect, Select3))

#undef QL_C
#undef QL_CIV_ENUM_INFO

// The two channel lists are long and regular: their names are made, not listed.
QString caseName(Channel channel);
// For the two channel types these plain overloads win over the template below, which would need an
// EnumInfo that they do not have.
QString caseName(MemChannel channel);

template <class E>
QString caseName(E value)
{
    for (const auto& [c, name] : EnumInfo<E>::cases)
        if (c == value)
            return QString::fromLatin1(name);
    // For a value with no listed case, which can come from a cast; Mode with raw value 6 gives
    // "Mode(6)".
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(EnumInfo<E>::type)).arg(quint64(value));
}

template <class E>
constexpr auto rawValue(E value)
{
    // The result has the enumeration's own width, quint8 for Mode but quint64 for ScopeSpan, so
    // callers that treat all types alike widen it first.
    return std::underlying_type_t<E>(value);
}

// The case of a raw value; nothing for a value that is no case's.
template <class E>
std::optional<E> fromRawValue(quint64 raw)
{
    // The case is widened to 64 bits instead of narrowing raw. Cut to 8 bits, 257 would become 1
    // and pass for a real case.
    for (const auto& [c, name] : EnumInfo<E>::cases)
        if (quint64(c) == raw)
            return c;
    return std::nullopt;
}
// Channel has no EnumInfo for fromRawValue to search, so it needs this function.
std::optional<Channel> channelFromRawValue(quint64 raw);

namespace detail {
// Defined in CivCore.cpp, so the decoder template can log without this header including the
// logging classes.
void logBadBcd(const char* type, const QByteArray& bytes);
}

// The decoder of an enumeration: the BCD number of the bytes (bad BCD: one log line
// "Unable to decode BCD for <type> from [..]" and nothing), then the case of that number
// (none: nothing, silently). The split, channel and span decoders have their own rules.
template <class E>
std::optional<E> decodeEnum(const QByteArray& bytes)
{
    // For Mode, byte 0x12 gives 12 and then PSK, 0x06 gives 6 and silently nothing, and 0x0a is
    // bad BCD and is logged. Empty input counts as 0, so it yields the case with raw value 0 where
    // there is one, such as Off for TuningStep, and nothing for Filter.
    const auto number = bcdNumber(bytes);
    if (!number) {
        detail::logBadBcd(EnumInfo<E>::type, bytes);
        return std::nullopt;
    }
    return fromRawValue<E>(*number);
}
// The specialization has to be declared before its first use; otherwise a source file would
// instantiate the general template, which reads 0x10 as ten and finds no case.
template <>
std::optional<SplitDupDD> decodeEnum<SplitDupDD>(const QByteArray& bytes);
// A function with its own name, not a specialization, so code that is generic over enumerations
// has to call it explicitly for channels.
std::optional<Channel> decodeChannel(const QByteArray& bytes);
template <>
std::optional<ScopeSpan> decodeEnum<ScopeSpan>(const QByteArray& bytes);

// One BCD byte of the raw value (a span: five bytes of hertz, most significant first; the
// split and duplex state: its byte as it is, 0x10 for simplex).
template <class E>
Encoded encodeEnum(E value)
{
    // The branch is chosen at compile time. Span25kHz becomes 00 00 02 50 00. Simplex goes out as
    // 0x10, where BCD of its raw value 16 would give 0x16. The last branch has room for two
    // digits, so a raw value above 99, such as Channel::P1, gives insufficientBcdLength.
    if constexpr (std::is_same_v<E, ScopeSpan>)
        return bcdBytes(quint64(value), 5);
    else if constexpr (std::is_same_v<E, SplitDupDD>)
        return QByteArray(1, char(rawValue(value)));
    else
        return bcdBytes(quint64(rawValue(value)), 1);
}

} // namespace CIV
