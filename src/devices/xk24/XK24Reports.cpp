/*
 * Translates between raw report bytes and typed values, keeping no state between calls. A
 * descriptor has to be decoded first, because its column and row counts decide how
 * decodeGeneralInput splits the key bytes of later reports. Both decoders check the length before
 * touching a byte, then the coded bytes, and leave through refuse with a reason at the first one
 * that does not fit. In the other direction outputReport lays out the bytes to send, and the text
 * and description functions turn decoded values into wording for people.
 */
#include "devices/xk24/XK24Reports.h"

#include <QStringList>

namespace XK24Reports {

namespace {

struct CommandName {
    Command command;
    const char* name;
};

// Serves both lookups below. An opcode added to the enum needs a row here too: without one
// commandFromByte gives nothing for it and text gives an empty string.
constexpr CommandName kCommands[] = {
    {Command::GeneralResp, "GeneralResp"},
    {Command::GeneralRespProgSwitch, "GeneralRespProgSwitch"},
    {Command::GeneralRespFromReq, "GeneralRespFromReq"},
    {Command::SetStatusLeds, "SetStatusLeds"},
    {Command::SetLedsByIndex, "SetLedsByIndex"},
    {Command::SetUnitID, "SetUnitID"},
    {Command::RequestDescriptor, "RequestDescriptor"},
    {Command::EnableTimestamp, "EnableTimestamp"},
    {Command::GenerateData, "GenerateData"},
    {Command::SetBacklightIntensity, "SetBacklightIntensity"},
    {Command::ToggleAllBacklights, "ToggleAllBacklights"},
    {Command::EnableScrollLkToggleBacklights, "EnableScrollLkToggleBacklights"},
    {Command::EnableBacklightsByRow, "EnableBacklightsByRow"},
    {Command::EnableBacklightsByIndex, "EnableBacklightsByIndex"},
    {Command::SetFlashFreq, "SetFlashFreq"},
    {Command::SaveBacklightStateToEEPROM, "SaveBacklightStateToEEPROM"},
    {Command::ChangeProductID, "ChangeProductID"},
    {Command::KeyboardReflector, "KeyboardReflector"},
    {Command::MouseReflector, "MouseReflector"},
    {Command::JoystickReflector, "JoystickReflector"},
    {Command::GenerateCustomData, "GenerateCustomData"},
    {Command::MultimediaReflector, "MultimediaReflector"},
    {Command::SetVersion, "SetVersion"},
    {Command::Reboot, "Reboot"},
};

// The cast matters where char is signed: 0xD6 would otherwise come out as -42 and match no opcode.
// The index is the caller's duty, which the decoders meet by running checkSize first.
quint8 at(QByteArrayView bytes, qsizetype i)
{
    return quint8(bytes[i]);
}

// The result is false in every case, so checkSize can return it directly; the decoders ignore it
// and return an empty optional themselves.
bool refuse(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// The length must match exactly: 31 bytes and 33 bytes are both refused. The fixed offsets used by
// the decoders rely on this.
bool checkSize(QByteArrayView report, const char* who, QString* why)
{
    if (report.size() == kInputReportSize)
        return true;
    return refuse(why, QStringLiteral("%1: Found incorrect number of bytes %2 (expected %3")
                           .arg(QLatin1String(who))
                           .arg(report.size())
                           .arg(kInputReportSize));
}

} // namespace

// Input codes and output opcodes share one table, so a match says that the byte is known, not that
// it suits the direction it travelled in.
std::optional<Command> commandFromByte(quint8 byte)
{
    for (const CommandName& c : kCommands)
        if (quint8(c.command) == byte)
            return c.command;
    return std::nullopt;
}

QString text(Command command)
{
    for (const CommandName& c : kCommands)
        if (c.command == command)
            return QLatin1String(c.name);
    return {};
}

std::optional<Mode> modeFromByte(quint8 byte)
{
    // The four modes fill 0 to 3 without a gap, so a range check is enough before the cast. Their
    // numbers do not follow their names: 0 is PID3 and 2 is PID1.
    if (byte <= 3)
        return Mode(byte);
    return std::nullopt;
}

QString text(Mode mode)
{
    // No default case, so a compiler that checks enum switches can point out a missing mode. The
    // return after it covers a value cast from outside the enum.
    switch (mode) {
    case Mode::PID1: return QStringLiteral("PID1");
    case Mode::PID2: return QStringLiteral("PID2");
    case Mode::PID3: return QStringLiteral("PID3");
    case Mode::PID4: return QStringLiteral("PID4");
    }
    return {};
}

std::optional<StatusLedColor> statusLedColorFromByte(quint8 byte)
{
    // Bit 7 is red and bit 6 is green, so 0xC0 is both. Other bits must be clear: 0x81 gives
    // nothing.
    switch (byte) {
    case 0x00: return StatusLedColor::Off;
    case 0x80: return StatusLedColor::RedOn;
    case 0x40: return StatusLedColor::GreenOn;
    case 0xC0: return StatusLedColor::RedAndGreenOn;
    default: return std::nullopt;
    }
}

QString text(StatusLedColor color)
{
    switch (color) {
    case StatusLedColor::Off: return QStringLiteral("Off");
    case StatusLedColor::RedOn: return QStringLiteral("Red");
    case StatusLedColor::GreenOn: return QStringLiteral("Green");
    case StatusLedColor::RedAndGreenOn: return QStringLiteral("Red/Green");
    }
    return {};
}

QString text(KeyState state)
{
    return state == KeyState::KeyDown ? QStringLiteral("KeyDown") : QStringLiteral("KeyUp");
}

QString text(ProgramSwitch s)
{
    switch (s) {
    case ProgramSwitch::Unset: return QStringLiteral("Unset");
    case ProgramSwitch::Set: return QStringLiteral("Set");
    case ProgramSwitch::Requested: return QStringLiteral("Requested");
    }
    return {};
}

QString DeviceInfo::description() const
{
    return QStringList{QStringLiteral("Unit ID: %1").arg(unitID),
                       QStringLiteral("Mode: %1").arg(text(mode)),
                       QStringLiteral("Keymap Start: %1").arg(keymapStart),
                       QStringLiteral("Layer 2 Offset: %1").arg(layer2Offset),
                       QStringLiteral("EEPROM Size: %1").arg(eepromSize),
                       QStringLiteral("Max Columns: %1").arg(maxColumns),
                       QStringLiteral("Max Rows: %1").arg(maxRows),
                       QStringLiteral("Status LEDs: %1").arg(text(statusLedState)),
                       QStringLiteral("Version: %1").arg(version),
                       QStringLiteral("Product ID: %1").arg(productId)}
        .join(QLatin1Char('\n'));
}

QString GeneralDataResponse::description() const
{
    QStringList lines{QStringLiteral("Unit ID       : %1").arg(unitID),
                      QStringLiteral("Timestamp     : %1").arg(timestamp),
                      QStringLiteral("Program Switch: %1").arg(text(programSwitch))};
    // Prints by row although the keys are stored by column; key() does the mapping. With six rows,
    // row 1 of column 2 is keys[13]. A key missing from the list prints as up.
    for (int r = 0; r < info.maxRows; ++r) {
        QStringList row;
        for (int c = 0; c < info.maxColumns; ++c)
            row << (key(r, c) == KeyState::KeyDown ? QStringLiteral("-") : QStringLiteral("^"));
        lines << row.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray outputReport(Command command, QByteArrayView parameters)
{
    QByteArray report(kOutputReportSize, '\0');
    report[0] = char(command);
    // Caps the copy so that the last index written is 34, the end of the report. Of 40 parameters
    // the last 6 are dropped without notice.
    const qsizetype n = qMin(parameters.size(), kOutputReportSize - 1);
    for (qsizetype i = 0; i < n; ++i)
        report[1 + i] = parameters[i];
    return report;
}

std::optional<DeviceInfo> decodeDescriptor(QByteArrayView report, QString* why)
{
    static const char* who = "DeviceInfo(data:)";
    if (!checkSize(report, who, why))
        return std::nullopt;
    // General input reports carry 0 to 2 in this byte, so one passed here by mistake is refused
    // rather than read as a layout.
    if (at(report, 1) != quint8(Command::RequestDescriptor)) {
        refuse(why, QStringLiteral("%1: Found incorrect code %2").arg(QLatin1String(who)).arg(at(report, 1)));
        return std::nullopt;
    }
    const auto mode = modeFromByte(at(report, 2));
    if (!mode) {
        refuse(why, QStringLiteral("%1: Found invalid mode value: %2").arg(QLatin1String(who)).arg(at(report, 2)));
        return std::nullopt;
    }
    const auto leds = statusLedColorFromByte(at(report, 9));
    if (!leds) {
        refuse(why, QStringLiteral("%1: Found invalid status LEDs value: %2").arg(QLatin1String(who)).arg(at(report, 9)));
        return std::nullopt;
    }
    DeviceInfo info;
    info.unitID = at(report, 0);
    info.mode = *mode;
    info.keymapStart = at(report, 3);
    info.layer2Offset = at(report, 4);
    info.eepromSize = at(report, 6);
    info.maxColumns = at(report, 7);
    info.maxRows = at(report, 8);
    info.statusLedState = *leds;
    info.version = at(report, 10);
    info.productId = at(report, 12);
    // A general input report carries one byte per column from byte 2 on: more columns than
    // fit in the report, or more keys than a report can name, are a layout we cannot read.
    if (info.maxColumns > kMaxColumns) {
        refuse(why, QStringLiteral("%1: Found %2 columns (at most %3 fit a report)")
                        .arg(QLatin1String(who))
                        .arg(info.maxColumns)
                        .arg(kMaxColumns));
        return std::nullopt;
    }
    // Both limits are needed: 30 columns of 9 rows pass the column check but make 270 keys. Zero
    // columns or rows pass and later give an empty key list.
    if (info.keyCount() > kMaxKeys) {
        refuse(why, QStringLiteral("%1: Found %2 keys (at most %3)").arg(QLatin1String(who)).arg(info.keyCount()).arg(kMaxKeys));
        return std::nullopt;
    }
    return info;
}

std::optional<GeneralDataResponse> decodeGeneralInput(QByteArrayView report, const DeviceInfo& info, QString* why)
{
    static const char* who = "fromData(_:info:)";
    if (!checkSize(report, who, why))
        return std::nullopt;
    // Byte 1 is the report code and the switch state at once. Limiting it to 2 makes the cast to
    // ProgramSwitch below valid and turns away a descriptor answer, whose code is 0xD6.
    if (at(report, 1) > 2) {
        refuse(why, QStringLiteral("%1: Found invalid program switch value: %2").arg(QLatin1String(who)).arg(at(report, 1)));
        return std::nullopt;
    }
    // A descriptor that did not come through decodeDescriptor is still never read past.
    if (info.maxColumns > kMaxColumns || info.keyCount() > kMaxKeys) {
        refuse(why, QStringLiteral("%1: The descriptor's %2 columns and %3 rows do not fit a report")
                        .arg(QLatin1String(who))
                        .arg(info.maxColumns)
                        .arg(info.maxRows));
        return std::nullopt;
    }
    GeneralDataResponse r;
    r.unitID = at(report, 0);
    r.programSwitch = ProgramSwitch(at(report, 1));
    r.timestamp = at(report, 9);
    // The descriptor travels with the keys because key() needs its row count to find an index.
    r.info = info;
    r.keys.reserve(info.keyCount());
    // Columns on the outside give the column-major order that key() expects. Bit 0 is row 0: with
    // six rows, 0x05 in byte 3 puts rows 0 and 2 of column 1 down, which are keys[6] and keys[8].
    for (int c = 0; c < info.maxColumns; ++c) {
        const quint8 column = at(report, 2 + c);
        // A column byte has eight bits, so rows from 8 on are recorded as up; the list still gets
        // one entry for each key of the descriptor.
        for (int row = 0; row < info.maxRows; ++row)
            r.keys.append(row < 8 && (column >> row) & 1 ? KeyState::KeyDown : KeyState::KeyUp);
    }
    return r;
}

QString byteList(QByteArrayView bytes)
{
    QString out = QStringLiteral("[");
    // Four characters a byte and two for the separator, plus the brackets, so the string does not
    // have to grow while it is built.
    out.reserve(2 + bytes.size() * 6);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i)
            out += QStringLiteral(", ");
        // Through quint8 so that a high byte is not sign-extended. The width of 2 pads with zero:
        // 10 becomes 0x0a.
        out += QStringLiteral("0x%1").arg(quint8(bytes[i]), 2, 16, QLatin1Char('0'));
    }
    out += QLatin1Char(']');
    return out;
}

} // namespace XK24Reports
