#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "model/MultiplierInfo.h"
#include "platform/Error.h"

// A region table: multiplier code (exact, case-sensitive) -> shared immutable record stored
// under its own code. Tables are built once, on first use from any thread, and handed out as
// the same object for the life of the process. Users that combine or trim tables copy the
// mapping (the copy shares the records).
using RegionTable = QHash<QString, MultiplierInfoPtr>;
// Older or variant code -> current code.
using AlternateCodeMap = QHash<QString, QString>;

// One row of a built-in table, as the builders write them.
struct RegionRow {
    const char16_t* code;
    const char16_t* name;
    const char16_t* area;  // nullptr: no title
};

namespace RegionTables {
// Builds a table from literal rows (later rows replace earlier ones with the same code).
RegionTable build(std::initializer_list<RegionRow> rows);
RegionTable build(const std::vector<RegionRow>& rows);
std::shared_ptr<MultiplierInfo> makeRecord(const QString& code, const QString& name, const QString& area = {});
void insert(RegionTable& table, std::shared_ptr<MultiplierInfo> record);

// Consumer contract shared by the rules framework and the check sheets.
// Resolve a received text: the table first, then the alternate map; the record's own code.
const MultiplierInfo* resolve(const RegionTable& table, const AlternateCodeMap* alternates, const QString& text);
// The table's keys plus the alternate keys, each once, plain ascending order.
QStringList infoCodes(const RegionTable& table, const AlternateCodeMap* alternates);
// "All", then the distinct non-empty titles sorted case-insensitively.
QStringList groupTitles(const RegionTable& table);
// Natural, case-insensitive order (digits compared as numbers) for reports.
bool naturalLess(const QString& a, const QString& b);
} // namespace RegionTables
