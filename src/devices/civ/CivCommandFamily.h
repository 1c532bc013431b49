/*
 * Turns a list of field descriptions into a complete command class at compile time. FieldCommand
 * keeps one optional per Field in a tuple; decoding cuts the payload at each field's offset and
 * hands the slice to the field's codec, while encoding ignores the offsets and joins the present
 * fields in declaration order. Fields must therefore be declared in payload order, and their names
 * must be unique within a class, because the name is the key to the tuple slot. The deriving class
 * supplies NAME, COMMAND, SUBCOMMAND and FUNCTION, and a frame needs its subcommandLength set
 * before it is decoded.
 */
#pragma once
// The one form every CI-V command class follows: zero to four optional value fields at fixed
// payload positions, each with its own byte form; a decoder that makes the object from a
// received frame; an encoder that writes the present fields in order; and a description.
#include "devices/civ/CivBandStack.h"
#include "devices/civ/CivCommand.h"
#include "devices/civ/CivValues.h"

#include "platform/Logging.h"

#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

namespace CIV {

template <std::size_t N>
struct FixedString {
    // Must stay public, because C++ accepts a class as the type of a template argument only if its
    // members are public. N counts the terminating zero, which view() drops, while text still
    // serves as a C string.
    char text[N];
    constexpr FixedString(const char (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

// What a field decoder gives: the value, or nothing; a quiet failure makes no log line.
template <class V>
struct Decoded {
    std::optional<V> value;
    // Has an effect only when value is empty.
    bool quiet = false;
    // Being implicit, this lets a codec return the plain optional it gets from a value decoder.
    Decoded(std::optional<V> v) : value(std::move(v)) {}
    static Decoded silent()
    {
        Decoded d{std::nullopt};
        d.quiet = true;
        return d;
    }
};

// One field: its name, byte form, offset in the payload and length (-1: to the end). A
// trailing field is read only when the payload reaches it, and its failure leaves it absent.
template <FixedString Name, class Codec_, int Offset, int Length, bool Trailing = false>
struct Field {
    using Codec = Codec_;
    using Value = typename Codec::Value;
    static constexpr auto name = Name;
    // Counted from the first payload byte, so the frame's header and subcommand bytes are not part
    // of it.
    static constexpr int offset = Offset;
    static constexpr int length = Length;
    static constexpr bool trailing = Trailing;
};

// Byte forms of fields.
namespace Codecs {

template <class T>
struct Record { // the value types with their own decode, encode and text
    using Value = T;
    static Decoded<T> decode(const QByteArray& b, const CIVDevice&) { return T::decode(b); }
    static Encoded encode(const T& v, const CIVDevice&) { return v.encode(); }
    static QString text(const T& v) { return v.text(); }
};
struct Boolean {
    using Value = bool;
    static Decoded<bool> decode(const QByteArray& b, const CIVDevice&) { return decodeBool(b); }
    static Encoded encode(bool v, const CIVDevice&) { return encodeBool(v); }
    static QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
};
template <class E>
struct Enumeration {
    using Value = E;
    static Decoded<E> decode(const QByteArray& b, const CIVDevice&) { return decodeEnum<E>(b); }
    static Encoded encode(E v, const CIVDevice&) { return encodeEnum(v); }
    static QString text(E v) { return caseName(v); }
};
struct ChannelNumber { // sent as one BCD byte, received as the field's bytes
    using Value = Channel;
    static Decoded<Channel> decode(const QByteArray& b, const CIVDevice&) { return decodeChannel(b); }
    static Encoded encode(Channel v, const CIVDevice&) { return bcdBytes(rawValue(v), 1); }
    static QString text(Channel v) { return caseName(v); }
};
struct RawByte { // the byte unchanged, not BCD
    using Value = quint8;
    // at(0) needs at least one byte, which decodeField provides for a length of 1 or more and for
    // -1. The optional is spelled out because C++ does not chain two user-defined conversions from
    // quint8 to Decoded.
    static Decoded<quint8> decode(const QByteArray& b, const CIVDevice&) { return std::optional<quint8>(quint8(b.at(0))); }
    static Encoded encode(quint8 v, const CIVDevice&) { return QByteArray(1, char(v)); }
    static QString text(quint8 v) { return QString::number(v); }
};
struct CwPitch { // a level 0-255 in 2 BCD bytes against 300-900 Hz
    using Value = quint16;
    static Decoded<quint16> decode(const QByteArray& b, const CIVDevice&)
    {
        const auto level = decodeUInt16(b);
        if (!level)
            return std::optional<quint16>();
        // Bytes that hold no number have failed aloud above; a readable level that matches no
        // pitch fails quietly below.
        if (const auto hz = cwPitchHertz(*level))
            return hz;
        return Decoded<quint16>::silent();
    }
    static Encoded encode(quint16 hz, const CIVDevice&)
    {
        const auto level = cwPitchLevel(hz);
        // A pitch without a level adds no bytes and raises no error, so the frame is built as if
        // the field were absent.
        return level ? bcdBytes(*level, 2) : Encoded(QByteArray());
    }
    static QString text(quint16 v) { return QString::number(v); }
};
struct UInt16Level { // 2 BCD bytes; more digits are refused
    using Value = quint16;
    static Decoded<quint16> decode(const QByteArray& b, const CIVDevice&) { return decodeUInt16(b); }
    // Two BCD bytes hold four digits, so 9999 is the largest value that fits.
    static Encoded encode(quint16 v, const CIVDevice&) { return bcdBytes(v, 2); }
    static QString text(quint16 v) { return QString::number(v); }
};
struct UInt8LastTwoDigits { // one BCD byte of the value modulo 100
    using Value = quint8;
    static Decoded<quint8> decode(const QByteArray& b, const CIVDevice&) { return decodeUInt8(b); }
    // 137 goes out as 37, so only values below 100 survive a round trip.
    static Encoded encode(quint8 v, const CIVDevice&) { return bcdBytes(v % 100, 1); }
    static QString text(quint8 v) { return QString::number(v); }
};
struct BandCode {
    using Value = Band;
    // The device is passed on because the same number can stand for different bands on different
    // models.
    static Decoded<Band> decode(const QByteArray& b, const CIVDevice& d) { return decodeBand(b, d); }
    static Encoded encode(Band v, const CIVDevice& d) { return encodeBand(v, d); }
    static QString text(Band v) { return caseName(v); }
};
struct RangeCode {
    using Value = ScopeFreqRange;
    static Decoded<ScopeFreqRange> decode(const QByteArray& b, const CIVDevice& d) { return decodeRange(b, d); }
    static Encoded encode(ScopeFreqRange v, const CIVDevice& d) { return encodeRange(v, d); }
    static QString text(ScopeFreqRange v) { return caseName(v); }
};
struct BandStackContents {
    using Value = BandStackFormat;
    // Reading takes the layout from the rig's model, while writing prefers the layout stored in
    // the record.
    static Decoded<BandStackFormat> decode(const QByteArray& b, const CIVDevice& d) { return BandStackFormat::read(b, d); }
    static Encoded encode(const BandStackFormat& v, const CIVDevice& d) { return v.write(d); }
    static QString text(const BandStackFormat& v) { return v.text(); }
};
struct ScopePacket { // decode only
    using Value = ScopeData;
    static Decoded<ScopeData> decode(const QByteArray& b, const CIVDevice&) { return ScopeData::decode(b); }
    // An empty success, not an error, so a command that holds scope data can still build its
    // frame.
    static Encoded encode(const ScopeData&, const CIVDevice&) { return QByteArray(); }
    static QString text(const ScopeData& v) { return v.text(); }
};

} // namespace Codecs

template <class Derived, class... Fields>
class FieldCommand : public BaseCommand {
public:
    using Values = std::tuple<std::optional<typename Fields::Value>...>;
    static constexpr std::size_t fieldCount = sizeof...(Fields);
    // A deriving class changes this or BLANKMEM by declaring its own constant of the same name.
    // The code reads both through Derived, so the replacement takes effect.
    static constexpr bool UNSOLICITED = false;
    static constexpr bool BLANKMEM = false;

    // The read form: every field absent.
    FieldCommand() : BaseCommand(Derived::COMMAND, Derived::SUBCOMMAND, Derived::FUNCTION, Derived::UNSOLICITED) {}
    // The set form: one value per field, in declaration order.
    template <class... A>
        requires(sizeof...(A) == sizeof...(Fields) && sizeof...(A) > 0)
    explicit FieldCommand(A&&... values) : FieldCommand()
    {
        // Each argument converts to its field's optional, so passing std::nullopt leaves that
        // field absent. The condition on more than zero arguments keeps this constructor apart
        // from the read form in a class without fields.
        m_values = Values(std::forward<A>(values)...);
    }

    template <FixedString N>
    const auto& value() const
    {
        // For a name no field has, indexOf returns the field count and std::get fails to compile,
        // so a misspelled name cannot reach run time.
        return std::get<indexOf<N>()>(m_values);
    }
    template <FixedString N, class V>
    void setValue(V&& v)
    {
        // Assigning std::nullopt clears the field, and the encoder then skips it.
        std::get<indexOf<N>()>(m_values) = std::forward<V>(v);
    }
    template <std::size_t I>
    const auto& value() const
    {
        return std::get<I>(m_values);
    }
    const Values& values() const { return m_values; }
    // True when the radio answered with the blank-memory byte; never false.
    std::optional<bool> blankmem() const { return m_blankmem; }

    QString description() const override
    {
        // The comma fold runs left to right, so two present fields a and b give NAME(a=1 b=2) in
        // declaration order.
        QString s = QString::fromLatin1(Derived::NAME) + QLatin1Char('(');
        (appendDescription<Fields>(s), ...);
        return s + QLatin1Char(')');
    }

    Encoded commandData(const CIVDevice& device) const override
    {
        QByteArray out;
        std::optional<Error> error;
        std::size_t i = 0;
        (encodeField<Fields>(device, out, error, i++), ...);
        // The first refusal discards the bytes already gathered. With every field absent the
        // result is an empty success, which is what a read request needs.
        if (error)
            return *error;
        return out;
    }

    static std::shared_ptr<Derived> decode(const RawPacket& packet, const CIVDevice& device)
    {
        const auto payload = packet.payload();
        // An unknown subcommand length, a frame that is too short and an empty payload all end
        // here, without a log line, and look the same to the caller.
        if (!payload || payload->isEmpty())
            return nullptr;
        auto object = std::make_shared<Derived>();
        FieldCommand& self = *object;
        if constexpr (Derived::BLANKMEM) {
            // Has to come before the field decoders, which would otherwise take the lone FF as
            // field data. The object returned has every field absent, and blankmem() tells it
            // apart.
            if (payload->size() == 1 && quint8(payload->at(0)) == 0xff) {
                qCInfo(lcCIV).noquote() << QStringLiteral("%1 saw blank memory byte").arg(QStringLiteral("init(pkt:device:)"));
                self.m_blankmem = true;
                return object;
            }
        }
        // A class without fields skips this block and accepts any payload that is not empty.
        if constexpr (sizeof...(Fields) > 0) {
            bool failed = false, loud = false;
            std::size_t i = 0;
            (self.template decodeField<Fields>(*payload, device, failed, loud, i++), ...);
            if (failed) {
                // One loud failure among the fields is enough for the log line. Decoding goes on
                // after a failure, so the line can also list the values that did decode.
                if (loud) {
                    QStringList texts;
                    i = 0;
                    (self.template appendFailureText<Fields>(texts, i++), ...);
                    qCCritical(lcCIV).noquote() << QStringLiteral("Invalid %1 values %2")
                                                       .arg(QString::fromLatin1(Derived::NAME), texts.join(QStringLiteral(", ")));
                }
                return nullptr;
            }
        }
        return object;
    }

protected:
    Values m_values;
    std::optional<bool> m_blankmem;

private:
    template <FixedString N>
    static constexpr std::size_t indexOf()
    {
        // Names are compared as string views because names of different length are FixedStrings of
        // different types. If two fields had the same name, both would use the first one's slot.
        constexpr std::array<std::string_view, sizeof...(Fields)> names{Fields::name.view()...};
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == N.view())
                return i;
        return sizeof...(Fields);
    }
    template <class F>
    static constexpr std::size_t indexOfField()
    {
        return indexOf<F::name>();
    }
    template <class F>
    void appendDescription(QString& s) const
    {
        const auto& v = std::get<indexOfField<F>()>(m_values);
        if (!v)
            return;
        if (indexOfField<F>() > 0)
            s += QLatin1Char(' ');
        s += QString::fromLatin1(F::name.text) + QLatin1Char('=') + F::Codec::text(*v);
    }
    template <class F>
    void encodeField(const CIVDevice& device, QByteArray& out, std::optional<Error>& error, std::size_t) const
    {
        const auto& v = std::get<indexOfField<F>()>(m_values);
        // An absent field leaves no gap: if a one-byte field is absent and the two-byte field
        // after it is present, just those two bytes go out.
        if (error || !v)
            return;
        const Encoded e = F::Codec::encode(*v, device);
        if (e)
            out += e.bytes();
        else
            error = e.error();
    }
    template <class F>
    void decodeField(const QByteArray& payload, const CIVDevice& device, bool& failed, bool& loud, std::size_t)
    {
        auto& slot = std::get<indexOfField<F>()>(m_values);
        // The end is exclusive: offset 1 with length 2 needs three payload bytes and takes bytes 1
        // and 2. With length -1, at least one byte must remain after the offset, so offset 1 is
        // not reached by a one-byte payload.
        const qsizetype end = F::length < 0 ? payload.size() : qsizetype(F::offset + F::length);
        const bool reaches = F::length < 0 ? payload.size() > F::offset : payload.size() >= end;
        if (!reaches) {
            if (!F::trailing) {
                failed = true;
                loud = true; // a payload too short for a required field
            }
            return;
        }
        const auto decoded = F::Codec::decode(payload.mid(F::offset, end - F::offset), device);
        slot = decoded.value;
        if (!slot && !F::trailing) {
            failed = true;
            // A quiet failure does not cancel a loud one from an earlier field.
            loud = loud || !decoded.quiet;
        }
    }
    template <class F>
    void appendFailureText(QStringList& texts, std::size_t) const
    {
        const auto& v = std::get<indexOfField<F>()>(m_values);
        // An absent trailing field also shows as nil, although it did not cause the failure.
        texts << (v ? F::Codec::text(*v) : QStringLiteral("nil"));
    }
};

// The common shape of the classes without special rules.
#define QL_CIV_COMMAND(Name, Cmd, Sub, Func, ...)                                                  \
    class Name final : public ::CIV::FieldCommand<Name __VA_OPT__(, ) __VA_ARGS__> {               \
    public:                                                                                        \
        static constexpr const char* NAME = #Name;                                                 \
        static constexpr quint8 COMMAND = Cmd;                                                     \
        static constexpr std::optional<quint8> SUBCOMMAND = Sub;                                   \
        static constexpr ::CIV::CommandFunction FUNCTION = ::CIV::CommandFunction::Func;           \
        using FieldCommand::FieldCommand;                                                          \
    };

} // namespace CIV
