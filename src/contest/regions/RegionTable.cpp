#include "contest/regions/RegionTable.h"

#include <QCollator>
#include <QSet>
#include <algorithm>

namespace RegionTables {

std::shared_ptr<MultiplierInfo> makeRecord(const QString& code, const QString& name, const QString& area)
{
    auto r = std::make_shared<MultiplierInfo>();
    r->code = code;
    r->name = name;
    if (!area.isNull())
        r->area = area;
    return r;
}

void insert(RegionTable& table, std::shared_ptr<MultiplierInfo> record)
{
    const QString key = record->code;
    table.insert(key, std::move(record));
}

namespace {
template <typename Rows>
RegionTable buildRows(const Rows& rows)
{
    RegionTable t;
    t.reserve(qsizetype(rows.size()));
    for (const RegionRow& row : rows) {
        const QString code = QString::fromUtf16(row.code);
        const QString name = QString::fromUtf16(row.name);
        const QString area = row.area ? QString::fromUtf16(row.area) : QString();
        insert(t, makeRecord(code, name, area));
    }
    return t;
}
} // namespace

RegionTable build(std::initializer_list<RegionRow> rows) { return buildRows(rows); }
RegionTable build(const std::vector<RegionRow>& rows) { return buildRows(rows); }

const MultiplierInfo* resolve(const RegionTable& table, const AlternateCodeMap* alternates, const QString& text)
{
    auto it = table.constFind(text);
    if (it != table.cend())
        return it.value().get();
    if (!alternates)
        return nullptr;
    auto alt = alternates->constFind(text);
    if (alt == alternates->cend())
        return nullptr;
    it = table.constFind(alt.value());
    return it != table.cend() ? it.value().get() : nullptr;
}

QStringList infoCodes(const RegionTable& table, const AlternateCodeMap* alternates)
{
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
    out.prepend(QStringLiteral("All"));
    return out;
}

bool naturalLess(const QString& a, const QString& b)
{
    thread_local QCollator collator = [] {
        QCollator c;
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b) < 0;
}
} // namespace RegionTables
