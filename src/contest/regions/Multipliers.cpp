#include "contest/regions/Multipliers.h"

#include <QHash>

// Every accessor keeps its table in a function-local static: the language runs the build
// exactly once, makes concurrent first callers wait for it, and publishes the table only
// once it is complete.

namespace {

struct SocietyRow {
    const char16_t* code;
    const char16_t* prefix;  // nullptr: the union's own bodies have no country prefix
    const char16_t* name;    // nullptr: keeps the default name of a new record
    const char16_t* area;
};

constexpr SocietyRow kSocietyRows[] = {
#include "contest/regions/IaruSocieties.inc"
};

constexpr RegionRow kArrlSectionRows[] = {
#include "contest/regions/ArrlSections.inc"
};

// Expands each code through the map; a code without an entry passes through unchanged.
QStringList expand(const QHash<QString, QStringList>& map, const QStringList& codes)
{
    QStringList out;
    for (const QString& code : codes) {
        auto it = map.constFind(code);
        if (it != map.cend())
            out += it.value();
        else
            out.append(code);
    }
    return out;
}

} // namespace

// ---- IARU member societies ----

RegionTable Multipliers::buildIaruSocieties()
{
    RegionTable table;
    table.reserve(std::size(kSocietyRows));
    for (const SocietyRow& row : kSocietyRows) {
        auto record = std::make_shared<MultiplierInfo>();
        record->code = QString::fromUtf16(row.code);
        if (row.name)
            record->name = QString::fromUtf16(row.name);
        record->area = QString::fromUtf16(row.area);
        if (row.prefix)
            record->prefix = QString::fromUtf16(row.prefix);
        RegionTables::insert(table, std::move(record));
    }
    return table;
}

const RegionTable& Multipliers::iaruSocieties()
{
    static const RegionTable table = buildIaruSocieties();
    return table;
}

const AlternateCodeMap& Multipliers::iaruSocietiesAlternateCodes()
{
    static const AlternateCodeMap map = {
        {QStringLiteral("BA"), QStringLiteral("ARABH")},   {QStringLiteral("CRC"), QStringLiteral("CRK")},
        {QStringLiteral("ERA"), QStringLiteral("ERASD")},  {QStringLiteral("OV"), QStringLiteral("OEVSV")},
        {QStringLiteral("OVSV"), QStringLiteral("OEVSV")}, {QStringLiteral("SVGRS"), QStringLiteral("SVGARC")},
        {QStringLiteral("VRONA"), QStringLiteral("VERONA")},
        // The Chinese society's former name.
        {QStringLiteral("CRSA"), QStringLiteral("CRAC")},
    };
    return map;
}

QString Multipliers::iaruSocietyCodeForDxccCode(const QString& dxccCode)
{
    // Every row with a prefix counts, also a row whose code a later row takes over. Where
    // two societies share a prefix, the first in the list answers for it.
    static const QHash<QString, QString> byPrefix = [] {
        QHash<QString, QString> map;
        for (const SocietyRow& row : kSocietyRows) {
            if (!row.prefix)
                continue;
            const QString prefix = QString::fromUtf16(row.prefix);
            if (!map.contains(prefix))
                map.insert(prefix, QString::fromUtf16(row.code));
        }
        return map;
    }();
    if (dxccCode.isEmpty())
        return {};
    return byPrefix.value(dxccCode);
}

// ---- ARRL and RAC sections ----

RegionTable Multipliers::buildArrlSections() { return RegionTables::build(std::span(kArrlSectionRows)); }

const RegionTable& Multipliers::arrlSections()
{
    static const RegionTable table = buildArrlSections();
    return table;
}

const AlternateCodeMap& Multipliers::arrlSectionsAlternateCodes()
{
    static const AlternateCodeMap map = {
        {QStringLiteral("EM"), QStringLiteral("EMA")},
        {QStringLiteral("MD"), QStringLiteral("MDC")},
        {QStringLiteral("PEI"), QStringLiteral("PE")},
    };
    return map;
}

QStringList Multipliers::arrlSectionsForUsStates(const QStringList& states)
{
    // Every state, DC and territory code expands to codes of the section table.
    static const QHash<QString, QStringList> map = {
        {QStringLiteral("MA"), {QStringLiteral("EMA"), QStringLiteral("WMA")}},
        {QStringLiteral("NY"),
         {QStringLiteral("ENY"), QStringLiteral("NLI"), QStringLiteral("NNY"), QStringLiteral("WNY")}},
        {QStringLiteral("NJ"), {QStringLiteral("NNJ"), QStringLiteral("SNJ")}},
        {QStringLiteral("PA"), {QStringLiteral("EPA"), QStringLiteral("WPA")}},
        {QStringLiteral("FL"), {QStringLiteral("NFL"), QStringLiteral("SFL"), QStringLiteral("WCF")}},
        {QStringLiteral("TX"), {QStringLiteral("NTX"), QStringLiteral("STX"), QStringLiteral("WTX")}},
        {QStringLiteral("CA"),
         {QStringLiteral("EB"), QStringLiteral("LAX"), QStringLiteral("ORG"), QStringLiteral("SB"),
          QStringLiteral("SCV"), QStringLiteral("SDG"), QStringLiteral("SF"), QStringLiteral("SJV"),
          QStringLiteral("SV")}},
        {QStringLiteral("WA"), {QStringLiteral("EWA"), QStringLiteral("WWA")}},
        {QStringLiteral("HI"), {QStringLiteral("PAC")}},
        {QStringLiteral("MD"), {QStringLiteral("MDC")}},
        {QStringLiteral("DC"), {QStringLiteral("MDC")}},
    };
    return expand(map, states);
}

QStringList Multipliers::arrlSectionsForCanadianProvinces(const QStringList& provinces)
{
    // Every province and territory code expands to codes of the section table.
    static const QHash<QString, QStringList> map = {
        {QStringLiteral("ON"),
         {QStringLiteral("GH"), QStringLiteral("ONN"), QStringLiteral("ONE"), QStringLiteral("ONS")}},
        {QStringLiteral("NF"), {QStringLiteral("NL")}},
        {QStringLiteral("LB"), {QStringLiteral("NL")}},
        {QStringLiteral("PE"), {QStringLiteral("PE")}},
        {QStringLiteral("NT"), {QStringLiteral("TER")}},
        {QStringLiteral("NU"), {QStringLiteral("TER")}},
        {QStringLiteral("YT"), {QStringLiteral("TER")}},
    };
    return expand(map, provinces);
}
