/*
 * Builds region tables from literal rows and answers the questions asked of them: which record a
 * received text means, which codes and titles exist, and which records belong to a title. The
 * tables are hashes with no useful order of their own, so each function that returns a list sorts
 * it first. multiplierCode rests on resolve and adds the operator's error text when nothing
 * matches.
 */
#include "contest/regions/RegionTable.h"

#include <algorithm>
#include <QDebug>
#include <QSet>

namespace RegionTables {

std::shared_ptr<MultiplierInfo> makeRecord(const QString& code, const QString& name, const QString& area)
{
    auto r = std::make_shared<MultiplierInfo>();
    r->code = code;
    r->name = name;
    // Tests for null, not empty: an empty but non-null area is still assigned, while a null one
    // leaves the new record's default.
    if (!area.isNull())
        r->area = area;
    return r;
}

void insert(RegionTable& table, std::shared_ptr<MultiplierInfo> record)
{
    // The key is copied out first because the move on the next line may empty the pointer before
    // its code could be read. The record must not be null, and one already stored under the same
    // code is replaced.
    const QString key = record->code;
    table.insert(key, std::move(record));
}

namespace {
template <typename Rows> RegionTable buildRows(const Rows& rows)
{
    RegionTable t;
    t.reserve(qsizetype(rows.size()));
    for (const RegionRow& row : rows) {
        auto record = std::make_shared<MultiplierInfo>();
        // Without a length, fromUtf16 reads up to the terminating zero and copies, so the record
        // does not depend on the row afterwards.
        record->code = QString::fromUtf16(row.code);
        if (row.name)
            record->name = QString::fromUtf16(row.name);
        if (row.area)
            record->area = QString::fromUtf16(row.area);
        insert(t, std::move(record));
    }
    return t;
}
} // namespace

RegionTable build(std::initializer_list<RegionRow> rows)
{
    return buildRows(rows);
}
RegionTable build(const std::vector<RegionRow>& rows)
{
    return buildRows(rows);
}
RegionTable build(std::span<const RegionRow> rows)
{
    return buildRows(rows);
}

// The pointer returned is borrowed: it stays valid only while the table, or another holder, keeps
// the record.
const MultiplierInfo* resolve(const RegionTable& table, const AlternateCodeMap* alternates,
                              const QString& text)
{
    auto it = table.constFind(text);
    if (it != table.cend())
        return it.value().get();
    if (!alternates)
        return nullptr;
    auto alt = alternates->constFind(text);
    if (alt == alternates->cend())
        return nullptr;
    // The alternate map is followed one step only. If its target is not a key of the table the
    // answer is null, even when that target is itself an alternate.
    it = table.constFind(alt.value());
    return it != table.cend() ? it.value().get() : nullptr;
}

QStringList infoCodes(const RegionTable& table, const AlternateCodeMap* alternates)
{
    // The set merges a code that is both a table key and an alternate into one entry.
    QSet<QString> codes;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        codes.insert(it.key());
    if (alternates)
        for (auto it = alternates->cbegin(); it != alternates->cend(); ++it)
            codes.insert(it.key());
    QStringList out(codes.cbegin(), codes.cend());
    std::sort(out.begin(), out.end());
    return out;
}

QStringList groupTitles(const RegionTable& table)
{
    QSet<QString> titles;
    for (const auto& r : table)
        if (!r->area.isEmpty())
            titles.insert(r->area);
    QStringList out(titles.cbegin(), titles.cend());
    std::sort(out.begin(), out.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Added after the sort so that it stays first whatever the titles are.
    out.prepend(QStringLiteral("All"));
    return out;
}

namespace {
// -1, 0 or 1: runs of digits compare as numbers, everything else letter by letter without
// regard to case.
int naturalCompare(const QString& a, const QString& b)
{
    // i and j move separately because two equal numbers may have different lengths, as in "A01"
    // and "A1".
    qsizetype i = 0, j = 0;
    const qsizetype na = a.size(), nb = b.size();
    while (i < na && j < nb) {
        const QChar ca = a.at(i), cb = b.at(j);
        if (ca.isDigit() && cb.isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < na && a.at(ei).isDigit())
                ++ei;
            while (ej < nb && b.at(ej).isDigit())
                ++ej;
            qsizetype si = i, sj = j; // skip leading zeros
            // Stops before the last digit, so "000" is reduced to "0" and never to an empty run.
            while (si < ei - 1 && a.at(si) == QLatin1Char('0'))
                ++si;
            while (sj < ej - 1 && b.at(sj) == QLatin1Char('0'))
                ++sj;
            // Without leading zeros the longer run is the larger number: in "A2" and "A10" the
            // lengths are 1 and 2, so "A2" comes first. No conversion to an integer takes place,
            // so a run of any length cannot overflow.
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            for (qsizetype k = 0; k < ei - si; ++k)
                if (a.at(si + k) != b.at(sj + k))
                    return a.at(si + k) < b.at(sj + k) ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const QChar la = ca.toCaseFolded(), lb = cb.toCaseFolded();
        if (la != lb)
            return la < lb ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is a prefix of the other as far as compared, and the one with characters left over
    // sorts later: "AB" before "ABC".
    if (i < na || j < nb)
        return i < na ? 1 : -1;
    return 0;
}
} // namespace

bool naturalLess(const QString& a, const QString& b)
{
    const int c = naturalCompare(a, b);
    if (c != 0)
        return c < 0;
    // Equal apart from case or leading zeros: keep a strict, repeatable order.
    return a < b;
}

QList<MultiplierInfoPtr> recordsInGroup(const RegionTable& table, const QString& title)
{
    // The word "All" is reserved: a record whose own title were "All" could not be selected
    // separately.
    const bool all = title == QLatin1String("All");
    QList<MultiplierInfoPtr> out;
    for (const auto& r : table)
        if (all || r->area == title)
            out.append(r);
    std::sort(out.begin(), out.end(),
              [](const MultiplierInfoPtr& a, const MultiplierInfoPtr& b) { return a->code < b->code; });
    return out;
}

QString multiplierCode(const RegionTable* table, const AlternateCodeMap* alternates, const QString& text,
                       MultiplierList list, QLError* error, const char* operation)
{
    const bool region = list == MultiplierList::Region;
    if (!table) {
        qWarning().noquote() << QStringLiteral("%1 called with no %2 multipliers dictionary")
                                    .arg(QString::fromUtf8(operation ? operation : "multiplierCode"),
                                         region ? QStringLiteral("region") : QStringLiteral("other"));
        return {};
    }
    // Returns the code of the record, not the text received, so different spellings of one
    // multiplier count once.
    if (const MultiplierInfo* record = resolve(*table, alternates, text))
        return record->code;
    if (region)
        failWith(error, QStringLiteral("Unknown Region multiplier code %1:").arg(text),
                 QStringLiteral("The QSO info field is not a valid code in the list of Region multipliers. "
                                "Use option-esc in the Info field to see the valid codes."),
                 1);
    else
        failWith(error, QStringLiteral("Unknown Other multiplier code %1:").arg(text),
                 QStringLiteral("The code is not a valid code in the list of Other multipliers. "
                                "Use option-esc in the Info field to see the valid codes."),
                 1);
    return {};
}
} // namespace RegionTables
