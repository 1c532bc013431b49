/*
 * Turns constant row lists, several of them pulled in from .inc files, into the shared multiplier
 * tables, and answers a few code translations beside them. Plain lists go straight through the
 * region table builder; the societies and the island groups have builders of their own, because
 * they need a prefix or generated codes. The accessors hand out tables that are kept, whereas the
 * build functions make new ones from the same rows. State and province lists are expanded through
 * constant maps, independently of the tables.
 */
#include "contest/regions/Multipliers.h"

#include <QHash>

// Every accessor keeps its table in a function-local static: the language runs the build
// exactly once, makes concurrent first callers wait for it, and publishes the table only
// once it is complete.

namespace {

struct SocietyRow {
    const char16_t* code;
    const char16_t* prefix; // nullptr: the union's own bodies have no country prefix
    const char16_t* name;   // nullptr: keeps the default name of a new record
    const char16_t* area;
};

// The order of these rows matters: the first row with a given prefix answers the lookup by
// country, while in the table a later row with the same code takes over.
constexpr SocietyRow kSocietyRows[] = {
#include "contest/regions/IaruSocieties.inc"
};

constexpr RegionRow kArrlSectionRows[] = {
#include "contest/regions/ArrlSections.inc"
};

#include "contest/regions/MultiplierLists.inc"

// IOTA groups: every continent's references run from 001 without gaps; the placeholder
// "Nada" comes first, under Africa.
struct IotaRun {
    const char16_t* letters;
    // The last number of the run, which is also how many codes it makes: 26 for "AN" gives AN001
    // to AN026.
    int count;
    const char16_t* title;
};
// The counts add up to 1184 codes. Raising a count is enough to add groups at the end of a run; a
// change here also changes the size reserved in buildIotaEntities.
constexpr IotaRun kIotaRuns[] = {
    {u"AF", 119, u"Africa"},        {u"AN", 26, u"Antarctica"},     {u"AS", 203, u"Asia"},
    {u"EU", 192, u"Europe"},        {u"NA", 248, u"North America"}, {u"OC", 296, u"Oceania"},
    {u"SA", 100, u"South America"},
};

// The continents; none has a title, and Antarctica is no continent multiplier.
constexpr RegionRow kContinentRows[] = {
    {u"AF", u"Africa", nullptr},        {u"AS", u"Asia", nullptr},    {u"EU", u"Europe", nullptr},
    {u"NA", u"North America", nullptr}, {u"OC", u"Oceania", nullptr}, {u"SA", u"South America", nullptr},
};

struct IotaName {
    const char16_t* code;
    const char16_t* name;
};
// These rows only supply names. A code listed here but outside the runs above creates no record,
// because the builder walks the runs and looks the names up.
constexpr IotaName kIotaNames[] = {
#include "contest/regions/IotaNames.inc"
};

// Expands each code through the map; a code without an entry passes through unchanged.
QStringList expand(const QHash<QString, QStringList>& map, const QStringList& codes)
{
    // The output keeps the order of the input and does not merge repeats, so two inputs that lead
    // to the same code yield it twice. An empty input gives an empty list.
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
        // Assigning only when the row has a name leaves the default of MultiplierInfo in place;
        // the prefix below is treated the same way. Code and area are converted without a test, so
        // each row must have both.
        if (row.name)
            record->name = QString::fromUtf16(row.name);
        record->area = QString::fromUtf16(row.area);
        if (row.prefix)
            record->prefix = QString::fromUtf16(row.prefix);
        // The record is complete before it is handed over; after the move this pointer no longer
        // owns it.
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
        {QStringLiteral("BA"), QStringLiteral("ARABH")},
        {QStringLiteral("CRC"), QStringLiteral("CRK")},
        {QStringLiteral("ERA"), QStringLiteral("ERASD")},
        {QStringLiteral("OV"), QStringLiteral("OEVSV")},
        {QStringLiteral("OVSV"), QStringLiteral("OEVSV")},
        {QStringLiteral("SVGRS"), QStringLiteral("SVGARC")},
        {QStringLiteral("VRONA"), QStringLiteral("VERONA")},
        // The Chinese society's former name.
        {QStringLiteral("CRSA"), QStringLiteral("CRAC")},
    };
    return map;
}

// Works on the rows rather than on the finished table, since the table keeps one record per code
// and would lose the prefix of a row that was replaced. The reverse map is built on the first call
// and only read afterwards, so later calls cost one hash lookup.
QString Multipliers::iaruSocietyCodeForDxccCode(const QString& dxccCode)
{
    // Every row with a prefix counts, also a row whose code a later row takes over. Where
    // two societies share a prefix, the first in the list answers for it.
    static const QHash<QString, QString> byPrefix = [] {
        QHash<QString, QString> map;
        for (const SocietyRow& row : kSocietyRows) {
            // The union's own bodies are left out here, so no country code can lead to them.
            if (!row.prefix)
                continue;
            const QString prefix = QString::fromUtf16(row.prefix);
            // Without this test insert would replace the earlier entry, and the last society with
            // a shared prefix would win instead of the first.
            if (!map.contains(prefix))
                map.insert(prefix, QString::fromUtf16(row.code));
        }
        return map;
    }();
    // An empty and a null text are the same hash key; returning early gives the null result for
    // both, whatever the rows hold.
    if (dxccCode.isEmpty())
        return {};
    // An unknown prefix yields a default-constructed QString, which is null, not merely empty.
    return byPrefix.value(dxccCode);
}

// ---- ARRL and RAC sections ----

RegionTable Multipliers::buildArrlSections()
{
    return RegionTables::build(std::span(kArrlSectionRows));
}

const RegionTable& Multipliers::arrlSections()
{
    static const RegionTable table = buildArrlSections();
    return table;
}

const AlternateCodeMap& Multipliers::arrlSectionsAlternateCodes()
{
    // These pairs serve single codes that were typed or logged in another form. The expansion of
    // whole states below has its own map, where "MD" also leads to "MDC".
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
    // For example {"CT", "MA"} gives CT, EMA, WMA: CT has no entry and stays as it is. {"MD",
    // "DC"} gives MDC twice, so a caller that needs distinct codes must remove the repeats.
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
    // NT, NU and YT each give TER, and NF and LB each give NL, so a list with several of them
    // holds repeats. A province such as "AB" has no entry and passes through.
    return expand(map, provinces);
}

// ---- IOTA groups and continents ----

RegionTable Multipliers::buildIotaEntities()
{
    // The names are indexed first so that each of the more than a thousand generated codes needs
    // one hash lookup instead of a scan of the name rows.
    QHash<QString, QString> names;
    names.reserve(std::size(kIotaNames));
    for (const IotaName& n : kIotaNames)
        names.insert(QString::fromUtf16(n.code), QString::fromUtf16(n.name));

    RegionTable table;
    // 1184 codes from the runs plus the placeholder make 1185. The number only avoids rehashing
    // while the table grows; a wrong one would not change the content.
    table.reserve(1185);
    auto add = [&](const QString& code, const QString& title) {
        auto record = std::make_shared<MultiplierInfo>();
        record->code = code;
        auto name = names.constFind(code);
        // A group without a name row keeps the default name of a new record.
        if (name != names.cend())
            record->name = name.value();
        record->area = title;
        RegionTables::insert(table, std::move(record));
    };
    add(QStringLiteral("Nada"), QStringLiteral("Africa"));
    // The number is padded with zeros to three digits: "EU" with n = 7 gives "EU007", and with n =
    // 192 the last code, "EU192". The loop starts at 1, so no code ends in 000.
    for (const IotaRun& run : kIotaRuns) {
        const QString letters = QString::fromUtf16(run.letters);
        const QString title = QString::fromUtf16(run.title);
        for (int n = 1; n <= run.count; ++n)
            add(letters + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')), title);
    }
    return table;
}

const RegionTable& Multipliers::iotaEntities()
{
    static const RegionTable table = buildIotaEntities();
    return table;
}

const RegionTable& Multipliers::continents()
{
    // This list has no build function of its own; buildAllLists passes the same rows to the
    // builder again for its copy.
    static const RegionTable table = RegionTables::build(std::span(kContinentRows));
    return table;
}

// ---- Canadian districts and Mexican states ----

#define QL_REGION_TABLE(accessor, rows)                                                                      \
    const RegionTable& Multipliers::accessor()                                                               \
    {                                                                                                        \
        static const RegionTable table = RegionTables::build(std::span(rows));                               \
        return table;                                                                                        \
    }

// Each use defines one whole accessor with its own static, so asking for one list does not build
// the others. The second argument must be an array, because std::span takes the number of rows
// from its type. The macro ends with the function's closing brace, hence no semicolon.
QL_REGION_TABLE(albertaDistricts, kAlbertaRows)
QL_REGION_TABLE(britishColumbiaDistricts, kBritishColumbiaRows)
QL_REGION_TABLE(manitobaDistricts, kManitobaRows)
QL_REGION_TABLE(saskatchewanDistricts, kSaskatchewanRows)
QL_REGION_TABLE(ontarioCounties, kOntarioRows)
QL_REGION_TABLE(quebecAdminRegions, kQuebecRows)
QL_REGION_TABLE(mexicanStates, kMexicoRows)

const AlternateCodeMap& Multipliers::mexicanStatesAlternateCodes()
{
    // The key is the other code and the value is the one to look up in the table, as in the other
    // alternate-code maps here.
    static const AlternateCodeMap map = {{QStringLiteral("DF"), QStringLiteral("CDMX")}};
    return map;
}

// ---- United Kingdom districts ----

QL_REGION_TABLE(unitedKingdomDistrictCodes, kUnitedKingdomRows)

const AlternateCodeMap& Multipliers::unitedKingdomDistrictAlternateCodes()
{
    static const AlternateCodeMap map = {{QStringLiteral("NR"), QStringLiteral("NK")}};
    return map;
}

// ---- European national lists ----

QL_REGION_TABLE(belgianProvinces, kBelgianRows)
QL_REGION_TABLE(dutchProvinces, kDutchRows)
QL_REGION_TABLE(hungarianCounties, kHungarianRows)
QL_REGION_TABLE(polishProvinces, kPolishRows)
QL_REGION_TABLE(romanianDistricts, kRomanianRows)
QL_REGION_TABLE(swissCantons, kSwissRows)

#undef QL_REGION_TABLE

const AlternateCodeMap& Multipliers::hungarianCountiesAlternateCodes()
{
    // "SZ" is itself a current code, so the table answers for it before this map is asked.
    static const AlternateCodeMap map = {
        {QStringLiteral("BK"), QStringLiteral("BN")}, {QStringLiteral("BU"), QStringLiteral("BP")},
        {QStringLiteral("BZ"), QStringLiteral("BO")}, {QStringLiteral("GS"), QStringLiteral("GY")},
        {QStringLiteral("JN"), QStringLiteral("SZ")}, {QStringLiteral("KE"), QStringLiteral("KO")},
        {QStringLiteral("NO"), QStringLiteral("NG")}, {QStringLiteral("SZ"), QStringLiteral("SA")},
    };
    // The result is meant for the table, not for a second pass through this map: "JN" gives "SZ",
    // and asking again with "SZ" would give "SA".
    return map;
}

const AlternateCodeMap& Multipliers::romanianDistrictsAlternateCodes()
{
    static const AlternateCodeMap map = {{QStringLiteral("BI"), QStringLiteral("BU")}};
    return map;
}

QList<RegionTable> Multipliers::buildAllLists()
{
    // The result holds 18 tables: three from the builders with their own steps and 15 from plain
    // rows. The kept tables are neither used nor filled by this call. A new list must be added
    // here by hand, since nothing ties the accessors to this function.
    QList<RegionTable> tables;
    tables.append(buildIaruSocieties());
    tables.append(buildArrlSections());
    tables.append(buildIotaEntities());
    // Rows of different lengths are different array types; the conversion to a span of one common
    // type lets a single loop take them all. The spans only point at the constant arrays and copy
    // no rows.
    for (std::span<const RegionRow> rows :
         {std::span<const RegionRow>(kContinentRows), std::span<const RegionRow>(kAlbertaRows),
          std::span<const RegionRow>(kBritishColumbiaRows), std::span<const RegionRow>(kManitobaRows),
          std::span<const RegionRow>(kSaskatchewanRows), std::span<const RegionRow>(kOntarioRows),
          std::span<const RegionRow>(kQuebecRows), std::span<const RegionRow>(kMexicoRows),
          std::span<const RegionRow>(kUnitedKingdomRows), std::span<const RegionRow>(kBelgianRows),
          std::span<const RegionRow>(kDutchRows), std::span<const RegionRow>(kHungarianRows),
          std::span<const RegionRow>(kPolishRows), std::span<const RegionRow>(kRomanianRows),
          std::span<const RegionRow>(kSwissRows)})
        tables.append(RegionTables::build(rows));
    return tables;
}
