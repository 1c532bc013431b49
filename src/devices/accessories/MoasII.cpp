/*
 * Turns typed requests for an antenna switch into its short text commands and passes received
 * bytes on to the receive path. A send method that takes arguments checks them first; a value out
 * of range goes to refuse and nothing is sent. Otherwise it joins a lead character, the
 * subcommand's text, the operands and a closing ';' into one string for transmit. Stations,
 * antennas and relays in lists travel as one sixbit character each, while pairs and times travel
 * as decimal digits. sendSetState updates m_active once its command has gone out, and warnIfActive
 * reads it to log that a setting may not take effect.
 */
#include "devices/accessories/MoasII.h"

#include <QLoggingCategory>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>

#include "platform/SystemBeep.h"

// ---- enumerations and the sixbit code ----

template <>
const QList<MOAS_II_Command>& moasCases()
{
    using C = MOAS_II_Command;
    // Built on the first call and then shared by reference, so a caller may keep the reference.
    // The compiler does not compare this list with the enumeration: a new case has to be added
    // here by hand, or code that walks moasCases will not see it. The same holds for the lists
    // below.
    static const QList<C> all{C::ANTENNA, C::CONFLICT_TABLE, C::FAST_SWITCH, C::INHIBIT, C::INHIBIT_OTHER_STATION,
                              C::INHIBIT_POLARITY, C::INHIBIT_TIME, C::INHIBIT_TYPE, C::INTERRUPT_MODE_DELAY, C::MODE,
                              C::PING, C::RECEIVE_DELAY, C::RELAY_STATUS, C::SET_STATE, C::STATUS, C::SYSTEM,
                              C::UNINHIBIT, C::UNIT_ID, C::USE_ALTERNATE_ANTENNA, C::VENDOR_EXTENSION,
                              C::STATION_ANTENNA_LT, C::STATION_ANTENNA_GT, C::PING_NEGATIVE, C::ERROR};
    return all;
}
// moasCases takes no arguments, so the compiler cannot deduce the enumeration from a call; callers
// name it between the angle brackets, and each enumeration needs its own specialisation.
template <>
const QList<MOAS_II_Antenna_Subcmd>& moasCases()
{
    using C = MOAS_II_Antenna_Subcmd;
    static const QList<C> all{C::TX_ANTENNA,      C::RX_ANTENNA,           C::TX_RX_ANTENNAS,       C::ALT_RX_ANTENNA,
                              C::EXTRA_DURING_TX, C::EXTRA_ON_AT_TX_START, C::EXTRA_OFF_AT_TX_START};
    return all;
}
template <>
const QList<MOAS_II_Antenna_Status>& moasCases()
{
    using C = MOAS_II_Antenna_Status;
    static const QList<C> all{C::TX_CONFLICT,    C::RX_CONFLICT,    C::TX_ACTIVE_FAST,     C::RX_ACTIVE_FAST,
                              C::TX_ACTIVE_SLOW, C::RX_ACTIVE_SLOW, C::ALT_RX_NO_CONFLICT, C::ALT_RX_CONFLICT};
    return all;
}
template <>
const QList<MOAS_II_ConflictTable_Subcmd>& moasCases()
{
    using C = MOAS_II_ConflictTable_Subcmd;
    static const QList<C> all{C::NONE_IN_CONFLICT, C::ALL_IN_CONFLICT, C::PAIRS_IN_CONFLICT, C::PAIRS_NOT_IN_CONFLICT};
    return all;
}
template <>
const QList<MOAS_II_FastTable_Subcmd>& moasCases()
{
    using C = MOAS_II_FastTable_Subcmd;
    static const QList<C> all{C::NONE_FAST_SWITCH, C::ALL_FAST_SWITCH, C::PAIRS_FAST_SWITCH, C::PAIRS_DONT_FAST_SWITH};
    return all;
}
template <>
const QList<MOAS_II_InhibitPolarity_Subcmd>& moasCases()
{
    using C = MOAS_II_InhibitPolarity_Subcmd;
    static const QList<C> all{C::ALL_INHIBIT, C::ALL_ENABLE, C::SPECIFIED_ENABLE, C::SPECIFIED_INHIBIT};
    return all;
}
template <>
const QList<MOAS_II_InhibitType_Subcmd>& moasCases()
{
    using C = MOAS_II_InhibitType_Subcmd;
    static const QList<C> all{C::ALL_INHIBIT_ON_ACTIVATE, C::ALL_INHIBIT_ON_TRANSMIT, C::SPECIFIED_INHIBIT_ON_ACTIVATE,
                              C::SPECIFIED_INHIBIT_ON_TRANSMIT};
    return all;
}
template <>
const QList<MOAS_II_Mode_Subcmd>& moasCases()
{
    static const QList<MOAS_II_Mode_Subcmd> all{MOAS_II_Mode_Subcmd::WAIT, MOAS_II_Mode_Subcmd::INTERRUPT};
    return all;
}
template <>
const QList<MOAS_II_SetState_Subcmd>& moasCases()
{
    using C = MOAS_II_SetState_Subcmd;
    // RESET and ACTIVATE must each travel alone, which sendSetState enforces; the other cases may
    // be combined in one command.
    static const QList<C> all{C::RESET,
                              C::ACTIVATE,
                              C::EVENT_ENABLE_ANTENNA,
                              C::EVENT_DISABLE_ANTENNA,
                              C::EVENT_ENABLE_RXTX,
                              C::EVENT_DISABLE_RXTX,
                              C::EVENT_ENABLE_INHIBIT_UNINHIBIT,
                              C::EVENT_DISABLE_INHIBIT_UNINHIBIT,
                              C::CONFLICT_RESOLVER_ON,
                              C::CONFLICT_RESOLVER_OFF,
                              C::EVENT_ENABLE_EXTRA_RELAY_ANTENNA_0,
                              C::EVENT_DISABLE_EXTRA_RELAY_ANTENNA_0};
    return all;
}
template <>
const QList<MOAS_II_Status_Subcmd>& moasCases()
{
    static const QList<MOAS_II_Status_Subcmd> all{MOAS_II_Status_Subcmd::ANTENNAS_TXRX_INHIBIT_STATES,
                                                  MOAS_II_Status_Subcmd::INHIBIT_POLARITY};
    return all;
}
template <>
const QList<MOAS_II_Status_StationState_State>& moasCases()
{
    using C = MOAS_II_Status_StationState_State;
    static const QList<C> all{C::TRANSMITTING, C::RECEIVING, C::INHIBITED};
    return all;
}
template <>
const QList<MOAS_II_System_Subcmd>& moasCases()
{
    static const QList<MOAS_II_System_Subcmd> all{MOAS_II_System_Subcmd::CLEAR_TABLE, MOAS_II_System_Subcmd::SET_TABLE};
    return all;
}
template <>
const QList<MOAS_II_Error>& moasCases()
{
    using C = MOAS_II_Error;
    static const QList<C> all{C::UNKNOWN_COMMAND, C::INVALID_ARGUMENT, C::MODIFYING_TRANSMITTING_STATION,
                              C::COMMUNICATION_ERROR, C::INPUT_BUFFER_OVERFLOW};
    return all;
}

namespace MoasSixbit {
QChar character(quint8 value)
{
    // The mask keeps the index within 0-63, so a larger value wraps instead of failing: 70 & 63 is
    // 6 and gives the character for 6. Callers therefore have to check their ranges before
    // encoding.
    return QLatin1Char(kCharacters[value & 63]);
}

std::optional<quint8> value(QStringView text)
{
    // The length is checked first because front() needs a non-empty view. Size counts UTF-16
    // units, so a character outside the basic plane counts as two and is turned down.
    if (text.size() != 1)
        return std::nullopt;
    return valueOf(text.front().unicode());
}
} // namespace MoasSixbit

QString MOAS_II_Status_StationState::text() const
{
    // Each arg call fills the lowest-numbered marker still open, so the calls must stay in the
    // order of the fields.
    return QStringLiteral("ID=%1, State=%2, TxAntenna=%3, RxAntenna=%4, AltRxAntenna=%5")
        .arg(stationID)
        .arg(moasText(state))
        .arg(txAntenna)
        .arg(rxAntenna)
        .arg(altRxAntenna);
}

// ---- the device ----

MOAS_II::MOAS_II()
{
    // Identity and inputs are set only on this path; the decoding constructor leaves them to the
    // base class.
    initialise(DeviceType::MOAS_II, QStringLiteral("switch.programmable"), QStringLiteral("YCCC"),
               QStringLiteral("MOAS-II"), std::nullopt, QList<DeviceInput>{DeviceInput::Macro});
    // The callback captures this, so it is tied to this very object. The line is passed as an
    // argument to "%s", which keeps a percent sign in received text from being read as a format.
    m_framer.setDiagnostic([this](const QString& line) { qCCritical(log(), "MOAS-II: %s", qUtf8Printable(line)); });
}

MOAS_II::MOAS_II(DecodingTag tag) : ConnectableDevice(tag)
{
    // A callback cannot come out of decoded data, so this constructor has to install it as well.
    m_framer.setDiagnostic([this](const QString& line) { qCCritical(log(), "MOAS-II: %s", qUtf8Printable(line)); });
}

namespace {

// Readable form for log messages, not for the wire: 1, 5 and 7 give "[1, 5, 7]" and an empty list
// gives "[]".
QString listText(const QList<quint8>& list)
{
    QStringList parts;
    for (quint8 v : list)
        parts << QString::number(v);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString listText(const QList<MOAS_II::AntennaPair>& list)
{
    QStringList parts;
    // Two pairs come out as "[(1, 2), (3, 4)]".
    for (const auto& [a, b] : list)
        parts << QStringLiteral("(%1, %2)").arg(a).arg(b);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString listText(const QList<MOAS_II_SetState_Subcmd>& list)
{
    QStringList parts;
    for (MOAS_II_SetState_Subcmd s : list)
        parts << moasText(s);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Wire form of a list: one character per entry, no separators. An empty list adds nothing, so the
// command goes out without operands.
QString sixbit(const QList<quint8>& list)
{
    QString out;
    for (quint8 v : list)
        out += MoasSixbit::character(v);
    return out;
}

// Wire form of a pair list, in plain decimal rather than sixbit: (1, 2) and (3, 4) become "1234",
// with nothing between numbers or pairs.
QString decimalPairs(const QList<MOAS_II::AntennaPair>& pairs)
{
    QString out;
    for (const auto& [a, b] : pairs)
        out += QString::number(a) + QString::number(b);
    return out;
}

// Station 0 fails here, although sendAntenna accepts it in one special case. An empty list passes,
// because all_of is true when there is nothing to test.
bool allStations(const QList<quint8>& list)
{
    return std::all_of(list.begin(), list.end(), [](quint8 s) { return s >= 1 && s <= MOAS_II::kMaxStation; });
}

// Both limits are inclusive. They are separate because sendSystem pairs an antenna with a system,
// which has its own maximum; the two table commands pass the antenna limit twice.
bool pairsWithin(const QList<MOAS_II::AntennaPair>& pairs, quint8 firstMax, quint8 secondMax)
{
    return std::all_of(pairs.begin(), pairs.end(),
                       [&](const MOAS_II::AntennaPair& p) { return p.first <= firstMax && p.second <= secondMax; });
}

} // namespace

// Logs and optionally beeps, but stops nothing by itself. It returns void so that a caller can
// write "return refuse(...)"; a caller that leaves out the return, as for a station found in its
// own list, goes on to send.
void MOAS_II::refuse(const QString& message, bool beep)
{
    qCCritical(log(), "%s", qUtf8Printable(message));
    if (beep)
        SystemBeep::beep();
}

// Sends one complete command and tells the caller whether the link took it, which sendSetState
// needs before it changes any state. The name appears only in the failure message.
bool MOAS_II::transmitOk(const char* name, const QString& text)
{
    if (send(text))
        return true;
    refuse(QStringLiteral("%1: Failed to send command to MOAS-II").arg(QLatin1String(name)));
    return false;
}

// For commands that have no local state to update: a failure is already reported by transmitOk, so
// the result is dropped.
void MOAS_II::transmit(const char* name, const QString& text)
{
    (void)transmitOk(name, text);
}

// Only a log entry; the command still goes ahead. Callers run it before their argument checks, so
// a command that is then refused can leave this warning in the log too.
void MOAS_II::warnIfActive(MOAS_II_Command command)
{
    if (m_active)
        qCCritical(log(), "%s may not take effect when MOAS-II is active", qUtf8Printable(moasText(command)));
}

void MOAS_II::sendAntenna(quint8 station, MOAS_II_Antenna_Subcmd subcmd, quint8 antenna, const QList<quint8>& relays)
{
    if (station > kMaxStation)
        return refuse(QStringLiteral("ANTENNA: Invalid station %1. Must be a value from 0-%2").arg(station).arg(kMaxStation));
    // The range check has to come before encoding, since MoasSixbit::character would silently wrap
    // a larger number to another antenna.
    if (antenna > kMaxAntenna)
        return refuse(QStringLiteral("ANTENNA: Invalid antenna %1. Must be a value from 0-%2").arg(antenna).arg(kMaxAntenna));
    if (!std::all_of(relays.begin(), relays.end(), [](quint8 r) { return r <= kMaxAntenna; }))
        return refuse(QStringLiteral("ANTENNA: Invalid relay value found in %1. Each entry must be a value from 0-%2")
                          .arg(listText(relays))
                          .arg(kMaxAntenna));
    // Station 0 is accepted in a single form: EXTRA_DURING_TX with antenna 0, where the relays
    // carry the content. Station 0 with TX_ANTENNA, or with antenna 3, is refused.
    if (station == 0 && (subcmd != MOAS_II_Antenna_Subcmd::EXTRA_DURING_TX || antenna != 0))
        return refuse(QStringLiteral("ANTENNA: If station is 0, subcmd must be %1 and antenna must be 0. Found subcmd=%2 and antenna=%3")
                          .arg(moasText(MOAS_II_Antenna_Subcmd::EXTRA_DURING_TX), moasText(subcmd))
                          .arg(antenna));
    // The station is written in decimal, but the antenna and relays are sixbit characters. Without
    // relays the command ends right after the antenna.
    transmit("ANTENNA", QStringLiteral("!") + QString::number(station) + moasText(subcmd)
                            + MoasSixbit::character(antenna) + sixbit(relays) + QLatin1Char(';'));
}

void MOAS_II::sendConflictTable(MOAS_II_ConflictTable_Subcmd subcmd, const QList<AntennaPair>& pairs)
{
    warnIfActive(MOAS_II_Command::CONFLICT_TABLE);
    // These two subcommands speak for the whole table, so pairs beside them would contradict it.
    // The two PAIRS subcommands are not held to the reverse: an empty list passes and is sent
    // without operands.
    if ((subcmd == MOAS_II_ConflictTable_Subcmd::NONE_IN_CONFLICT || subcmd == MOAS_II_ConflictTable_Subcmd::ALL_IN_CONFLICT)
        && !pairs.isEmpty())
        return refuse(QStringLiteral("CONFLICT_TABLE: Must not specify antenna pairs for subcmd=%1").arg(moasText(subcmd)));
    if (!pairsWithin(pairs, kMaxAntenna, kMaxAntenna))
        return refuse(QStringLiteral("CONFLICT_TABLE: Invalid antenna value found in %1. Each entry must be a value from 0-%2")
                          .arg(listText(pairs))
                          .arg(kMaxAntenna));
    // The strings are joined with + and not filled in with arg, so the leading '%' is plain text.
    // PAIRS_IN_CONFLICT with the pair (1, 2) sends '%', the subcommand's text, then "12;".
    transmit("CONFLICT_TABLE", QStringLiteral("%") + moasText(subcmd) + decimalPairs(pairs) + QLatin1Char(';'));
}

// Follows the same rules as sendConflictTable, with '&' as the lead character.
void MOAS_II::sendFastSwitch(MOAS_II_FastTable_Subcmd subcmd, const QList<AntennaPair>& pairs)
{
    warnIfActive(MOAS_II_Command::FAST_SWITCH);
    if ((subcmd == MOAS_II_FastTable_Subcmd::NONE_FAST_SWITCH || subcmd == MOAS_II_FastTable_Subcmd::ALL_FAST_SWITCH)
        && !pairs.isEmpty())
        return refuse(QStringLiteral("FAST_SWITCH: Must not specify antenna pairs for subcmd=%1").arg(moasText(subcmd)));
    if (!pairsWithin(pairs, kMaxAntenna, kMaxAntenna))
        return refuse(QStringLiteral("FAST_SWITCH: Invalid antenna value found in %1. Each entry must be a value from 0-%2")
                          .arg(listText(pairs))
                          .arg(kMaxAntenna));
    transmit("FAST_SWITCH", QStringLiteral("&") + moasText(subcmd) + decimalPairs(pairs) + QLatin1Char(';'));
}

void MOAS_II::sendInhibit(const QList<quint8>& stations)
{
    // An empty list is valid here and sends "(;".
    if (!allStations(stations))
        return refuse(QStringLiteral("INHIBIT: Invalid station value found in %1. Each entry must be a value from 1-%2")
                          .arg(listText(stations))
                          .arg(kMaxStation));
    transmit("INHIBIT", QStringLiteral("(") + sixbit(stations) + QLatin1Char(';'));
}

void MOAS_II::sendInhibitOtherStation(quint8 station, const QList<quint8>& otherStations)
{
    if (station < 1 || station > kMaxStation)
        return refuse(QStringLiteral("INHIBIT_OTHER_STATION: station value %1 must be a value from 1-%2").arg(station).arg(kMaxStation));
    if (!allStations(otherStations))
        return refuse(QStringLiteral("INHIBIT_OTHER_STATION: Invalid other_station value found in %1. Each entry must be a value from 1-%2")
                          .arg(listText(otherStations))
                          .arg(kMaxStation));
    // There is no return here on purpose of flow: a station listed against itself is logged
    // without a beep, and the command is still sent with the list unchanged.
    if (otherStations.contains(station))
        refuse(QStringLiteral("INHIBIT_OTHER_STATION: station %1 found in other_stations=%2").arg(station).arg(listText(otherStations)),
               false);
    // The first station is decimal and the others are sixbit, so the two parts are encoded
    // differently within one command.
    transmit("INHIBIT_OTHER_STATION", QStringLiteral("~") + QString::number(station) + sixbit(otherStations) + QLatin1Char(';'));
}

void MOAS_II::sendInhibitPolarity(MOAS_II_InhibitPolarity_Subcmd subcmd, const QList<quint8>& stations)
{
    if (!allStations(stations))
        return refuse(QStringLiteral("INHIBIT_POLARITY: Invalid stations value found in %1. Each entry must be a value from 1-%2")
                          .arg(listText(stations))
                          .arg(kMaxStation));
    transmit("INHIBIT_POLARITY", QStringLiteral("^") + moasText(subcmd) + sixbit(stations) + QLatin1Char(';'));
}

void MOAS_II::sendInhibitTime(quint16 timeInMs)
{
    warnIfActive(MOAS_II_Command::INHIBIT_TIME);
    // The type can hold up to 65535, so the four-digit limit needs its own check. Zero is allowed,
    // and the number is not padded: 50 sends "[50;".
    if (timeInMs > 9999)
        return refuse(QStringLiteral("INHIBIT_TIME: Invalid time_in_ms %1. Must be a value from 0-9999").arg(timeInMs));
    transmit("INHIBIT_TIME", QStringLiteral("[") + QString::number(timeInMs) + QLatin1Char(';'));
}

void MOAS_II::sendInhibitType(MOAS_II_InhibitType_Subcmd subcmd, const QList<quint8>& stations)
{
    if (!allStations(stations))
        return refuse(QStringLiteral("INHIBIT_TYPE: Invalid stations value found in %1. Each entry must be a value from 1-%2")
                          .arg(listText(stations))
                          .arg(kMaxStation));
    transmit("INHIBIT_TYPE", QStringLiteral("=") + moasText(subcmd) + sixbit(stations) + QLatin1Char(';'));
}

void MOAS_II::sendInterruptModeDelay(quint8 timeInMs)
{
    warnIfActive(MOAS_II_Command::INTERRUPT_MODE_DELAY);
    // A quint8 reaches 255, while the command takes at most two digits; 7 sends "]7;".
    if (timeInMs > 99)
        return refuse(QStringLiteral("INTERRUPT_MODE_DELAY: Invalid time_in_ms %1. Must be a value from 0-99").arg(timeInMs));
    transmit("INTERRUPT_MODE_DELAY", QStringLiteral("]") + QString::number(timeInMs) + QLatin1Char(';'));
}

void MOAS_II::sendMode(MOAS_II_Mode_Subcmd subcmd, const QList<quint8>& stations)
{
    // The warning comes first, so it is logged even when the station list is then refused.
    warnIfActive(MOAS_II_Command::MODE);
    if (!allStations(stations))
        return refuse(QStringLiteral("MODE: Invalid stations value found in %1. Each entry must be a value from 1-%2")
                          .arg(listText(stations))
                          .arg(kMaxStation));
    transmit("MODE", QStringLiteral("/") + moasText(subcmd) + sixbit(stations) + QLatin1Char(';'));
}

void MOAS_II::sendPing()
{
    // The command is an apostrophe and the terminator, with no operands.
    transmit("PING", QStringLiteral("';"));
}

void MOAS_II::sendReceiveDelay(quint8 station, quint16 timeInMs)
{
    if (station < 1 || station > kMaxStation)
        return refuse(QStringLiteral("RECEIVE_DELAY: station value %1 must be a value from 1-%2").arg(station).arg(kMaxStation));
    if (timeInMs > 9999)
        return refuse(QStringLiteral("RECEIVE_DELAY: Invalid time_in_ms %1. Must be a value from 0-9999").arg(timeInMs));
    // The lead character is a single backslash, escaped in the source. Station and time follow
    // each other without a separator: station 2 and 150 ms give "\2150;".
    transmit("RECEIVE_DELAY", QStringLiteral("\\") + QString::number(station) + QString::number(timeInMs) + QLatin1Char(';'));
}

void MOAS_II::sendRelayStatus()
{
    transmit("RELAY_STATUS", QStringLiteral("|;"));
}

// Sends all subcommands in one command and, for RESET or ACTIVATE, then updates m_active and tells
// the delegate.
void MOAS_II::sendSetState(const QList<MOAS_II_SetState_Subcmd>& subcmds)
{
    const bool reset = subcmds.contains(MOAS_II_SetState_Subcmd::RESET);
    const bool activate = subcmds.contains(MOAS_II_SetState_Subcmd::ACTIVATE);
    // The size test also refuses a repeated RESET or ACTIVATE. An empty list passes and sends
    // "*;".
    if (subcmds.size() > 1 && (reset || activate))
        return refuse(QStringLiteral("SET_STATE: Must specify RESET or ACTIVATE in their own SET_STATE command: %1")
                          .arg(listText(subcmds)));
    QString command = QStringLiteral("*");
    for (MOAS_II_SetState_Subcmd s : subcmds)
        command += moasText(s);
    command += QLatin1Char(';');
    // Leaving here keeps m_active as it was and the delegate uninformed when the command did not
    // go out.
    if (!transmitOk("SET_STATE", command))
        return;
    if (reset) {
        // Set before the delegate is called, so that a delegate which sends commands from its
        // callback works with the new state. The change rests on the successful send, not on an
        // answer from the switch.
        m_active = false;
        if (auto d = delegate())
            d->moasDidReset(*this);
    } else if (activate) {
        m_active = true;
        if (auto d = delegate())
            d->moasDidActivate(*this);
    }
}

void MOAS_II::sendStatus(MOAS_II_Status_Subcmd subcmd)
{
    transmit("STATUS", QStringLiteral("\"") + moasText(subcmd) + QLatin1Char(';'));
}

void MOAS_II::sendSystem(MOAS_II_System_Subcmd subcmd, const QList<AntennaPair>& antennaSystemPairs)
{
    if (subcmd == MOAS_II_System_Subcmd::CLEAR_TABLE && !antennaSystemPairs.isEmpty())
        return refuse(QStringLiteral("SYSTEM: Must not specify antenna_system_pairs if subcmd=%1").arg(moasText(subcmd)));
    // The first number of each pair is checked against the antenna limit and the second against
    // the system limit, so the order within a pair matters.
    if (!pairsWithin(antennaSystemPairs, kMaxAntenna, kMaxSystem))
        return refuse(QStringLiteral("SYSTEM: Invalid antenna or system value found in %1. Each antenna must be a value "
                                     "from 0-%2 and each system must be a value from 0-%3")
                          .arg(listText(antennaSystemPairs))
                          .arg(kMaxAntenna)
                          .arg(kMaxSystem));
    transmit("SYSTEM", QStringLiteral("_") + moasText(subcmd) + decimalPairs(antennaSystemPairs) + QLatin1Char(';'));
}

// A bad station stops the command as in sendInhibit, but without the beep.
void MOAS_II::sendUninhibit(const QList<quint8>& stations)
{
    if (!allStations(stations))
        return refuse(QStringLiteral("UNINHIBIT: Invalid stations value found in %1. Each entry must be a value from 1-%2")
                          .arg(listText(stations))
                          .arg(kMaxStation),
                      false);
    transmit("UNINHIBIT", QStringLiteral(")") + sixbit(stations) + QLatin1Char(';'));
}

void MOAS_II::sendUnitID(std::optional<quint8> unitID)
{
    // No value and the value 0 are different requests: the first sends ":;" and skips the warning,
    // the second goes through the checks and sends ":0;".
    if (!unitID) {
        transmit("UNIT_ID", QStringLiteral(":;"));
        return;
    }
    warnIfActive(MOAS_II_Command::UNIT_ID);
    if (*unitID > 99)
        return refuse(QStringLiteral("UNIT_ID: Invalid unitID %1. Must be a value from 0-99").arg(*unitID));
    transmit("UNIT_ID", QStringLiteral(":") + QString::number(*unitID) + QLatin1Char(';'));
}

void MOAS_II::sendUseAlternateAntenna(quint8 station, const QList<quint8>& stations)
{
    if (station < 1 || station > kMaxStation)
        return refuse(QStringLiteral("USE_ALTERNATE_ANTENNA: station value %1 must be a value from 1-%2").arg(station).arg(kMaxStation));
    if (!allStations(stations))
        return refuse(QStringLiteral("USE_ALTERNATE_ANTENNA: Invalid other_station value found in %1. Each entry must be a value from 1-%2")
                          .arg(listText(stations))
                          .arg(kMaxStation));
    // As in sendInhibitOtherStation, the overlap is only logged and the command is still sent.
    if (stations.contains(station))
        refuse(QStringLiteral("USE_ALTERNATE_ANTENNA: station %1 found in stations=%2").arg(station).arg(listText(stations)),
               false);
    transmit("USE_ALTERNATE_ANTENNA", QStringLiteral("@") + QString::number(station) + sixbit(stations) + QLatin1Char(';'));
}

void MOAS_II::sendEnterBootloader()
{
    // Uses the same '#' lead as sendVendorExtension but with fixed text, so no check is needed.
    transmit("ENTER_BOOTLOADER", QStringLiteral("#X;"));
}

void MOAS_II::sendVendorExtension(const QString& text)
{
    // A ";" would end the command early and start another one ("X;*0" resets the switch into
    // its boot loader): only printable ASCII without it goes out.
    const bool safe = std::all_of(text.begin(), text.end(), [](QChar c) {
        // The range 0x20 to 0x7E is printable ASCII with the space included. Empty text passes and
        // sends "#;".
        return c.unicode() >= 0x20 && c.unicode() <= 0x7E && c != QLatin1Char(';');
    });
    if (!safe) {
        QString shown;
        for (QChar c : text)
            shown += c.unicode() >= 0x20 && c.unicode() <= 0x7E ? QString(c)
                                                                : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        return refuse(QStringLiteral("VENDOR_EXTENSION: Invalid text '%1'. It must be printable ASCII without ';'").arg(shown));
    }
    transmit("VENDOR_EXTENSION", QStringLiteral("#") + text + QLatin1Char(';'));
}

// ---- receive path ----

void MOAS_II::deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error, const TransportRef&)
{
    // An error is logged but does not end the call; bytes delivered along with it still go to
    // receive.
    if (error)
        qCCritical(log(), "MOAS-II: Error reading data: %s", qUtf8Printable(error->localizedDescription()));
    receive(data);
}
