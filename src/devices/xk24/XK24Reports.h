#pragma once
// The USB HID reports of the P.I. Engineering XK-24 keypad (24 keys in 4 columns of 6 rows, a
// blue and a red backlight behind each key), for every user of the keypad in the program: the
// 35-byte output report (opcode in byte 0), and the 32-byte input reports (report code in
// byte 1): general input and the descriptor. QtCore only; every decoder refuses what it cannot
// read with a message and never reads outside the report it is given.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace XK24Reports {

constexpr qsizetype kOutputReportSize = 35;
constexpr qsizetype kInputReportSize = 32;
// Column bytes start at byte 2 of a 32-byte report: at most 30 of them fit.
constexpr int kMaxColumns = 30;
constexpr int kMaxKeys = 255;

// The opcode of an output report, or the code of an input report.
enum class Command : quint8 {
    GeneralResp = 0x00,
    GeneralRespProgSwitch = 0x01,
    GeneralRespFromReq = 0x02,
    SetStatusLeds = 0xBA,
    SetLedsByIndex = 0xB3,
    SetUnitID = 0xBD,
    RequestDescriptor = 0xD6,
    EnableTimestamp = 0xD2,
    GenerateData = 0xB1,
    SetBacklightIntensity = 0xBB,
    ToggleAllBacklights = 0xB8,
    EnableScrollLkToggleBacklights = 0xB7,
    EnableBacklightsByRow = 0xB6,
    EnableBacklightsByIndex = 0xB5,
    SetFlashFreq = 0xB4,
    SaveBacklightStateToEEPROM = 0xC7,
    ChangeProductID = 0xCC,
    KeyboardReflector = 0xC9,
    MouseReflector = 0xCB,
    JoystickReflector = 0xCA,
    GenerateCustomData = 0xE0,
    MultimediaReflector = 0xE1,
    SetVersion = 0xC3,
    Reboot = 0xEE,
};
std::optional<Command> commandFromByte(quint8 byte);
QString text(Command command); // the case name: "RequestDescriptor"

enum class Mode : quint8 { PID1 = 2, PID2 = 1, PID3 = 0, PID4 = 3 };
std::optional<Mode> modeFromByte(quint8 byte);
QString text(Mode mode); // "PID1" …

enum class StatusLedColor : quint8 { Off = 0x00, RedOn = 0x80, GreenOn = 0x40, RedAndGreenOn = 0xC0 };
std::optional<StatusLedColor> statusLedColorFromByte(quint8 byte);
QString text(StatusLedColor color); // "Off", "Red", "Green", "Red/Green"

enum class KeyState : quint8 { KeyUp = 0, KeyDown = 1 };
QString text(KeyState state); // "KeyUp", "KeyDown"
enum class ProgramSwitch : quint8 { Unset = 0, Set = 1, Requested = 2 };
QString text(ProgramSwitch s); // "Unset", "Set", "Requested"

enum class KeyboardModifier : quint8 { LeftCtrl, LeftShift, LeftAlt, LeftGUI, RightCtrl, RightShift, RightAlt, RightGUI };
enum class MouseModifier : quint8 { Left, Right, Center, XButton1, XButton2 };
enum class KeyLedColor : quint8 { Blue, Red };
enum class LedDisplayState : quint8 { Off, On, Flashing };

// The keypad's descriptor (the answer to RequestDescriptor).
struct DeviceInfo {
    quint8 unitID = 0;
    Mode mode = Mode::PID1;
    quint8 keymapStart = 0;
    quint8 layer2Offset = 0;
    quint16 eepromSize = 0;
    quint8 maxColumns = 0;
    quint8 maxRows = 0;
    StatusLedColor statusLedState = StatusLedColor::Off;
    quint8 version = 0;
    quint16 productId = 0;

    int keyCount() const { return int(maxColumns) * int(maxRows); }
    QString description() const; // one field a line, "Unit ID: 0" …
    bool operator==(const DeviceInfo&) const = default;
};

// One general input report read with a descriptor.
struct GeneralDataResponse {
    quint8 unitID = 0;
    ProgramSwitch programSwitch = ProgramSwitch::Unset;
    QList<KeyState> keys; // column-major: keys[c * maxRows + r]
    quint32 timestamp = 0;
    DeviceInfo info;

    KeyState key(int row, int column) const { return keys.value(column * info.maxRows + row, KeyState::KeyUp); }
    // "Unit ID       : 0", "Timestamp     : 9", "Program Switch: Unset", then a line per row
    // ("-" down, "^" up), joined by line feeds.
    QString description() const;
    bool operator==(const GeneralDataResponse&) const = default;
};

// The 35-byte output report of an opcode, its parameters after it (cut at 34), zeros after.
QByteArray outputReport(Command command, QByteArrayView parameters = {});

// Each gives nothing and sets why (when given) to the reason when the report cannot be read.
std::optional<DeviceInfo> decodeDescriptor(QByteArrayView report, QString* why = nullptr);
std::optional<GeneralDataResponse> decodeGeneralInput(QByteArrayView report, const DeviceInfo& info,
                                                      QString* why = nullptr);

// "[0x00, 0xd6, …]"
QString byteList(QByteArrayView bytes);

} // namespace XK24Reports
