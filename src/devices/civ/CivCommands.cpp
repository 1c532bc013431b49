/*
 * Turns the command class types into records that can be searched at run time, and holds the
 * setting numbers that differ by model. entry() gathers a type's constants and two function
 * pointers into one CommandClass, commandClasses() keeps these records in a constant list, and
 * commandClass() searches it by name. settingNumber() works from its own table. CommandMap joins
 * the two: it looks up a class by name and tags its setting rows with the model's number.
 */
#include "devices/civ/CivCommands.h"

#include <array>

namespace CIV::Commands {

namespace {

// One setting number for one model. The array always has two bytes, and length says how many of
// them count: {0x01, 0x00} with length 1 is the single byte 01, not 01 00.
struct SettingRow {
    std::string_view settingClass;
    Model model;
    std::array<quint8, 2> number; // the setting number's bytes
    // 1 or 2 for the rows that name a model; the closing row with Model::none has 0.
    int length;
};

// The setting numbers of the models that have them; every other model has none.
const std::array<SettingRow, 28> kSettingNumbers{{
    {"Setting_ToneControl_RXFilters_SSB", Model::IC_7610, {0x00, 0x01}, 2},
    {"Setting_ToneControl_RXFilters_SSB", Model::IC_9700, {0x00, 0x01}, 2},
    {"Setting_ToneControl_RXFilters_DV", Model::IC_9700, {0x00, 0x10}, 2},
    {"Setting_ToneControl_RXFilters_CW", Model::IC_7610, {0x00, 0x10}, 2},
    {"Setting_ToneControl_RXFilters_CW", Model::IC_9700, {0x00, 0x13}, 2},
    {"Setting_Function_BeepLevel", Model::IC_7610, {0x00, 0x20}, 2},
    {"Setting_Function_BeepLevel", Model::IC_9700, {0x00, 0x27}, 2},
    {"Setting_Voice_TXLevel", Model::IC_705, {0x02, 0x43}, 2},
    {"Setting_Voice_TXLevel", Model::IC_7300, {0x01, 0x95}, 2},
    {"Setting_Voice_TXLevel", Model::IC_7610, {0x02, 0x63}, 2},
    {"Setting_Voice_TXLevel", Model::IC_7850, {0x03, 0x19}, 2},
    {"Setting_Voice_TXLevel", Model::IC_9700, {0x02, 0x15}, 2},
    {"Setting_Voice_AutoMonitor", Model::IC_705, {0x02, 0x44}, 2},
    {"Setting_Voice_AutoMonitor", Model::IC_7300, {0x01, 0x80}, 2},
    {"Setting_Voice_AutoMonitor", Model::IC_7610, {0x02, 0x64}, 2},
    {"Setting_Voice_AutoMonitor", Model::IC_7850, {0x02, 0x35}, 2},
    {"Setting_Voice_AutoMonitor", Model::IC_9700, {0x02, 0x16}, 2},
    {"Setting_Voice_RepeatInterval", Model::IC_705, {0x02, 0x45}, 2},
    {"Setting_Voice_RepeatInterval", Model::IC_7300, {0x01, 0x81}, 2},
    {"Setting_Voice_RepeatInterval", Model::IC_7610, {0x02, 0x65}, 2},
    {"Setting_Voice_RepeatInterval", Model::IC_7850, {0x02, 0x36}, 2},
    {"Setting_Voice_RepeatInterval", Model::IC_9700, {0x02, 0x17}, 2},
    {"Setting_AutoDVRXCallsignsOutput", Model::IC_9700, {0x00, 0x00}, 1},
    {"Setting_AutoDVRXMessageOutput", Model::IC_9700, {0x00, 0x00}, 1},
    {"Setting_AutoDVRXDataOutput", Model::IC_9700, {0x00, 0x00}, 1},
    {"Setting_TXOutputPowerSetting", Model::IC_9700, {0x00, 0x00}, 1},
    {"Setting_TXOutputPowerForTranceive", Model::IC_9700, {0x01, 0x00}, 1},
    {"", Model::none, {0x00, 0x00}, 0},
}};

// Gives each class's static decode the same plain function signature, so that one pointer type in
// CommandClass fits them all.
template <class T>
CommandPtr decodeAs(const RawPacket& packet, const CIVDevice& device)
{
    return T::decode(packet, device);
}

// Creates a default-constructed T, or returns null for a class that cannot be built without
// arguments, so callers have to check the result. The test must be if constexpr: with an ordinary
// if, make_shared<T>() would still be compiled for such a class and fail.
template <class T>
CommandPtr makeReadForm()
{
    if constexpr (std::is_default_constructible_v<T>)
        return std::make_shared<T>();
    else
        return nullptr;
}

// Fills the record by position, so the order here must follow the fields of CommandClass. A class
// that lacks one of these static members fails to compile when it is listed.
template <class T>
CommandClass entry()
{
    return {T::NAME, T::COMMAND, T::SUBCOMMAND, T::FUNCTION, T::UNSOLICITED, &decodeAs<T>, &makeReadForm<T>};
}

} // namespace

// Searches for the row that fits both class and model, and returns nothing if there is none.
// Setting_Voice_TXLevel gives 01 95 for IC_7300 and 02 43 for IC_705, while
// Setting_Function_BeepLevel gives nothing for IC_705.
std::optional<QByteArray> settingNumber(std::string_view settingClass, Model model)
{
    // The test against Model::none keeps the closing row from ever being returned as a number.
    for (const SettingRow& row : kSettingNumbers)
        if (row.model == model && row.settingClass == settingClass && model != Model::none)
            return QByteArray(reinterpret_cast<const char*>(row.number.data()), row.length);
    return std::nullopt;
}

// Lists the classes that commandClass() can find. A class named in CommandMap's rows has to be
// here, apart from the two replies, which have records of their own. Order has no effect on the
// lookup as long as names are unique.
const std::vector<CommandClass>& commandClasses()
{
    // Built once on first use and constant after that, which is why CommandMap can store pointers
    // to its elements.
    static const std::vector<CommandClass> classes{
        entry<TransceiveFrequencyData>(), entry<TransceiveMode>(), entry<ReadOpFrequency>(), entry<ReadOpMode>(),
        entry<SetOpFrequency>(), entry<SetOpMode>(), entry<SelectVFOMode>(), entry<SelectVFOA>(), entry<SelectVFOB>(),
        entry<Dualwatch>(), entry<EqualizeVFOAAndVFOB>(), entry<ExchangeMainAndSubBands>(), entry<EqualizeMainAndSubBands>(),
        entry<TurnOffDualwatch>(), entry<TurnOnDualwatch>(), entry<SelectMainBand>(), entry<SelectSubBand>(),
        entry<MainSubBand>(), entry<ReadSplitDupDD>(), entry<SetSplitOff>(), entry<SetSplitOn>(), entry<SetSimplex>(),
        entry<SetDupMinus>(), entry<SetDupPlus>(), entry<SetDDRPS>(),
        entry<ReadBandEdges>(), entry<SelectMemoryMode>(), entry<SelectMemoryChannel>(), entry<MemoryWrite>(),
        entry<MemoryCopyToVfo>(), entry<MemoryClear>(), entry<ReadFrequencyOffset>(), entry<SetFrequencyOffset>(),
        entry<ScanCancel>(), entry<StartProgrammedMemScan>(), entry<StartProgrammedScan>(), entry<StartDeltaFScan>(),
        entry<StartFineProgrammedScan>(), entry<StartFineDeltaFScan>(), entry<StartMemScan>(), entry<StartSelectMemScan>(),
        entry<StartDeltaFScanSpan5>(), entry<StartDeltaFScanSpan10>(), entry<StartDeltaFScanSpan20>(),
        entry<StartDeltaFScanSpan50>(), entry<StartDeltaFScanSpan100>(), entry<StartDeltaFScanSpan500>(),
        entry<StartDeltaFScanSpan1000>(), entry<ClearSelectChannel>(), entry<SetSelectChannel>(), entry<SetChannelAsSelect>(),
        entry<SetScanResumeOff>(), entry<SetScanResumeOn>(), entry<TuningStep>(),
        entry<CWPitch>(), entry<NoiseReduction>(), entry<TransceiverID>(), entry<BandStackRegister>(), entry<IFWidth>(),
        entry<TransceiverStatus>(), entry<AntennaTunerStatus>(), entry<TransmitFrequencyMonitor>(), entry<TransmitFrequency>(),
        entry<RitXitOffset>(), entry<RitEnable>(), entry<XitEnable>(), entry<Voice_TX>(),
        entry<Setting_ToneControl_RXFilters_SSB>(), entry<Setting_ToneControl_RXFilters_DV>(),
        entry<Setting_ToneControl_RXFilters_CW>(), entry<Setting_Function_BeepLevel>(), entry<Setting_Voice_TXLevel>(),
        entry<Setting_Voice_AutoMonitor>(), entry<Setting_Voice_RepeatInterval>(), entry<Setting_AutoDVRXCallsignsOutput>(),
        entry<Setting_AutoDVRXMessageOutput>(), entry<Setting_AutoDVRXDataOutput>(), entry<Setting_TXOutputPowerSetting>(),
        entry<Setting_TXOutputPowerForTranceive>(),
        entry<ScopeData>(), entry<ScopeOnOffStatus>(), entry<ScopeDataOutput>(), entry<ScopeMainSub>(), entry<ScopeDualMode>(),
        entry<ScopeMode>(), entry<ScopeSpan>(), entry<ScopeEdge>(), entry<ScopeRefLevel>(), entry<ScopeHold>(),
        entry<ScopeShowDuringTx>(), entry<ScopeCenterDisplay>(), entry<ScopeVideoBandwidth>(), entry<ScopeFixedEdgeFreqs>(),
        entry<ScopeMarkerPosition>(),
    };
    return classes;
}

// Compares names by their text and returns the first hit.
const CommandClass* commandClass(std::string_view name)
{
    // The loop has to bind by reference, since the address returned must be that of the element in
    // the static list and not of a local copy.
    for (const CommandClass& c : commandClasses())
        if (name == c.name)
            return &c;
    // Also the result for "OKResponse" and "ErrorResponse", which is why classNamed() tests for
    // those two first.
    return nullptr;
}

} // namespace CIV::Commands
