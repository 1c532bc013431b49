#pragma once
#include <memory>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <span>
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
    const char16_t* name; // nullptr: the record keeps the default name of a new record
    const char16_t* area; // nullptr: no title
};

namespace RegionTables {
// Builds a table from literal rows (later rows replace earlier ones with the same code).
RegionTable build(std::initializer_list<RegionRow> rows);
RegionTable build(const std::vector<RegionRow>& rows);
RegionTable build(std::span<const RegionRow> rows);
std::shared_ptr<MultiplierInfo> makeRecord(const QString& code, const QString& name,
                                           const QString& area = {});
void insert(RegionTable& table, std::shared_ptr<MultiplierInfo> record);

// Consumer contract shared by the rules framework and the check sheets.
// Resolve a received text: the table first, then the alternate map; the record's own code.
const MultiplierInfo* resolve(const RegionTable& table, const AlternateCodeMap* alternates,
                              const QString& text);
// The table's keys plus the alternate keys, each once, plain ascending order.
QStringList infoCodes(const RegionTable& table, const AlternateCodeMap* alternates);
// "All", then the distinct non-empty titles sorted case-insensitively.
QStringList groupTitles(const RegionTable& table);
// Natural, case-insensitive order (digits compared as numbers) for reports.
bool naturalLess(const QString& a, const QString& b);
// The records shown under one group of the chooser: "All" gives every record, any other
// text the records whose title is exactly that text. Sorted by code, plain ascending order.
QList<MultiplierInfoPtr> recordsInGroup(const RegionTable& table, const QString& title);

// Which installed list a received code is checked against; only the wording of the
// refusal differs.
enum class MultiplierList { Region, Other };

// The multiplier code for a received Info text: the resolved record's own code (so an
// alternate code counts as its current code). A text that neither the table nor the
// alternate map knows gives a null QString and fills *error (code 1) with the refusal for
// the operator. With no table installed (table == nullptr) it logs "<operation> called with
// no ... multipliers dictionary" and gives a null QString without touching *error.
QString multiplierCode(const RegionTable* table, const AlternateCodeMap* alternates, const QString& text,
                       MultiplierList list, QLError* error, const char* operation);
} // namespace RegionTables
