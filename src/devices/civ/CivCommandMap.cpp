/*
 * Builds one lookup table for all the ICOM models and uses it to turn received frames into command
 * objects. buildAll() crosses every model address with the shared base rows, adds the settings
 * that have a number for that model, and also files the receivable rows under address and command.
 * built() holds the shared result, which is constant once made, so readers need no lock.
 * decodePacket() answers OK and NG frames itself; for others it takes the candidate rows, works
 * out how many subcommand bytes they use, and decodes only when exactly one row fits.
 */
#include "devices/civ/CivCommandMap.h"

#include "platform/Logging.h"
#include "devices/civ/CivModelRows.h"

#include <QHash>
#include <QLoggingCategory>

#include <atomic>
#include <utility>

namespace CIV {

namespace {

using Commands::CommandClass;

CommandPtr decodeOk(const RawPacket&, const CIVDevice&)
{
    return std::make_shared<Commands::OKResponse>();
}
CommandPtr decodeError(const RawPacket&, const CIVDevice&)
{
    return std::make_shared<Commands::ErrorResponse>();
}
// Fills the last slot of the two reply classes. A reply has no read form, and a function returning
// null lets that slot be called like any other class's.
CommandPtr makeNothing()
{
    return nullptr;
}

// The rows every model carries, by class name (84, the replies included).
struct BaseRow {
    // Must match a name in Commands::commandClasses() or one of the two replies, because
    // buildAll() takes the command byte from the class found under it.
    const char* className;
    std::optional<quint8> subcmd;
    CommandFunction function;
};

const std::vector<BaseRow>& baseRows()
{
    using F = CommandFunction;
    // Subcommands may repeat here: SetSplitOff and Voice_TX are both 0x00 with function set. The
    // command byte taken from each class has to keep such rows apart, since buildAll() ends the
    // program on two equal keys.
    static const std::vector<BaseRow> rows{
        {"TransceiveFrequencyData", std::nullopt, F::transceive},
        {"TransceiveMode", std::nullopt, F::transceive},
        {"ReadBandEdges", std::nullopt, F::read},
        {"ReadOpFrequency", std::nullopt, F::read},
        {"ReadOpMode", std::nullopt, F::read},
        {"SetOpFrequency", std::nullopt, F::set},
        {"SetOpMode", std::nullopt, F::set},
        {"SelectVFOMode", std::nullopt, F::other},
        {"SelectVFOA", 0x00, F::other},
        {"SelectVFOB", 0x01, F::other},
        {"Dualwatch", 0x0c, F::setread},
        {"EqualizeVFOAAndVFOB", 0xa0, F::other},
        {"ExchangeMainAndSubBands", 0xb0, F::other},
        {"EqualizeMainAndSubBands", 0xb1, F::other},
        {"TurnOffDualwatch", 0xc0, F::other},
        {"TurnOnDualwatch", 0xc1, F::other},
        {"SelectMainBand", 0xd0, F::other},
        {"SelectSubBand", 0xd1, F::other},
        {"MainSubBand", 0xd2, F::setread},
        {"SelectMemoryMode", std::nullopt, F::set},
        {"SelectMemoryChannel", std::nullopt, F::setdata},
        {"MemoryWrite", std::nullopt, F::set},
        {"MemoryCopyToVfo", std::nullopt, F::set},
        {"MemoryClear", std::nullopt, F::set},
        {"ReadFrequencyOffset", std::nullopt, F::read},
        {"SetFrequencyOffset", std::nullopt, F::setdata},
        {"ScanCancel", 0x00, F::other},
        {"StartProgrammedMemScan", 0x01, F::other},
        {"StartProgrammedScan", 0x02, F::other},
        {"StartDeltaFScan", 0x03, F::other},
        {"StartFineProgrammedScan", 0x12, F::other},
        {"StartFineDeltaFScan", 0x13, F::other},
        {"StartMemScan", 0x22, F::other},
        {"StartSelectMemScan", 0x23, F::other},
        {"StartDeltaFScanSpan5", 0xa1, F::set},
        {"StartDeltaFScanSpan10", 0xa2, F::set},
        {"StartDeltaFScanSpan20", 0xa3, F::set},
        {"StartDeltaFScanSpan50", 0xa4, F::set},
        {"StartDeltaFScanSpan100", 0xa5, F::set},
        {"StartDeltaFScanSpan500", 0xa6, F::set},
        {"StartDeltaFScanSpan1000", 0xa7, F::set},
        {"ClearSelectChannel", 0xb0, F::set},
        {"SetSelectChannel", 0xb1, F::set},
        {"SetChannelAsSelect", 0xb2, F::set},
        {"SetScanResumeOff", 0xd0, F::set},
        {"SetScanResumeOn", 0xd3, F::set},
        {"ReadSplitDupDD", std::nullopt, F::read},
        {"SetSplitOff", 0x00, F::set},
        {"SetSplitOn", 0x01, F::set},
        {"SetSimplex", 0x10, F::set},
        {"SetDupMinus", 0x11, F::set},
        {"SetDupPlus", 0x12, F::set},
        {"SetDDRPS", 0x13, F::set},
        {"TuningStep", std::nullopt, F::setread},
        {"CWPitch", 0x09, F::setread},
        {"NoiseReduction", 0x40, F::setread},
        {"TransceiverID", 0x00, F::read},
        {"BandStackRegister", 0x01, F::setread},
        {"IFWidth", 0x03, F::setread},
        {"TransceiverStatus", 0x00, F::setread},
        {"AntennaTunerStatus", 0x01, F::setread},
        {"TransmitFrequencyMonitor", 0x02, F::setread},
        {"TransmitFrequency", 0x03, F::read},
        {"RitXitOffset", 0x00, F::setread},
        {"RitEnable", 0x01, F::setread},
        {"XitEnable", 0x02, F::setread},
        {"ScopeData", 0x00, F::read},
        {"ScopeOnOffStatus", 0x10, F::setread},
        {"ScopeDataOutput", 0x11, F::setread},
        {"ScopeMainSub", 0x12, F::setread},
        {"ScopeDualMode", 0x13, F::setread},
        {"ScopeMode", 0x14, F::setread},
        {"ScopeSpan", 0x15, F::setread},
        {"ScopeEdge", 0x16, F::setread},
        {"ScopeRefLevel", 0x19, F::setread},
        {"ScopeHold", 0x1a, F::setread},
        {"ScopeShowDuringTx", 0x1b, F::setread},
        {"ScopeCenterDisplay", 0x1c, F::setread},
        {"ScopeVideoBandwidth", 0x1d, F::setread},
        {"ScopeFixedEdgeFreqs", 0x1e, F::setread},
        {"ScopeMarkerPosition", 0x20, F::setread},
        {"Voice_TX", 0x00, F::set},
        {"ErrorResponse", std::nullopt, F::response},
        {"OKResponse", std::nullopt, F::response},
    };
    return rows;
}

// The setting classes whose numbers differ per model; a model with a number for one carries
// a row for it, tagged with that number.
constexpr const char* kSettingClasses[] = {
    "Setting_ToneControl_RXFilters_SSB", "Setting_ToneControl_RXFilters_DV", "Setting_ToneControl_RXFilters_CW",
    "Setting_Function_BeepLevel",        "Setting_Voice_TXLevel",            "Setting_Voice_AutoMonitor",
    "Setting_Voice_RepeatInterval",      "Setting_AutoDVRXCallsignsOutput",  "Setting_AutoDVRXMessageOutput",
    "Setting_AutoDVRXDataOutput",        "Setting_TXOutputPowerSetting",     "Setting_TXOutputPowerForTranceive",
};

// Finds the class record for a row. The replies are tested first because commandClasses() does not
// list them. buildAll() dereferences the result unchecked, so a name used in a row must exist in
// one of the two places.
const CommandClass* classNamed(const char* name)
{
    if (qstrcmp(name, "OKResponse") == 0)
        return &okResponseClass();
    if (qstrcmp(name, "ErrorResponse") == 0)
        return &errorResponseClass();
    const CommandClass* c = Commands::commandClass(name);
    Q_ASSERT_X(c, "CommandMap", name);
    return c;
}

// Decides which rows a received frame is compared with. Were set rows let in, one sharing command
// and subcommand with a read row would count as a second match, and decodePacket() would refuse
// the frame. Replies are left out because decodePacket() handles them before any lookup.
bool takesPartInMatching(CommandFunction f)
{
    return f == CommandFunction::read || f == CommandFunction::setread || f == CommandFunction::transceive;
}

// Counts builds of the shared table only: built() raises it, while buildTable() calls buildAll()
// directly and leaves it as it was.
std::atomic<int> g_builds{0};

struct Built {
    CommandMap::Table table;
    // Receivable rows by address (high byte) and command (low byte).
    std::unordered_map<quint16, std::vector<CommandMap::Row>> receivable;
};

// Collects the rows first and then fills both containers from them. The class pointers stored
// point into function-local statics that are never changed, so they stay valid for as long as the
// table is used.
Built buildAll()
{
        Built out;
        std::vector<std::pair<CommandMapEntry, const CommandClass*>> rows;
        for (const IcomFamily::Row& model : IcomFamily::rows()) {
            const quint8 address = model.civAddress;
            for (const BaseRow& base : baseRows()) {
                const CommandClass* c = classNamed(base.className);
                // Subcommand and function come from the base row, not from the class record; only
                // the command byte is the class's own.
                rows.push_back({CommandMapEntry{address, c->command, base.subcmd, std::nullopt, base.function}, c});
            }
            for (const char* name : kSettingClasses) {
                // No number means the model lacks the setting and gets no row. For example,
                // IC_7300 has numbers for three of these classes, so it adds three rows, and its
                // Setting_Voice_TXLevel row carries the code 01 95.
                const auto number = Commands::settingNumber(name, model.model);
                if (!number)
                    continue;
                const CommandClass* c = classNamed(name);
                rows.push_back({CommandMapEntry{address, c->command, c->subcommand, *number, CommandFunction::setread}, c});
            }
        }
        out.table.reserve(rows.size());
        for (const auto& [key, cls] : rows) {
            // The emplace fails if an equal key is already present. Besides a repeated row, two
            // models with the same civAddress would cause that, as both would bring the same base
            // rows.
            const bool fresh = out.table.emplace(key, cls).second;
            if (!fresh)
                qFatal("CommandMap: duplicate row %s", qUtf8Printable(key.description()));
            if (takesPartInMatching(key.function))
                out.receivable[quint16((key.deviceID << 8) | key.command)].push_back({key, cls});
        }
        return out;
}

const Built& built()
{
    // A function-local static: concurrent first readers wait for the one build.
    static const Built b = [] {
        g_builds.fetch_add(1);
        return buildAll();
    }();
    return b;
}

// Writes the subcommand in decimal, unlike description(), which uses hex: 0x1a becomes "26" here.
QString subcommandText(std::optional<quint8> sub)
{
    return sub ? QString::number(*sub) : QStringLiteral("none");
}

} // namespace

// Gives the text used in the duplicate-row and ambiguous-match messages. Bytes are padded to two
// hex digits, so command 3 reads 0x03, and an absent subcommand or code reads "none".
QString CommandMapEntry::description() const
{
    return QStringLiteral("CommandMapEntry(deviceID: 0x%1, command: 0x%2, subcmd: %3, subcmdCode: %4, function: %5)")
        .arg(deviceID, 2, 16, QLatin1Char('0'))
        .arg(command, 2, 16, QLatin1Char('0'))
        .arg(subcmd ? QStringLiteral("0x%1").arg(*subcmd, 2, 16, QLatin1Char('0')) : QStringLiteral("none"),
             subcmdCode ? byteList(*subcmdCode) : QStringLiteral("none"), functionName(function));
}

// Mixes in the same five fields that operator== compares, so equal keys hash alike.
std::size_t CommandMapEntryHash::operator()(const CommandMapEntry& e) const
{
    std::size_t h = qHash(e.deviceID);
    h = h * 31 + qHash(e.command);
    // The + 1 keeps a present value that hashes to 0 distinct from an absent one, which adds 0.
    h = h * 31 + (e.subcmd ? qHash(*e.subcmd) + 1 : 0);
    h = h * 31 + (e.subcmdCode ? qHash(*e.subcmdCode) + 1 : 0);
    h = h * 31 + qHash(int(e.function));
    return h;
}

const CommandMap::Table& CommandMap::entries()
{
    return built().table;
}

const std::vector<CommandMap::Row>& CommandMap::receivable(quint8 deviceID, quint8 command)
{
    // Static so that the reference returned for an unknown address or command outlives the call.
    static const std::vector<Row> none;
    const auto& index = built().receivable;
    const auto it = index.find(quint16((deviceID << 8) | command));
    return it == index.end() ? none : it->second;
}

// Runs a full build on each call, keeps the table part and drops the receivable index. The shared
// table is not touched.
CommandMap::Table CommandMap::buildTable()
{
    return buildAll().table;
}

int CommandMap::buildCount()
{
    return g_builds.load();
}

const CommandClass& okResponseClass()
{
    // The fields are filled by position, in the same order as entry() in CivCommands.cpp.
    // decodePacket() creates its reply objects directly and does not go through this record's
    // decode function.
    static const CommandClass c{"OKResponse",         Commands::OKResponse::COMMAND, std::nullopt, CommandFunction::response,
                                false,                &decodeOk,                     &makeNothing};
    return c;
}

const CommandClass& errorResponseClass()
{
    static const CommandClass c{"ErrorResponse",      Commands::ErrorResponse::COMMAND, std::nullopt, CommandFunction::response,
                                false,                &decodeError,                     &makeNothing};
    return c;
}

CommandPtr decodePacket(RawPacket& packet, const CIVDevice& device, quint8 tableAddress)
{
    const QByteArray& data = packet.data;
    // Six bytes is the shortest frame accepted: four before the command, the command at index 4
    // and the closing FD. This check also keeps bodySize from going negative.
    if (data.size() < 6)
        return nullptr;
    // The cast matters because char may be signed: FB would then read as -5 and not equal the
    // reply's command byte.
    const quint8 command = quint8(data[4]);
    if (command == Commands::OKResponse::COMMAND)
        return std::make_shared<Commands::OKResponse>();
    if (command == Commands::ErrorResponse::COMMAND)
        return std::make_shared<Commands::ErrorResponse>();

    // The bytes between the command byte and FD.
    const qsizetype bodySize = data.size() - 6;
    const char* body = data.constData() + 5;
    // Only a candidate: for a command whose rows have no subcommand, this byte is already data.
    const std::optional<quint8> frameSub = bodySize >= 1 ? std::optional<quint8>(quint8(body[0])) : std::nullopt;

    const std::vector<CommandMap::Row>& rows = CommandMap::receivable(tableAddress, command);
    // When every row has a subcommand, the frame's first body byte must pick one. If any row has
    // none, the first row is taken whatever that byte is.
    bool allHaveSub = true;
    for (const CommandMap::Row& r : rows)
        allHaveSub = allHaveSub && r.key.subcmd.has_value();
    // This row only settles how many bytes the subcommand and code take; the match itself is made
    // further down. Rows that share a command and subcommand therefore need codes of equal length,
    // since the first one speaks for all.
    const CommandMap::Row* shape = nullptr;
    for (const CommandMap::Row& r : rows) {
        if (allHaveSub && r.key.subcmd != frameSub)
            continue;
        shape = &r;
        break;
    }
    if (!shape) {
        qCCritical(lcCIV).noquote() << QStringLiteral("No command found for %1 (command=%2").arg(byteList(data)).arg(command);
        return nullptr;
    }
    // Gives 0 without a subcommand, 1 with a subcommand alone, and 1 plus the code size otherwise.
    // A row with the code 01 95 gives 3, so a four-byte body leaves one byte of data.
    const int length = !shape->key.subcmd ? 0 : !shape->key.subcmdCode ? 1 : 1 + int(shape->key.subcmdCode->size());
    const std::optional<quint8> sub = length == 0 ? std::nullopt : frameSub;
    // A frame that ends before the code bytes its rows call for matches no row.
    const bool complete = bodySize >= length;
    // The code bytes of the frame, compared in place (nothing when the rows call for none).
    const bool hasCode = length > 1 && complete;
    // A view into the packet's own bytes, valid only while packet.data stays unchanged.
    const QByteArrayView code = hasCode ? QByteArrayView(body + 1, length - 1) : QByteArrayView();
    const auto sameKey = [&](const CommandMap::Row& r) {
        // Presence of a code is compared before its value, so a row without a code cannot match
        // when the candidate row called for one.
        if (r.key.subcmd != sub || r.key.subcmdCode.has_value() != hasCode)
            return false;
        return !hasCode || QByteArrayView(*r.key.subcmdCode) == code;
    };

    const CommandMap::Row* found = nullptr;
    // Matches are counted because unique table keys do not rule out two of them: a read row and a
    // transceive row may differ in function alone, and function is not compared here.
    int matchCount = 0;
    if (complete) {
        for (const CommandMap::Row& r : rows) {
            if (!sameKey(r))
                continue;
            if (!found)
                found = &r;
            ++matchCount;
        }
    }
    if (matchCount > 1) {
        // Only an ambiguous table names its rows; a frame that matches one formats nothing.
        QStringList matches;
        for (const CommandMap::Row& r : rows)
            if (sameKey(r))
                matches << r.key.description();
        qCCritical(lcCIV).noquote() << QStringLiteral("Multiple commands found for %1 (command=%2, subcommand=%3: %4")
                                           .arg(byteList(data))
                                           .arg(command)
                                           .arg(subcommandText(sub), matches.join(QStringLiteral(", ")));
        return nullptr;
    }
    // Reached when the frame is too short for its code, or when its subcommand or code bytes equal
    // those of no row.
    if (!found) {
        qCCritical(lcCIV).noquote() << QStringLiteral("No command found for %1 (command=%2, subcommand=%3")
                                           .arg(byteList(data))
                                           .arg(command)
                                           .arg(subcommandText(frameSub));
        return nullptr;
    }
    // Set before decode() runs so that the decoder sees it. The earlier returns leave the packet
    // as it came.
    packet.subcommandLength = length;
    return found->commandClass->decode(packet, device);
}

} // namespace CIV
