// The MOAS-II's replies: one line at a time, command character, body and ";", reported to the
// delegate as typed values.
#include <QLoggingCategory>

#include "devices/accessories/MoasII.h"

namespace {

// A decimal field as an unsigned byte: an optional sign, one or more digits, 0 to 255 (a minus
// sign passes with zero only).
std::optional<quint8> decimalByte(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        if (value > 255)
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return quint8(value);
}

// A one-character decimal field: "0" to "9" only.
std::optional<quint8> digit(QStringView text)
{
    if (text.size() != 1 || text.front() < QLatin1Char('0') || text.front() > QLatin1Char('9'))
        return std::nullopt;
    return quint8(text.front().unicode() - '0');
}

} // namespace

bool MOAS_II::parseResponse(const QString& line)
{
    const std::optional<MOAS_II_Command> command = moasCase<MOAS_II_Command>(QStringView(line).left(1));
    if (!command) {
        qCCritical(log(), "MOAS-II: Ignoring invalid response (bad command) '%s'", qUtf8Printable(line));
        return false;
    }
    if (line.size() < 2 || !line.endsWith(QLatin1Char(';'))) {
        qCCritical(log(), "MOAS-II: Ignoring invalid response (no terminator) '%s'", qUtf8Printable(line));
        return false;
    }
    const QString body = line.mid(1, line.size() - 2);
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
        if (auto d = delegate())
            d->moasPingResponse(*this, *command == C::PING);
        return true;
    case C::VENDOR_EXTENSION: return false;
    default: break;
    }
    qCCritical(log(), "MOAS-II: Unsupported response command %s: '%s", qUtf8Printable(moasText(*command)),
               qUtf8Printable(body));
    return false;
}

bool MOAS_II::parseAntennaReport(const QString& body)
{
    const auto station = digit(QStringView(body).left(1));
    if (!station) {
        qCCritical(log(), "MOAS-II: Unable to determine station ID from %s", qUtf8Printable(body));
        return false;
    }
    const auto status = moasCase<MOAS_II_Antenna_Status>(QStringView(body).mid(1, 1));
    if (!status) {
        qCCritical(log(), "MOAS-II: Unable to determine status from %s", qUtf8Printable(body));
        return false;
    }
    const auto antenna = MoasSixbit::value(QStringView(body).mid(2));
    if (!antenna) {
        qCCritical(log(), "MOAS-II: Unable to determine antenna from %s", qUtf8Printable(body));
        return false;
    }
    if (auto d = delegate())
        d->moasAntennaReport(*this, *station, *antenna, *status);
    return true; // reported: the owner need not see it again as unhandled
}

bool MOAS_II::parseStationAntenna(const QString& body, bool gt)
{
    const auto station = digit(QStringView(body).left(1));
    if (!station) {
        qCCritical(log(), "Unable to parse station from '%s'", qUtf8Printable(body));
        return false;
    }
    const auto antenna = MoasSixbit::value(QStringView(body).mid(1));
    if (!antenna) {
        qCCritical(log(), "Unable to parse antenna from '%s'", qUtf8Printable(body));
        return false;
    }
    if (auto d = delegate()) {
        if (gt)
            d->moasStationAntennaGT(*this, *station, *antenna);
        else
            d->moasStationAntennaLT(*this, *station, *antenna);
    }
    return true;
}

bool MOAS_II::parseSixbitStations(const QString& list, bool inhibit, bool polarity)
{
    QList<quint8> stations;
    bool valid = true;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const auto v = MoasSixbit::value(QStringView(list).mid(i, 1));
        if (v) {
            stations.append(*v);
        } else {
            valid = false;
            qCCritical(log(), "MOAS-II: Invalid sixbit station '%s in '%s'", qUtf8Printable(QString(list.at(i))),
                       qUtf8Printable(list));
        }
    }
    if (auto d = delegate()) {
        if (!inhibit)
            d->moasUninhibitedStations(*this, stations);
        else if (polarity)
            d->moasInhibitPolarityStations(*this, stations);
        else
            d->moasInhibitedStations(*this, stations);
    }
    return valid;
}

bool MOAS_II::parseRelayStatus(const QString& body)
{
    if (body.size() != 11) {
        qCCritical(log(), "MOAS-II: Invalid number of characters %ld for relay status response: %s", long(body.size()),
                   qUtf8Printable(body));
        return false;
    }
    QList<quint8> relays;
    bool valid = true;
    int relay = 0;
    for (qsizetype i = body.size() - 1; i >= 0; --i) {
        const auto v = MoasSixbit::value(QStringView(body).mid(i, 1));
        if (!v) {
            valid = false;
            qCCritical(log(), "MOAS-II: Invalid sixbit '%s character found in relay status %s",
                       qUtf8Printable(QString(body.at(i))), qUtf8Printable(body));
            relay += 6;
            continue;
        }
        for (int bit = 0; bit < 6; ++bit, ++relay)
            if (*v & (1 << bit))
                relays.append(quint8(relay));
    }
    if (auto d = delegate())
        d->moasRelayStatus(*this, relays);
    return valid;
}

bool MOAS_II::parseStationStatus(const QString& body)
{
    const auto subcmd = moasCase<MOAS_II_Status_Subcmd>(QStringView(body).left(1));
    if (subcmd == MOAS_II_Status_Subcmd::INHIBIT_POLARITY)
        return parseSixbitStations(body.mid(1), true, true);
    if (subcmd != MOAS_II_Status_Subcmd::ANTENNAS_TXRX_INHIBIT_STATES) {
        qCCritical(log(), "MOAS-II: Invalid station status subcommand in response %s", qUtf8Printable(body));
        return false;
    }
    // "B", six state letters, six transmit, six receive and up to six alternate antennas.
    if (body.size() < 19 || body.size() > 25) {
        qCCritical(log(), "MOAS-II: Invalid number of characters %ld for station status response: %s",
                   long(body.size()), qUtf8Printable(body));
        return false;
    }
    QList<MOAS_II_Status_StationState> states;
    for (int i = 0; i < 6; ++i)
        states.append({quint8(i + 1), MOAS_II_Status_StationState_State::INHIBITED, 63, 63, 63});
    bool valid = true;
    for (int i = 0; i < 6; ++i) {
        const QString c = body.mid(1 + i, 1);
        if (const auto s = moasCase<MOAS_II_Status_StationState_State>(c)) {
            states[i].state = *s;
        } else {
            valid = false;
            qCCritical(log(), "MOAS-II: Saw invalid station state %s in %s", qUtf8Printable(c), qUtf8Printable(body));
        }
    }
    struct Group {
        int start;
        quint8 MOAS_II_Status_StationState::*field;
        const char* message;
    };
    const Group groups[] = {
        {7, &MOAS_II_Status_StationState::txAntenna, "MOAS-II: Saw invalid TX antenna sixbit value %s in %s"},
        {13, &MOAS_II_Status_StationState::rxAntenna, "MOAS-II: Saw invalid RX antenna sixbit value %s in %s"},
        {19, &MOAS_II_Status_StationState::altRxAntenna, "MOAS-II: Saw invalid Alternate RX antenna sixbit value %s in %s"},
    };
    for (const Group& g : groups) {
        for (int i = 0; i < 6 && g.start + i < body.size(); ++i) {
            const QString c = body.mid(g.start + i, 1);
            if (const auto v = MoasSixbit::value(c)) {
                states[i].*(g.field) = *v;
            } else {
                valid = false;
                qCCritical(log(), g.message, qUtf8Printable(c), qUtf8Printable(body));
            }
        }
    }
    if (auto d = delegate())
        d->moasStationStates(*this, states);
    return valid;
}

bool MOAS_II::parseVersion(const QString& body)
{
    const auto major = digit(QStringView(body).left(1));
    if (!major) {
        qCCritical(log(), "Unable to parse major version from '%s'", qUtf8Printable(body));
        return false;
    }
    const auto minor = body.size() >= 3 ? decimalByte(QStringView(body).mid(1, 2)) : std::nullopt;
    if (!minor) {
        qCCritical(log(), "Unable to parse minor version from '%s'", qUtf8Printable(body));
        return false;
    }
    const auto unit = decimalByte(QStringView(body).mid(3));
    if (!unit) {
        qCCritical(log(), "Unable to parse unitID from '%s'", qUtf8Printable(body));
        return false;
    }
    const QString version = QStringLiteral("%1.%2").arg(*major).arg(*minor, 2, 10, QLatin1Char('0'));
    if (auto d = delegate())
        d->moasVersion(*this, *unit, version);
    return true;
}

bool MOAS_II::parseError(const QString& body)
{
    const auto e = moasCase<MOAS_II_Error>(QStringView(body).left(1));
    if (!e) {
        qCCritical(log(), "Unable to parse error from '%s'", qUtf8Printable(body));
        return false;
    }
    if (auto d = delegate())
        d->moasError(*this, *e);
    return true;
}
