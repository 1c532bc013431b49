#pragma once
// The YCCC MOAS-II multi-operator antenna switch on a serial line: its one-character command
// codes and enumerations, the sixbit code for station, antenna and relay numbers, the checked
// command operations, the receive path that cuts the switch's replies at ";", and the reply
// parser that reports typed results to the delegate.
//
// Command operations return nothing: a refused or unsent command is a line at error level in
// the device's log and one system alert beep.
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "devices/ConnectableDevice.h"
#include "io/ReplyFramer.h"

// The raw value of each case is its character.
enum class MOAS_II_Command : char {
    ANTENNA = '!', CONFLICT_TABLE = '%', FAST_SWITCH = '&', INHIBIT = '(', INHIBIT_OTHER_STATION = '~',
    INHIBIT_POLARITY = '^', INHIBIT_TIME = '[', INHIBIT_TYPE = '=', INTERRUPT_MODE_DELAY = ']', MODE = '/',
    PING = '\'', RECEIVE_DELAY = '\\', RELAY_STATUS = '|', SET_STATE = '*', STATUS = '"', SYSTEM = '_',
    UNINHIBIT = ')', UNIT_ID = ':', USE_ALTERNATE_ANTENNA = '@', VENDOR_EXTENSION = '#',
    STATION_ANTENNA_LT = '<', STATION_ANTENNA_GT = '>', PING_NEGATIVE = '.', ERROR = '?',
};
enum class MOAS_II_Antenna_Subcmd : char {
    TX_ANTENNA = 'T', RX_ANTENNA = 'R', TX_RX_ANTENNAS = 'B', ALT_RX_ANTENNA = 'A', EXTRA_DURING_TX = 'X',
    EXTRA_ON_AT_TX_START = 'S', EXTRA_OFF_AT_TX_START = 'C',
};
enum class MOAS_II_Antenna_Status : char {
    TX_CONFLICT = 'C', RX_CONFLICT = 'c', TX_ACTIVE_FAST = 'F', RX_ACTIVE_FAST = 'f', TX_ACTIVE_SLOW = 'S',
    RX_ACTIVE_SLOW = 's', ALT_RX_NO_CONFLICT = 'A', ALT_RX_CONFLICT = 'a',
};
enum class MOAS_II_ConflictTable_Subcmd : char {
    NONE_IN_CONFLICT = '0', ALL_IN_CONFLICT = '1', PAIRS_IN_CONFLICT = 'C', PAIRS_NOT_IN_CONFLICT = 'c',
};
enum class MOAS_II_FastTable_Subcmd : char {
    NONE_FAST_SWITCH = '0', ALL_FAST_SWITCH = '1', PAIRS_FAST_SWITCH = 'F', PAIRS_DONT_FAST_SWITH = 'f',
};
enum class MOAS_II_InhibitPolarity_Subcmd : char {
    ALL_INHIBIT = '0', ALL_ENABLE = '1', SPECIFIED_ENABLE = 'E', SPECIFIED_INHIBIT = 'I',
};
enum class MOAS_II_InhibitType_Subcmd : char {
    ALL_INHIBIT_ON_ACTIVATE = '0', ALL_INHIBIT_ON_TRANSMIT = '1', SPECIFIED_INHIBIT_ON_ACTIVATE = 'A',
    SPECIFIED_INHIBIT_ON_TRANSMIT = 'T',
};
enum class MOAS_II_Mode_Subcmd : char { WAIT = 'W', INTERRUPT = 'I' };
enum class MOAS_II_SetState_Subcmd : char {
    RESET = '0', ACTIVATE = '1', EVENT_ENABLE_ANTENNA = 'A', EVENT_DISABLE_ANTENNA = 'a', EVENT_ENABLE_RXTX = 'T',
    EVENT_DISABLE_RXTX = 't', EVENT_ENABLE_INHIBIT_UNINHIBIT = 'I', EVENT_DISABLE_INHIBIT_UNINHIBIT = 'i',
    CONFLICT_RESOLVER_ON = 'R', CONFLICT_RESOLVER_OFF = 'r', EVENT_ENABLE_EXTRA_RELAY_ANTENNA_0 = 'X',
    EVENT_DISABLE_EXTRA_RELAY_ANTENNA_0 = 'x',
};
enum class MOAS_II_Status_Subcmd : char { ANTENNAS_TXRX_INHIBIT_STATES = 'B', INHIBIT_POLARITY = 'I' };
enum class MOAS_II_Status_StationState_State : char { TRANSMITTING = 'T', RECEIVING = 'R', INHIBITED = 'I' };
enum class MOAS_II_System_Subcmd : char { CLEAR_TABLE = '0', SET_TABLE = 'S' };
enum class MOAS_II_Error : char {
    UNKNOWN_COMMAND = 'U', INVALID_ARGUMENT = 'A', MODIFYING_TRANSMITTING_STATION = 'T', COMMUNICATION_ERROR = 'C',
    INPUT_BUFFER_OVERFLOW = 'F',
};

// Every case of an enumeration above, in declaration order.
template <class E>
const QList<E>& moasCases();
// The case of exactly one listed character; nothing for any other text.
template <class E>
std::optional<E> moasCase(QStringView text)
{
    if (text.size() != 1)
        return std::nullopt;
    for (E e : moasCases<E>())
        if (QChar(char(e)) == text.front())
            return e;
    return std::nullopt;
}
template <class E>
QString moasText(E e)
{
    return QString(QChar(char(e)));
}

// The sixbit code: values 0 to 63 as "0"-"9", "A"-"Z", "a"-"z", "{", "}".
namespace MoasSixbit {
QChar character(quint8 value); // value must be 0 to 63
// The value of a text that is exactly one of the 64 characters.
std::optional<quint8> value(QStringView text);
inline constexpr char kCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{}";
static_assert(sizeof(kCharacters) == 65);
inline constexpr std::array<qint8, 128> kValues = [] {
    std::array<qint8, 128> t{};
    for (qint8& v : t)
        v = -1;
    for (int v = 0; v < 64; ++v)
        t[size_t(kCharacters[v])] = qint8(v);
    return t;
}();
// The value of one character, -1 for a character outside the code.
inline int rawValueOf(char16_t character)
{
    return character < 128 ? kValues[character] : -1;
}
// The value of one character, nothing for a character outside the code.
inline std::optional<quint8> valueOf(char16_t character)
{
    const int v = rawValueOf(character);
    if (v < 0)
        return std::nullopt;
    return quint8(v);
}
} // namespace MoasSixbit

struct MOAS_II_Status_StationState {
    quint8 stationID = 0;
    MOAS_II_Status_StationState_State state = MOAS_II_Status_StationState_State::INHIBITED;
    quint8 txAntenna = 0;
    quint8 rxAntenna = 0;
    quint8 altRxAntenna = 0;
    // "ID=2, State=T, TxAntenna=5, RxAntenna=5, AltRxAntenna=0"
    QString text() const;
    bool operator==(const MOAS_II_Status_StationState&) const = default;
};

class MOAS_II;

// What the switch reports to its owner, on the queue the serial transport delivers on. Every
// operation does nothing unless overridden.
class MOAS_II_Delegate {
public:
    virtual ~MOAS_II_Delegate() = default;
    virtual void moasAntennaReport(MOAS_II&, quint8 stationID, quint8 antenna, MOAS_II_Antenna_Status status) {}
    virtual void moasStationAntennaLT(MOAS_II&, quint8 stationID, quint8 antenna) {}
    virtual void moasStationAntennaGT(MOAS_II&, quint8 stationID, quint8 antenna) {}
    virtual void moasInhibitedStations(MOAS_II&, const QList<quint8>& stations) {}
    virtual void moasUninhibitedStations(MOAS_II&, const QList<quint8>& stations) {}
    virtual void moasInhibitPolarityStations(MOAS_II&, const QList<quint8>& stations) {}
    virtual void moasPingResponse(MOAS_II&, bool positive) {}
    virtual void moasRelayStatus(MOAS_II&, const QList<quint8>& relaysOn) {}
    virtual void moasStationStates(MOAS_II&, const QList<MOAS_II_Status_StationState>& states) {}
    virtual void moasVersion(MOAS_II&, quint8 unitID, const QString& version) {}
    virtual void moasDidActivate(MOAS_II&) {}
    virtual void moasDidReset(MOAS_II&) {}
    virtual void moasError(MOAS_II&, MOAS_II_Error error) {}
    virtual void moasUnhandledResponse(MOAS_II&, const QString& line) {}
};

class MOAS_II : public ConnectableDevice {
public:
    using AntennaPair = std::pair<quint8, quint8>;
    static constexpr quint8 kMaxStation = 6;
    static constexpr quint8 kMaxAntenna = 63;
    static constexpr quint8 kMaxSystem = 63;

    MOAS_II();
    explicit MOAS_II(DecodingTag tag);
    const char* className() const override { return "MOAS_II"; }
    QList<DeviceTransportType::TypeID> supportedTransportTypes() const override { return {DeviceTransportType::TypeID::serial}; }

    quint8 unitID() const { return m_unitID; }
    void setUnitID(quint8 id) { m_unitID = id; }
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    // Held weakly: the device never keeps its delegate alive.
    std::shared_ptr<MOAS_II_Delegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MOAS_II_Delegate>& delegate);
    // The received text that does not end a reply yet.
    qsizetype bufferedBytes() const { return m_framer.buffered(); }

    void warnIfActive(MOAS_II_Command command);
    void sendAntenna(quint8 station, MOAS_II_Antenna_Subcmd subcmd, quint8 antenna, const QList<quint8>& relays);
    void sendConflictTable(MOAS_II_ConflictTable_Subcmd subcmd, const QList<AntennaPair>& pairs);
    void sendFastSwitch(MOAS_II_FastTable_Subcmd subcmd, const QList<AntennaPair>& pairs);
    void sendInhibit(const QList<quint8>& stations);
    void sendInhibitOtherStation(quint8 station, const QList<quint8>& otherStations);
    void sendInhibitPolarity(MOAS_II_InhibitPolarity_Subcmd subcmd, const QList<quint8>& stations);
    void sendInhibitTime(quint16 timeInMs);
    void sendInhibitType(MOAS_II_InhibitType_Subcmd subcmd, const QList<quint8>& stations);
    void sendInterruptModeDelay(quint8 timeInMs);
    void sendMode(MOAS_II_Mode_Subcmd subcmd, const QList<quint8>& stations);
    void sendPing();
    void sendReceiveDelay(quint8 station, quint16 timeInMs);
    void sendRelayStatus();
    void sendSetState(const QList<MOAS_II_SetState_Subcmd>& subcmds);
    void sendStatus(MOAS_II_Status_Subcmd subcmd);
    void sendSystem(MOAS_II_System_Subcmd subcmd, const QList<AntennaPair>& antennaSystemPairs);
    void sendUninhibit(const QList<quint8>& stations);
    void sendUnitID(std::optional<quint8> unitID);
    void sendUseAlternateAntenna(quint8 station, const QList<quint8>& stations);
    void sendEnterBootloader();
    // The text goes inside "#…;"; a ";" or anything but printable ASCII in it is refused.
    void sendVendorExtension(const QString& text);

    // One complete reply, terminator included; true when it was understood and reported.
    bool parseResponse(const QString& line);

    // The receive path: replies cut at ";", each decoded and parsed by itself.
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error,
                        const TransportRef& transport) override;

private:
    void refuse(const QString& message, bool beep = true);
    void transmit(const char* name, const QString& text);
    bool transmitOk(const char* name, const QString& text);
    void receive(QByteArrayView data);
    void handleReply(QByteArrayView reply);
    // The delegate the replies being parsed go to: taken once for a whole reception.
    class DelegateHold;
    MOAS_II_Delegate* replyDelegate() const { return m_replyDelegate; }

    // The parser reads a reply through a view of its characters: the received bytes themselves
    // when they are all ASCII (QLatin1StringView), the decoded text otherwise (QStringView).
    template <class View>
    bool parseLine(View line);
    template <class View>
    bool parseAntennaReport(View body);
    template <class View>
    bool parseStationAntenna(View body, bool gt);
    template <class View>
    bool parseSixbitStations(View list, bool inhibit, bool polarity);
    template <class View>
    bool parseRelayStatus(View body);
    template <class View>
    bool parseStationStatus(View body);
    template <class View>
    void p_readStationStatusFieldByField(View body, MOAS_II_Status_StationState* read);
    template <class View>
    bool parseVersion(View body);
    template <class View>
    bool parseError(View body);

    quint8 m_unitID = 0;
    bool m_active = false;
    std::weak_ptr<MOAS_II_Delegate> m_delegate;
    MOAS_II_Delegate* m_replyDelegate = nullptr; // while a hold lasts
    bool m_holding = false;
    std::shared_ptr<MOAS_II_Delegate> m_setDuringHold; // kept alive until the hold ends
    ReplyFramer m_framer;
    QList<quint8> m_stationScratch; // room for the parser's lists, kept between replies
    QList<quint8> m_relayScratch;
    QList<MOAS_II_Status_StationState> m_stateScratch;
    QString m_textScratch; // room for the text of a reply handed on unhandled
};
