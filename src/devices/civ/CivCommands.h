/*
 * Binds command and subcommand bytes to classes whose Field parameters give a name, a codec, a
 * byte offset and a byte length within the data that follows. CIVDevice::frameData turns such an
 * object into a frame by asking it for its command, subcommand, setting number and data in that
 * order, while a CommandClass row holds the decode function for the opposite direction. Plain
 * commands are single macro calls; a class is written out where it needs a flag, a constructor or
 * an empty request. Settings whose number depends on the model go through SettingCommand, which
 * looks that number up for the device at hand.
 */
#pragma once
// Every CI-V command the codec speaks, one class each: requests built by a caller and the
// replies and reports decoded from the radio's frames.
#include "devices/civ/CivCommandFamily.h"

#include <vector>

namespace CIV::Commands {

using Codecs::Boolean;
// Where a command class has the same name as its data type, as with TuningStep or ScopeMode, the
// argument must be written ::CIV::TuningStep: inside this namespace the bare name means the
// command class.
template <class E>
using Enum = Codecs::Enumeration<E>;
using FrequencyC = Codecs::Record<::CIV::Frequency>;

// Frequency, mode, VFO and split (00, 01, 03 to 07, 0F)

class TransceiveFrequencyData final : public FieldCommand<TransceiveFrequencyData, Field<"frequency", FrequencyC, 0, 5>> {
public:
    static constexpr const char* NAME = "TransceiveFrequencyData";
    static constexpr quint8 COMMAND = 0x00;
    // With no subcommand the five frequency bytes follow the command byte directly, so field
    // offset 0 is the byte after 0x00.
    static constexpr std::optional<quint8> SUBCOMMAND = std::nullopt;
    static constexpr CommandFunction FUNCTION = CommandFunction::transceive;
    // Such a frame can arrive with no request waiting for it, so it must not be taken for the
    // answer to one.
    static constexpr bool UNSOLICITED = true;
    using FieldCommand::FieldCommand;
};

// The data is mode, then filter, both as BCD bytes: 03 02 is CW with Filter2, and 12 01 is PSK
// (raw value 12) with Filter1.
class TransceiveMode final
    : public FieldCommand<TransceiveMode, Field<"mode", Enum<Mode>, 0, 1>, Field<"filter", Enum<Filter>, 1, 1, true>> {
public:
    static constexpr const char* NAME = "TransceiveMode";
    static constexpr quint8 COMMAND = 0x01;
    static constexpr std::optional<quint8> SUBCOMMAND = std::nullopt;
    static constexpr CommandFunction FUNCTION = CommandFunction::transceive;
    static constexpr bool UNSOLICITED = true;
    using FieldCommand::FieldCommand;
};

// Asks for the value that TransceiveFrequencyData reports unasked. The five-byte layout is the
// same, so a change to one field list belongs in both, and in SetOpFrequency.
class ReadOpFrequency final : public FieldCommand<ReadOpFrequency, Field<"frequency", FrequencyC, 0, 5>> {
public:
    static constexpr const char* NAME = "ReadOpFrequency";
    static constexpr quint8 COMMAND = 0x03;
    static constexpr std::optional<quint8> SUBCOMMAND = std::nullopt;
    static constexpr CommandFunction FUNCTION = CommandFunction::read;
    // QL_CIV_COMMAND has no argument for this flag, so a read that needs it has to be written out
    // as a class.
    static constexpr bool BLANKMEM = true;
    using FieldCommand::FieldCommand;
};

// Same two bytes as TransceiveMode, but the filter field lacks the extra true passed there and in
// SetOpMode, so the field lists are not interchangeable.
class ReadOpMode final : public FieldCommand<ReadOpMode, Field<"mode", Enum<Mode>, 0, 1>, Field<"filter", Enum<Filter>, 1, 1>> {
public:
    static constexpr const char* NAME = "ReadOpMode";
    static constexpr quint8 COMMAND = 0x04;
    static constexpr std::optional<quint8> SUBCOMMAND = std::nullopt;
    static constexpr CommandFunction FUNCTION = CommandFunction::read;
    static constexpr bool BLANKMEM = true;
    using FieldCommand::FieldCommand;
};

// The arguments are class, command, subcommand, function and fields. std::nullopt and 0x00 are
// different: SelectVFOMode ends after 07, while SelectVFOA sends 07 00. Under 0x0f the state byte
// plays two parts: ReadSplitDupDD has no subcommand and finds the state in its data, whereas the
// setters send the same number as their subcommand. So a radio put in simplex with 0f 10 is read
// back as data byte 0x10.
QL_CIV_COMMAND(SetOpFrequency, 0x05, std::nullopt, set, Field<"frequency", FrequencyC, 0, 5>)
QL_CIV_COMMAND(SetOpMode, 0x06, std::nullopt, set, Field<"mode", Enum<Mode>, 0, 1>, Field<"filter", Enum<Filter>, 1, 1, true>)
QL_CIV_COMMAND(SelectVFOMode, 0x07, std::nullopt, other)
QL_CIV_COMMAND(SelectVFOA, 0x07, 0x00, other)
QL_CIV_COMMAND(SelectVFOB, 0x07, 0x01, other)
QL_CIV_COMMAND(Dualwatch, 0x07, 0x0c, setread, Field<"enable", Boolean, 0, 1>)
QL_CIV_COMMAND(EqualizeVFOAAndVFOB, 0x07, 0xa0, other)
QL_CIV_COMMAND(ExchangeMainAndSubBands, 0x07, 0xb0, other)
QL_CIV_COMMAND(EqualizeMainAndSubBands, 0x07, 0xb1, other)
QL_CIV_COMMAND(TurnOffDualwatch, 0x07, 0xc0, other)
QL_CIV_COMMAND(TurnOnDualwatch, 0x07, 0xc1, other)
QL_CIV_COMMAND(SelectMainBand, 0x07, 0xd0, other)
QL_CIV_COMMAND(SelectSubBand, 0x07, 0xd1, other)
QL_CIV_COMMAND(MainSubBand, 0x07, 0xd2, setread, Field<"receiver", Enum<Receiver>, 0, 1>)
QL_CIV_COMMAND(ReadSplitDupDD, 0x0f, std::nullopt, read, Field<"value", Enum<SplitDupDD>, 0, 1>)
QL_CIV_COMMAND(SetSplitOff, 0x0f, 0x00, set)
QL_CIV_COMMAND(SetSplitOn, 0x0f, 0x01, set)
QL_CIV_COMMAND(SetSimplex, 0x0f, 0x10, set)
QL_CIV_COMMAND(SetDupMinus, 0x0f, 0x11, set)
QL_CIV_COMMAND(SetDupPlus, 0x0f, 0x12, set)
QL_CIV_COMMAND(SetDDRPS, 0x0f, 0x13, set)

// Band edges, memory, offset, scan and tuning step (02, 08 to 0E, 10)

// Byte 0 of the reply is not used; the separator byte (normally a hyphen) is kept as sent.
class ReadBandEdges final : public FieldCommand<ReadBandEdges, Field<"loweredge", FrequencyC, 1, 5>,
                                                Field<"separator", Codecs::RawByte, 6, 1>, Field<"upperedge", FrequencyC, 7, 5>> {
public:
    static constexpr const char* NAME = "ReadBandEdges";
    static constexpr quint8 COMMAND = 0x02;
    static constexpr std::optional<quint8> SUBCOMMAND = std::nullopt;
    static constexpr CommandFunction FUNCTION = CommandFunction::read;
    using FieldCommand::FieldCommand;
    // A default-built object starts with a hyphen (0x2d) at offset 6, between the lower edge in
    // bytes 1 to 5 and the upper edge in bytes 7 to 11. The inherited constructors do not run this
    // body.
    ReadBandEdges() { setValue<"separator">(quint8(0x2d)); }
};

// SelectMemoryMode and SelectMemoryChannel both use 0x08 without a subcommand; on the wire just
// the two channel bytes tell them apart. The write, copy and clear commands have no field for a
// channel, so their frames do not say which memory is meant and the selection has to be made
// beforehand.
QL_CIV_COMMAND(SelectMemoryMode, 0x08, std::nullopt, set)
QL_CIV_COMMAND(SelectMemoryChannel, 0x08, std::nullopt, setdata, Field<"channel", Codecs::ChannelNumber, 0, 2>)
QL_CIV_COMMAND(MemoryWrite, 0x09, std::nullopt, set)
QL_CIV_COMMAND(MemoryCopyToVfo, 0x0a, std::nullopt, set)
QL_CIV_COMMAND(MemoryClear, 0x0b, std::nullopt, set)

class ReadFrequencyOffset final
    : public FieldCommand<ReadFrequencyOffset, Field<"offset", Codecs::Record<::CIV::FrequencyOffset>, 0, 3>> {
public:
    static constexpr const char* NAME = "ReadFrequencyOffset";
    // Reads with 0x0c what SetFrequencyOffset writes with 0x0d. The three-byte offset field
    // appears in both and has to stay the same.
    static constexpr quint8 COMMAND = 0x0c;
    static constexpr std::optional<quint8> SUBCOMMAND = std::nullopt;
    static constexpr CommandFunction FUNCTION = CommandFunction::read;
    static constexpr bool BLANKMEM = true;
    using FieldCommand::FieldCommand;
};

// For the scan commands under 0x0e the subcommand carries the choice, so the span variants 0xa1 to
// 0xa7 need no data. SetSelectChannel and SetChannelAsSelect take a one-byte channel, unlike the
// two bytes of SelectMemoryChannel. TuningStep sends the number of the step and not a frequency:
// 25 kHz is the byte 08.
QL_CIV_COMMAND(SetFrequencyOffset, 0x0d, std::nullopt, setdata, Field<"offset", Codecs::Record<::CIV::FrequencyOffset>, 0, 3>)
QL_CIV_COMMAND(ScanCancel, 0x0e, 0x00, other)
QL_CIV_COMMAND(StartProgrammedMemScan, 0x0e, 0x01, other)
QL_CIV_COMMAND(StartProgrammedScan, 0x0e, 0x02, other)
QL_CIV_COMMAND(StartDeltaFScan, 0x0e, 0x03, other)
QL_CIV_COMMAND(StartFineProgrammedScan, 0x0e, 0x12, other)
QL_CIV_COMMAND(StartFineDeltaFScan, 0x0e, 0x13, other)
QL_CIV_COMMAND(StartMemScan, 0x0e, 0x22, other)
QL_CIV_COMMAND(StartSelectMemScan, 0x0e, 0x23, other)
QL_CIV_COMMAND(StartDeltaFScanSpan5, 0x0e, 0xa1, set)
QL_CIV_COMMAND(StartDeltaFScanSpan10, 0x0e, 0xa2, set)
QL_CIV_COMMAND(StartDeltaFScanSpan20, 0x0e, 0xa3, set)
QL_CIV_COMMAND(StartDeltaFScanSpan50, 0x0e, 0xa4, set)
QL_CIV_COMMAND(StartDeltaFScanSpan100, 0x0e, 0xa5, set)
QL_CIV_COMMAND(StartDeltaFScanSpan500, 0x0e, 0xa6, set)
QL_CIV_COMMAND(StartDeltaFScanSpan1000, 0x0e, 0xa7, set)
QL_CIV_COMMAND(ClearSelectChannel, 0x0e, 0xb0, set)
QL_CIV_COMMAND(SetSelectChannel, 0x0e, 0xb1, set, Field<"channel", Codecs::ChannelNumber, 0, 1>)
QL_CIV_COMMAND(SetChannelAsSelect, 0x0e, 0xb2, set, Field<"channel", Codecs::ChannelNumber, 0, 1>)
QL_CIV_COMMAND(SetScanResumeOff, 0x0e, 0xd0, set)
QL_CIV_COMMAND(SetScanResumeOn, 0x0e, 0xd3, set)
QL_CIV_COMMAND(TuningStep, 0x10, std::nullopt, setread, Field<"step", Enum<::CIV::TuningStep>, 0, 1>)

// Pitch, identity, band stack, filter, status, RIT/XIT and voice (14 to 28)

QL_CIV_COMMAND(CWPitch, 0x14, 0x09, setread, Field<"pitch", Codecs::CwPitch, 0, 2>)
QL_CIV_COMMAND(NoiseReduction, 0x16, 0x40, setread, Field<"enable", Boolean, 0, 1>)

// The reply carries the radio's address as it is (94 is 148, not BCD); the request no data.
class TransceiverID final : public FieldCommand<TransceiverID, Field<"deviceID", Codecs::RawByte, 0, 1>> {
public:
    static constexpr const char* NAME = "TransceiverID";
    static constexpr quint8 COMMAND = 0x19;
    static constexpr std::optional<quint8> SUBCOMMAND = 0x00;
    static constexpr CommandFunction FUNCTION = CommandFunction::read;
    using FieldCommand::FieldCommand;
    // An empty array is still a successful Encoded, so frameData completes the frame: fe fe 94 e0
    // 19 00 fd for device 0x94 and host 0xe0. Returning an Error here would stop the request.
    Encoded commandData(const CIVDevice&) const override { return QByteArray(); }
};

// Band and register say which stored entry is meant, so its contents start at offset 2 and run to
// the end of the data. The three 0x1c commands here differ by subcommand, and each single class
// serves both for reading and for setting.
QL_CIV_COMMAND(BandStackRegister, 0x1a, 0x01, setread, Field<"band", Codecs::BandCode, 0, 1>,
               Field<"register", Enum<::CIV::BandStackRegister>, 1, 1>, Field<"info", Codecs::BandStackContents, 2, -1, true>)
QL_CIV_COMMAND(IFWidth, 0x1a, 0x03, setread, Field<"width", Codecs::Record<::CIV::IFWidth>, 0, 1>)
QL_CIV_COMMAND(TransceiverStatus, 0x1c, 0x00, setread, Field<"status", Enum<::CIV::TransceiverStatus>, 0, 1>)
QL_CIV_COMMAND(AntennaTunerStatus, 0x1c, 0x01, setread, Field<"status", Enum<AntennaStatus>, 0, 1>)
QL_CIV_COMMAND(TransmitFrequencyMonitor, 0x1c, 0x02, setread, Field<"enable", Boolean, 0, 1>)

class TransmitFrequency final : public FieldCommand<TransmitFrequency, Field<"frequency", FrequencyC, 0, 5>> {
public:
    static constexpr const char* NAME = "TransmitFrequency";
    static constexpr quint8 COMMAND = 0x1c;
    static constexpr std::optional<quint8> SUBCOMMAND = 0x03;
    static constexpr CommandFunction FUNCTION = CommandFunction::read;
    using FieldCommand::FieldCommand;
    // The frequency field is filled from the reply alone; a request ends after 1c 03 even if the
    // object already holds a value.
    Encoded commandData(const CIVDevice&) const override { return QByteArray(); }
};

// RIT and XIT have separate switches, 0x01 and 0x02, but share the one three-byte offset, so
// changing it affects both. Voice_TX can just be set: 28 00 03 plays T3 and 28 00 00 stops.
QL_CIV_COMMAND(RitXitOffset, 0x21, 0x00, setread, Field<"offset", Codecs::Record<::CIV::RitXitOffset>, 0, 3>)
QL_CIV_COMMAND(RitEnable, 0x21, 0x01, setread, Field<"enable", Boolean, 0, 1>)
QL_CIV_COMMAND(XitEnable, 0x21, 0x02, setread, Field<"enable", Boolean, 0, 1>)
QL_CIV_COMMAND(Voice_TX, 0x28, 0x00, set, Field<"op", Enum<VoiceTxOperation>, 0, 1>)

// Settings with model-specific setting numbers (1A 05, 20, 22, 24). A rig whose model has no
// number for the setting gets no frame at all: without the number the radio would read the
// data as a setting number.

std::optional<QByteArray> settingNumber(std::string_view settingClass, Model model);

// Derived is the setting's own class, passed in so that this base can read its NAME. The setting
// number is not part of the data: frameData writes it between subcommand and value, so field
// offset 0 is the byte after the number. The length of -1 leaves the size to the codec.
template <class Derived, class Codec>
class SettingCommand : public FieldCommand<Derived, Field<"value", Codec, 0, -1>> {
public:
    // Inherited by the settings, which is why QL_CIV_SETTING has no argument for the function.
    static constexpr CommandFunction FUNCTION = CommandFunction::setread;
    using FieldCommand<Derived, Field<"value", Codec, 0, -1>>::FieldCommand;
    std::optional<QByteArray> subcommandCode(const CIVDevice& device) const override
    {
        // The key is the class's NAME, so renaming a setting class also changes what is looked up.
        return settingNumber(Derived::NAME, device.model());
    }
    Encoded commandData(const CIVDevice& device) const override
    {
        // The refusal has to come from here, because frameData merely skips a missing setting
        // number and goes on to the data. This error makes it log the command and return nothing.
        if (!subcommandCode(device))
            return Error::noInfoForDevice;
        // The qualified name calls the base version; an unqualified call would come back to this
        // override without end.
        return FieldCommand<Derived, Field<"value", Codec, 0, -1>>::commandData(device);
    }
};

// The spelling of Name becomes NAME and with it the lookup key. Codec is a single macro argument,
// so a codec type with a comma between its angle brackets needs an alias first.
#define QL_CIV_SETTING(Name, Cmd, Sub, Codec)                                                      \
    class Name final : public SettingCommand<Name, Codec> {                                        \
    public:                                                                                        \
        static constexpr const char* NAME = #Name;                                                 \
        static constexpr quint8 COMMAND = Cmd;                                                     \
        static constexpr std::optional<quint8> SUBCOMMAND = Sub;                                   \
        using SettingCommand::SettingCommand;                                                      \
    };

// Many of these share their command bytes: the first seven all start with 1a 05, and the two 0x24
// settings even have the same subcommand and codec. The setting number alone separates them, so
// telling them apart takes the model as well as the bytes.
QL_CIV_SETTING(Setting_ToneControl_RXFilters_SSB, 0x1a, 0x05, Codecs::Record<HpfLpf>)
QL_CIV_SETTING(Setting_ToneControl_RXFilters_DV, 0x1a, 0x05, Codecs::Record<HpfLpf>)
QL_CIV_SETTING(Setting_ToneControl_RXFilters_CW, 0x1a, 0x05, Codecs::Record<HpfLpf>)
QL_CIV_SETTING(Setting_Function_BeepLevel, 0x1a, 0x05, Codecs::UInt16Level)
QL_CIV_SETTING(Setting_Voice_TXLevel, 0x1a, 0x05, Codecs::UInt8LastTwoDigits)
QL_CIV_SETTING(Setting_Voice_AutoMonitor, 0x1a, 0x05, Boolean)
QL_CIV_SETTING(Setting_Voice_RepeatInterval, 0x1a, 0x05, Codecs::UInt8LastTwoDigits)
QL_CIV_SETTING(Setting_AutoDVRXCallsignsOutput, 0x20, 0x00, Boolean)
QL_CIV_SETTING(Setting_AutoDVRXMessageOutput, 0x20, 0x01, Boolean)
QL_CIV_SETTING(Setting_AutoDVRXDataOutput, 0x22, 0x01, Boolean)
QL_CIV_SETTING(Setting_TXOutputPowerSetting, 0x24, 0x00, Boolean)
QL_CIV_SETTING(Setting_TXOutputPowerForTranceive, 0x24, 0x00, Boolean)
#undef QL_CIV_SETTING

// Scope (27)

class ScopeData final : public FieldCommand<ScopeData, Field<"value", Codecs::ScopePacket, 0, -1>> {
public:
    static constexpr const char* NAME = "ScopeData";
    static constexpr quint8 COMMAND = 0x27;
    static constexpr std::optional<quint8> SUBCOMMAND = 0x00;
    static constexpr CommandFunction FUNCTION = CommandFunction::read;
    // The class is a read and a report at once: 27 00 can be requested, yet the same frames may
    // also come unasked.
    static constexpr bool UNSOLICITED = true;
    using FieldCommand::FieldCommand;
    Encoded commandData(const CIVDevice&) const override { return QByteArray(); }
};

// Where a receiver field exists it takes offset 0 and pushes the setting to offset 1; commands
// without one, such as ScopeShowDuringTx, have their value at offset 0. ScopeFixedEdgeFreqs is
// addressed by range and edge instead, with its two frequencies at offsets 2 and 7, making 12
// bytes of data.
QL_CIV_COMMAND(ScopeOnOffStatus, 0x27, 0x10, setread, Field<"enable", Boolean, 0, 1>)
QL_CIV_COMMAND(ScopeDataOutput, 0x27, 0x11, setread, Field<"enable", Boolean, 0, 1>)
QL_CIV_COMMAND(ScopeMainSub, 0x27, 0x12, setread, Field<"receiver", Enum<Receiver>, 0, 1>)
QL_CIV_COMMAND(ScopeDualMode, 0x27, 0x13, setread, Field<"receiver", Enum<Receiver>, 0, 1>,
               Field<"mode", Enum<::CIV::ScopeDualMode>, 1, 1>)
QL_CIV_COMMAND(ScopeMode, 0x27, 0x14, setread, Field<"receiver", Enum<Receiver>, 0, 1>, Field<"mode", Enum<::CIV::ScopeMode>, 1, 1>)
QL_CIV_COMMAND(ScopeSpan, 0x27, 0x15, setread, Field<"receiver", Enum<Receiver>, 0, 1>, Field<"span", Enum<::CIV::ScopeSpan>, 1, 5>)
QL_CIV_COMMAND(ScopeEdge, 0x27, 0x16, setread, Field<"receiver", Enum<Receiver>, 0, 1>, Field<"mode", Enum<::CIV::ScopeEdge>, 1, 1>)
QL_CIV_COMMAND(ScopeRefLevel, 0x27, 0x19, setread, Field<"receiver", Enum<Receiver>, 0, 1>,
               Field<"level", Codecs::Record<RefLevel>, 1, 3>)
QL_CIV_COMMAND(ScopeHold, 0x27, 0x1a, setread, Field<"receiver", Enum<Receiver>, 0, 1>, Field<"speed", Enum<ScopeSpeed_T>, 1, 1>)
QL_CIV_COMMAND(ScopeShowDuringTx, 0x27, 0x1b, setread, Field<"enable", Boolean, 0, 1>)
QL_CIV_COMMAND(ScopeCenterDisplay, 0x27, 0x1c, setread, Field<"display", Enum<::CIV::ScopeCenterDisplay>, 0, 1>)
QL_CIV_COMMAND(ScopeVideoBandwidth, 0x27, 0x1d, setread, Field<"receiver", Enum<Receiver>, 0, 1>,
               Field<"vbw", Enum<VideoBandwidth>, 1, 1>)
QL_CIV_COMMAND(ScopeFixedEdgeFreqs, 0x27, 0x1e, setread, Field<"range", Codecs::RangeCode, 0, 1>,
               Field<"edge", Enum<::CIV::ScopeEdge>, 1, 1>, Field<"loweredge", FrequencyC, 2, 5>, Field<"upperedge", FrequencyC, 7, 5>)
QL_CIV_COMMAND(ScopeMarkerPosition, 0x27, 0x20, setread, Field<"position", Enum<ScopeMarkPosition>, 0, 1>)

// Every class above, for the command table and for tools that walk all of them.
struct CommandClass {
    const char* name;
    quint8 command;
    // Nothing is distinct from 0x00 here too; 0x07 has classes of both kinds, so compare the
    // optional and not a defaulted number.
    std::optional<quint8> subcommand;
    CommandFunction function;
    bool unsolicited;
    // The class's decoder: the object of a received frame, or nothing.
    CommandPtr (*decode)(const RawPacket& packet, const CIVDevice& device);
    // A request in its read form (nothing for a class whose only form sets a value).
    CommandPtr (*make)();
};
const std::vector<CommandClass>& commandClasses();
// A pointer leaves room for a name that matches no class, so test it before use.
const CommandClass* commandClass(std::string_view name);

} // namespace CIV::Commands
