#pragma once
// The command table of the ICOM models: for each model (by its default CI-V address), which
// command class stands for a command byte, subcommand, subcommand code and function; and the
// lookup that turns a received frame into the object of its one matching class.
#include "devices/civ/CivCommands.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

namespace CIV {

// One key of the table. Absent subcommand or code equal only absent ones; codes compare
// byte by byte, length included.
struct CommandMapEntry {
    quint8 deviceID = 0;
    quint8 command = 0;
    std::optional<quint8> subcmd;
    std::optional<QByteArray> subcmdCode;
    CommandFunction function = CommandFunction::set;

    bool operator==(const CommandMapEntry&) const = default;
    QString description() const;
};

struct CommandMapEntryHash {
    std::size_t operator()(const CommandMapEntry& entry) const;
};

class CommandMap {
public:
    using Table = std::unordered_map<CommandMapEntry, const Commands::CommandClass*, CommandMapEntryHash>;
    struct Row {
        CommandMapEntry key;
        const Commands::CommandClass* commandClass;
    };

    // The whole table, built on first use (once, whichever thread comes first) and never changed.
    static const Table& entries();
    // The rows of one model address and command byte that a received frame can match (functions
    // read, setread and transceive); empty for an address or command with none.
    static const std::vector<Row>& receivable(quint8 deviceID, quint8 command);
    // A fresh copy of the table, built from the rows (for measuring the build).
    static Table buildTable();
    // How many times the shared table was built (once per process).
    static int buildCount();
};

// The classes of the radio's OK (FB) and NG (FA) replies, as table rows name them.
const Commands::CommandClass& okResponseClass();
const Commands::CommandClass& errorResponseClass();

// The object of a received frame for a rig whose model's rows are tagged tableAddress: FB and
// FA give the reply objects, any other frame the decode of its one matching row, with the
// packet's subcommand length set from the row. Nothing (and a "CI-V" log line) when no row,
// or more than one, matches, or when the frame ends before the subcommand bytes its rows call for.
CommandPtr decodePacket(RawPacket& packet, const CIVDevice& device, quint8 tableAddress);

} // namespace CIV
