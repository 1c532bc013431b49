// The MOAS-II's replies: one line at a time, command character, body and ";", reported to the
// delegate as typed values.
#include <QLoggingCategory>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "devices/accessories/MoasII.h"

namespace {

// A decimal field as an unsigned byte: an optional sign, one or more digits, 0 to 255 (a minus
// sign passes with zero only).
template <class View>
std::optional<quint8> decimalByte(View text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front().unicode() == u'+' || text.front().unicode() == u'-')) {
        negative = text.front().unicode() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    int value = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > 255)
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return quint8(value);
}

// A one-character decimal field: "0" to "9" only.
template <class View>
std::optional<quint8> digit(View text)
{
    if (text.size() != 1 || text.front().unicode() < u'0' || text.front().unicode() > u'9')
        return std::nullopt;
    return quint8(text.front().unicode() - u'0');
}

// Which characters of 0-127 name a case of the enumeration; built once per enumeration, when
// the program starts, so that reading it costs no check of whether it is built yet.
template <class E>
std::array<bool, 128> listedCharacterTable()
{
    std::array<bool, 128> t{};
    for (E e : moasCases<E>())
        if (uchar(char(e)) < 128)
            t[uchar(char(e))] = true;
    return t;
}
template <class E>
const std::array<bool, 128> kListedCharacters = listedCharacterTable<E>();
template <class E>
const std::array<bool, 128>& listedCharacters()
{
    return kListedCharacters<E>;
}

// The case of a field that is exactly one listed character (the raw value of a case is its
// character).
template <class E>
std::optional<E> caseOfCharacter(char16_t c)
{
    if (c >= 128 || !listedCharacters<E>()[c])
        return std::nullopt;
    return E(char(c));
}
template <class E, class View>
std::optional<E> caseOf(View text)
{
    return text.size() == 1 ? caseOfCharacter<E>(text.front().unicode()) : std::nullopt;
}

// A field that is exactly one sixbit character.
template <class View>
std::optional<quint8> sixbit(View text)
{
    return text.size() == 1 ? MoasSixbit::valueOf(text.front().unicode()) : std::nullopt;
}

// The character at i as text, for the log.
template <class View>
QString characterText(View text, qsizetype i)
{
    return text.mid(i, 1).toString();
}

// Whether every byte is below 0x80: eight bytes at a time, the last word overlapping the one
// before; a reply shorter than a word in two overlapping halves or byte by byte.
bool isAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    if (n >= 8) {
        quint64 high = 0;
        quint64 word;
        for (qsizetype at = 0; at + 8 < n; at += 8) {
            std::memcpy(&word, p + at, sizeof word);
            high |= word;
        }
        std::memcpy(&word, p + n - 8, sizeof word);
        high |= word;
        return (high & 0x8080808080808080ULL) == 0;
    }
    if (n >= 4) {
        quint32 first;
        quint32 last;
        std::memcpy(&first, p, sizeof first);
        std::memcpy(&last, p + n - 4, sizeof last);
        return ((first | last) & 0x80808080U) == 0;
    }
    unsigned high = 0;
    for (qsizetype i = 0; i < n; ++i)
        high |= uchar(p[i]);
    return (high & 0x80U) == 0;
}

} // namespace

// The delegate is locked once for a reception, not once per reply; one set meanwhile takes
// over for the rest of it.
class MOAS_II::DelegateHold {
public:
    explicit DelegateHold(MOAS_II& moas)
        : m_moas(moas), m_held(moas.m_delegate.lock()), m_outer(moas.m_replyDelegate), m_nested(moas.m_holding)
    {
        moas.m_replyDelegate = m_held.get();
        moas.m_holding = true;
    }
    ~DelegateHold()
    {
        m_moas.m_replyDelegate = m_outer;
        m_moas.m_holding = m_nested;
        if (!m_nested)
            m_moas.m_setDuringHold.reset();
    }
    DelegateHold(const DelegateHold&) = delete;
    DelegateHold& operator=(const DelegateHold&) = delete;

private:
    MOAS_II& m_moas;
    const std::shared_ptr<MOAS_II_Delegate> m_held;
    MOAS_II_Delegate* const m_outer;
    const bool m_nested;
};

void MOAS_II::setDelegate(const std::shared_ptr<MOAS_II_Delegate>& delegate)
{
    m_delegate = delegate;
    if (m_holding) {
        m_replyDelegate = delegate.get();
        m_setDuringHold = delegate;
    }
}

void MOAS_II::receive(QByteArrayView data)
{
    const DelegateHold hold(*this);
    // Cut first, then decode each reply by itself: one bad byte costs only its own reply.
    m_framer.feedViews(data, [this](QByteArrayView reply) { handleReply(reply); });
}

bool MOAS_II::parseResponse(const QString& line)
{
    const DelegateHold hold(*this);
    return parseLine(QStringView(line));
}

template <class View>
bool MOAS_II::parseLine(View line)
{
    const std::optional<MOAS_II_Command> command = caseOf<MOAS_II_Command>(line.left(1));
    if (!command) {
        qCCritical(log(), "MOAS-II: Ignoring invalid response (bad command) '%s'", qUtf8Printable(line.toString()));
        return false;
    }
    if (line.size() < 2 || !line.endsWith(QLatin1Char(';'))) {
        qCCritical(log(), "MOAS-II: Ignoring invalid response (no terminator) '%s'", qUtf8Printable(line.toString()));
        return false;
    }
    const View body = line.mid(1, line.size() - 2);
    using C = MOAS_II_Command;
    switch (*command) {
    case C::ANTENNA: return parseAntennaReport(body);
    case C::STATION_ANTENNA_LT: return parseStationAntenna(body, false);
    case C::STATION_ANTENNA_GT: return parseStationAntenna(body, true);
    case C::INHIBIT: return parseSixbitStations(body, true, false);
    case C::UNINHIBIT: return parseSixbitStations(body, false, false);
    case C::RELAY_STATUS: return parseRelayStatus(body);
    case C::STATUS: return parseStationStatus(body);
    case C::UNIT_ID: return parseVersion(body);
    case C::ERROR: return parseError(body);
    case C::PING:
    case C::PING_NEGATIVE:
        if (MOAS_II_Delegate* d = replyDelegate())
            d->moasPingResponse(*this, *command == C::PING);
        return true;
    case C::VENDOR_EXTENSION: return false;
    default: break;
    }
    qCCritical(log(), "MOAS-II: Unsupported response command %s: '%s", qUtf8Printable(moasText(*command)),
               qUtf8Printable(body.toString()));
    return false;
}

template <class View>
bool MOAS_II::parseAntennaReport(View body)
{
    const auto station = digit(body.left(1));
    if (!station) {
        qCCritical(log(), "MOAS-II: Unable to determine station ID from %s", qUtf8Printable(body.toString()));
        return false;
    }
    const auto status = caseOf<MOAS_II_Antenna_Status>(body.mid(1, 1));
    if (!status) {
        qCCritical(log(), "MOAS-II: Unable to determine status from %s", qUtf8Printable(body.toString()));
        return false;
    }
    const auto antenna = sixbit(body.mid(2));
    if (!antenna) {
        qCCritical(log(), "MOAS-II: Unable to determine antenna from %s", qUtf8Printable(body.toString()));
        return false;
    }
    if (MOAS_II_Delegate* d = replyDelegate())
        d->moasAntennaReport(*this, *station, *antenna, *status);
    return true; // reported: the owner need not see it again as unhandled
}

template <class View>
bool MOAS_II::parseStationAntenna(View body, bool gt)
{
    const auto station = digit(body.left(1));
    if (!station) {
        qCCritical(log(), "Unable to parse station from '%s'", qUtf8Printable(body.toString()));
        return false;
    }
    const auto antenna = sixbit(body.mid(1));
    if (!antenna) {
        qCCritical(log(), "Unable to parse antenna from '%s'", qUtf8Printable(body.toString()));
        return false;
    }
    if (MOAS_II_Delegate* d = replyDelegate()) {
        if (gt)
            d->moasStationAntennaGT(*this, *station, *antenna);
        else
            d->moasStationAntennaLT(*this, *station, *antenna);
    }
    return true;
}

template <class View>
bool MOAS_II::parseSixbitStations(View list, bool inhibit, bool polarity)
{
    // The list's room is kept from reply to reply; a delegate that keeps the list gets its own.
    // The stations are counted first, so the list is sized once, then read into it in place.
    qsizetype count = 0;
    for (qsizetype i = 0; i < list.size(); ++i)
        count += MoasSixbit::rawValueOf(list.at(i).unicode()) >= 0;
    QList<quint8> stations = std::move(m_stationScratch);
    if (stations.size() != count)
        stations.resize(count);
    quint8* out = stations.data();
    bool valid = true;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const int v = MoasSixbit::rawValueOf(list.at(i).unicode());
        if (v >= 0) {
            *out++ = quint8(v);
        } else {
            valid = false;
            qCCritical(log(), "MOAS-II: Invalid sixbit station '%s in '%s'", qUtf8Printable(characterText(list, i)),
                       qUtf8Printable(list.toString()));
        }
    }
    if (MOAS_II_Delegate* d = replyDelegate()) {
        if (!inhibit)
            d->moasUninhibitedStations(*this, stations);
        else if (polarity)
            d->moasInhibitPolarityStations(*this, stations);
        else
            d->moasInhibitedStations(*this, stations);
    }
    m_stationScratch = std::move(stations);
    return valid;
}

template <class View>
bool MOAS_II::parseRelayStatus(View body)
{
    if (body.size() != 11) {
        qCCritical(log(), "MOAS-II: Invalid number of characters %ld for relay status response: %s", long(body.size()),
                   qUtf8Printable(body.toString()));
        return false;
    }
    // At most 66 relays: gathered on the stack, then copied into the list in one go.
    std::array<quint8, 66> on;
    int count = 0;
    bool valid = true;
    int relay = 0;
    for (qsizetype i = body.size() - 1; i >= 0; --i, relay += 6) {
        const int v = MoasSixbit::rawValueOf(body.at(i).unicode());
        if (v < 0) {
            valid = false;
            qCCritical(log(), "MOAS-II: Invalid sixbit '%s character found in relay status %s",
                       qUtf8Printable(characterText(body, i)), qUtf8Printable(body.toString()));
            continue;
        }
        // Only the relays that are on: one step per set bit.
        for (unsigned bits = unsigned(v); bits != 0; bits &= bits - 1)
            on[size_t(count++)] = quint8(relay + std::countr_zero(bits));
    }
    QList<quint8> relays = std::move(m_relayScratch);
    if (relays.size() != count)
        relays.resize(count);
    std::copy_n(on.begin(), count, relays.data());
    if (MOAS_II_Delegate* d = replyDelegate())
        d->moasRelayStatus(*this, relays);
    m_relayScratch = std::move(relays);
    return valid;
}

// The station status of a reply with a character outside its field: field by field, each
// such character logged in reply order (a state as inhibited, an antenna as 63).
template <class View>
void MOAS_II::p_readStationStatusFieldByField(View body, MOAS_II_Status_StationState* read)
{
    const std::array<bool, 128>& listedStates = listedCharacters<MOAS_II_Status_StationState_State>();
    for (int i = 0; i < 6; ++i) {
        read[i].stationID = quint8(i + 1);
        const char16_t c = body.at(1 + i).unicode();
        if (c < 128 && listedStates[c]) {
            read[i].state = MOAS_II_Status_StationState_State(char(c));
        } else {
            read[i].state = MOAS_II_Status_StationState_State::INHIBITED;
            qCCritical(log(), "MOAS-II: Saw invalid station state %s in %s", qUtf8Printable(characterText(body, 1 + i)),
                       qUtf8Printable(body.toString()));
        }
    }
    static constexpr const char* messages[] = {
        "MOAS-II: Saw invalid TX antenna sixbit value %s in %s",
        "MOAS-II: Saw invalid RX antenna sixbit value %s in %s",
        "MOAS-II: Saw invalid Alternate RX antenna sixbit value %s in %s",
    };
    // Transmit, receive and alternate receive antennas, six each; one absent or unreadable is 63.
    quint8 MOAS_II_Status_StationState::*const antennas[] = {&MOAS_II_Status_StationState::txAntenna,
                                                              &MOAS_II_Status_StationState::rxAntenna,
                                                              &MOAS_II_Status_StationState::altRxAntenna};
    for (int kind = 0; kind < 3; ++kind) {
        for (int station = 0; station < 6; ++station) {
            const qsizetype at = 7 + kind * 6 + station;
            int v = 63;
            if (at < body.size()) {
                v = MoasSixbit::rawValueOf(body.at(at).unicode());
                if (v < 0) {
                    v = 63;
                    qCCritical(log(), messages[kind], qUtf8Printable(characterText(body, at)),
                               qUtf8Printable(body.toString()));
                }
            }
            read[station].*antennas[kind] = quint8(v);
        }
    }
}

template <class View>
bool MOAS_II::parseStationStatus(View body)
{
    const auto subcmd = caseOf<MOAS_II_Status_Subcmd>(body.left(1));
    if (subcmd == MOAS_II_Status_Subcmd::INHIBIT_POLARITY)
        return parseSixbitStations(body.mid(1), true, true);
    if (subcmd != MOAS_II_Status_Subcmd::ANTENNAS_TXRX_INHIBIT_STATES) {
        qCCritical(log(), "MOAS-II: Invalid station status subcommand in response %s", qUtf8Printable(body.toString()));
        return false;
    }
    // "B", six state letters, six transmit, six receive and up to six alternate antennas.
    if (body.size() < 19 || body.size() > 25) {
        qCCritical(log(), "MOAS-II: Invalid number of characters %ld for station status response: %s",
                   long(body.size()), qUtf8Printable(body.toString()));
        return false;
    }
    // The list's room is kept from reply to reply; a delegate that keeps the list gets its own.
    // The values are written into it in place.
    QList<MOAS_II_Status_StationState> states = std::move(m_stateScratch);
    if (states.size() != 6)
        states.resize(6);
    MOAS_II_Status_StationState* read = states.data();
    const std::array<bool, 128>& listedStates = listedCharacters<MOAS_II_Status_StationState_State>();
    // Each station's state and antennas in one pass; a reply with a character outside its
    // field is read again field by field, for the log.
    using State = MOAS_II_Status_StationState_State;
    const qsizetype size = body.size();
    bool valid = true;
    for (int i = 0; i < 6; ++i) {
        const char16_t c = body.at(1 + i).unicode();
        const bool listed = c < 128 && listedStates[c];
        const int tx = MoasSixbit::rawValueOf(body.at(7 + i).unicode());
        const int rx = MoasSixbit::rawValueOf(body.at(13 + i).unicode());
        const int alt = 19 + i < size ? MoasSixbit::rawValueOf(body.at(19 + i).unicode()) : 63;
        valid &= listed && (tx | rx | alt) >= 0;
        read[i] = {quint8(i + 1), listed ? State(char(c)) : State::INHIBITED, quint8(tx), quint8(rx), quint8(alt)};
    }
    if (!valid)
        p_readStationStatusFieldByField(body, read);
    if (MOAS_II_Delegate* d = replyDelegate())
        d->moasStationStates(*this, states);
    m_stateScratch = std::move(states);
    return valid;
}

template <class View>
bool MOAS_II::parseVersion(View body)
{
    const auto major = digit(body.left(1));
    if (!major) {
        qCCritical(log(), "Unable to parse major version from '%s'", qUtf8Printable(body.toString()));
        return false;
    }
    const auto minor = body.size() >= 3 ? decimalByte(body.mid(1, 2)) : std::nullopt;
    if (!minor) {
        qCCritical(log(), "Unable to parse minor version from '%s'", qUtf8Printable(body.toString()));
        return false;
    }
    const auto unit = decimalByte(body.mid(3));
    if (!unit) {
        qCCritical(log(), "Unable to parse unitID from '%s'", qUtf8Printable(body.toString()));
        return false;
    }
    const QString version = QStringLiteral("%1.%2").arg(*major).arg(*minor, 2, 10, QLatin1Char('0'));
    if (MOAS_II_Delegate* d = replyDelegate())
        d->moasVersion(*this, *unit, version);
    return true;
}

template <class View>
bool MOAS_II::parseError(View body)
{
    const auto e = caseOf<MOAS_II_Error>(body.left(1));
    if (!e) {
        qCCritical(log(), "Unable to parse error from '%s'", qUtf8Printable(body.toString()));
        return false;
    }
    if (MOAS_II_Delegate* d = replyDelegate())
        d->moasError(*this, *e);
    return true;
}

void MOAS_II::handleReply(QByteArrayView reply)
{
    // The switch answers in ASCII: its bytes are read as they are, with no text made unless a
    // reply goes to the owner unhandled.
    const bool ascii = isAscii(reply);
    if (ascii) {
        if (!parseLine(QLatin1StringView(reply.data(), reply.size())))
            if (MOAS_II_Delegate* d = replyDelegate()) {
                // The text's room is kept from reply to reply; a delegate that keeps the text
                // gets its own copy on the next one.
                QString text = std::move(m_textScratch);
                text = QLatin1StringView(reply.data(), reply.size());
                d->moasUnhandledResponse(*this, text);
                m_textScratch = std::move(text);
            }
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString line = decoder(reply);
    if (decoder.hasError()) {
        qCCritical(log(), "MOAS-II found invalid UTF-8 response: %s", reply.toByteArray().toHex(' ').constData());
        return;
    }
    if (!parseResponse(line))
        if (MOAS_II_Delegate* d = replyDelegate())
            d->moasUnhandledResponse(*this, line);
}
