/*
 * Serves county tables from static row data, each built when it is first asked for. A named
 * accessor leads to sharedTable(), which builds the table for its id and keeps it; a lookup by
 * text goes through namedTables() to the same accessor, so both ways reach the identical object.
 * buildUnshared() uses the same lookup but builds straight from the rows and leaves the shared
 * tables and the build counter alone. The data, the ids and the accessor list must stand in the
 * same order, because positions tie them together.
 */
#include "contest/regions/UnitedStatesCounties.h"

#include <atomic>
#include <QDebug>
#include <QHash>
#include <QtGlobal>
#include <span>
#include <string_view>

namespace {

// One county in the static data. The title is a position in the titles of the same table, so a row
// that leaves it out falls under the first title; left-out coordinates are 0.
struct CountyRow {
    std::u16string_view code;
    std::u16string_view name;
    int title = 0; // index into the table's titles
    double latitude = 0;
    double longitude = 0;
};

// One table's source data. The spans own nothing, so the arrays they point to must live as long as
// the tables can still be built, which static data does.
struct CountyTableSpec {
    const char* operation;
    std::span<const CountyRow> rows;
    std::span<const std::u16string_view> titles;
};

#include "contest/regions/UnitedStatesCountiesData.inc"

constexpr qsizetype kTableCount = qsizetype(std::size(kCountyTables));

// Counts the builds of shared tables over all threads. Relaxed order is enough because no other
// data is published through the number; the guard of the local static is what makes a finished
// table visible to other threads.
std::atomic<int> g_buildCount{0};

// The texts are copied out of the program's static data: a string that merely refers to
// static data rewrites itself on some reads (utf16()), which shared records must never do.
QString text(std::u16string_view data)
{
    // The length is passed along because a view need not end in a zero character.
    return QString::fromUtf16(data.data(), qsizetype(data.size()));
}

RegionTable buildTable(const CountyTableSpec& layout)
{
    // Each title is converted once and its text is then shared by the records that use it, instead
    // of being copied again for every county.
    QList<QString> titles;
    titles.reserve(qsizetype(layout.titles.size()));
    for (std::u16string_view title : layout.titles)
        titles.append(text(title));

    RegionTable table;
    table.reserve(qsizetype(layout.rows.size()));
    for (const CountyRow& row : layout.rows) {
        auto record = std::make_shared<MultiplierInfo>();
        // The index must be below the number of titles of this table; at() checks that only in
        // builds with assertions on.
        record->area = titles.at(row.title);
        record->code = text(row.code);
        record->name = text(row.name);
        record->latitude = row.latitude;
        record->longitude = row.longitude;
        // The record must be complete by now, because afterwards it belongs to a table that other
        // threads may read without a lock.
        RegionTables::insert(table, std::move(record));
    }
    return table;
}

// One process-wide table per operation; the function-local static makes the first build
// happen exactly once even when several threads ask at the same time.
template <CountyTableId Id> const RegionTable& sharedTable()
{
    // Each id makes its own instance of this function and so has its own static. The counter sits
    // inside the initialiser, so later calls do not raise it.
    static const RegionTable table = [] {
        g_buildCount.fetch_add(1, std::memory_order_relaxed);
        // The id is used directly as a position in the data, so the order of the enumerators must
        // follow the order of the tables.
        return buildTable(kCountyTables[int(Id)]);
    }();
    return table;
}

using Accessor = const RegionTable& (*)();

// Holds the accessor and not the table, so filling the name map builds no county table. The index
// lets buildUnshared() reach the row data without calling the accessor.
struct NamedTable {
    Accessor accessor;
    int index;
};

// Operation name -> accessor and row data (the accessors stand in the order of the data).
const QHash<QString, NamedTable>& namedTables()
{
    static const QHash<QString, NamedTable> byName = [] {
        const Accessor accessors[] = {
            &UnitedStatesCounties::alabamaCounties,
            &UnitedStatesCounties::arizonaCounties,
            &UnitedStatesCounties::arkansasCounties,
            &UnitedStatesCounties::californiaCounties,
            &UnitedStatesCounties::coloradoCounties,
            &UnitedStatesCounties::delawareCounties,
            &UnitedStatesCounties::floridaCounties,
            &UnitedStatesCounties::georgiaCounties,
            &UnitedStatesCounties::hawaiiCounties,
            &UnitedStatesCounties::illinoisCounties,
            &UnitedStatesCounties::idahoCounties,
            &UnitedStatesCounties::indianaCounties,
            &UnitedStatesCounties::kansasCounties,
            &UnitedStatesCounties::kentuckyCounties,
            &UnitedStatesCounties::iowaCounties,
            &UnitedStatesCounties::louisianaParishes,
            &UnitedStatesCounties::maineCounties,
            &UnitedStatesCounties::marylandDCCounties,
            &UnitedStatesCounties::michiganCounties,
            &UnitedStatesCounties::minnesotaCounties,
            &UnitedStatesCounties::missouriCounties,
            &UnitedStatesCounties::nebraskaCounties,
            &UnitedStatesCounties::newMexicoCounties,
            &UnitedStatesCounties::nevadaCounties,
            &UnitedStatesCounties::newJerseyCounties,
            &UnitedStatesCounties::newYorkCounties,
            &UnitedStatesCounties::northCarolinaCounties,
            &UnitedStatesCounties::northDakotaCounties,
            &UnitedStatesCounties::ohioCounties,
            &UnitedStatesCounties::oklahomaCounties,
            &UnitedStatesCounties::pennsylvaniaCounties,
            &UnitedStatesCounties::neqpCounties,
            &UnitedStatesCounties::seventhCallAreaCounties,
            &UnitedStatesCounties::southCarolinaCounties,
            &UnitedStatesCounties::southDakotaCounties,
            &UnitedStatesCounties::tennesseeCounties,
            &UnitedStatesCounties::texasCounties,
            &UnitedStatesCounties::vermontCounties,
            &UnitedStatesCounties::virginiaCounties,
            &UnitedStatesCounties::washingtonCounties,
            &UnitedStatesCounties::westVirginiaCounties,
            &UnitedStatesCounties::wisconsinCounties,
        };
        // This catches a missing or surplus accessor but not two in swapped places. After a swap
        // tableNamed() would return another state's table under the name, so add an accessor at
        // the position its data has.
        static_assert(std::size(accessors) == std::size(kCountyTables));
        QHash<QString, NamedTable> map;
        map.reserve(kTableCount);
        for (int i = 0; i < kTableCount; ++i) {
            const QString name = QString::fromLatin1(kCountyTables[i].operation);
            // A name that occurs twice would replace the earlier entry, so operation names must be
            // unique.
            map.insert(name, NamedTable{accessors[i], i});
        }
        return map;
    }();
    return byName;
}

// The list does not own its elements: the array behind it lives only as long as the variable the
// list was initialised in. The codes therefore have to be copied into strings within that scope,
// as the loop below does.
struct NeqpState {
    const char16_t* state;
    std::initializer_list<const char16_t*> codes;
};

} // namespace

// The argument serves both as the method's name and as the enumerator, so a name without a
// matching id does not compile.
#define QL_COUNTY_ACCESSOR(op)                                                                               \
    const RegionTable& UnitedStatesCounties::op()                                                            \
    {                                                                                                        \
        return sharedTable<CountyTableId::op>();                                                             \
    }

QL_COUNTY_ACCESSOR(alabamaCounties)
QL_COUNTY_ACCESSOR(arizonaCounties)
QL_COUNTY_ACCESSOR(arkansasCounties)
QL_COUNTY_ACCESSOR(californiaCounties)
QL_COUNTY_ACCESSOR(coloradoCounties)
QL_COUNTY_ACCESSOR(delawareCounties)
QL_COUNTY_ACCESSOR(floridaCounties)
QL_COUNTY_ACCESSOR(georgiaCounties)
QL_COUNTY_ACCESSOR(hawaiiCounties)
QL_COUNTY_ACCESSOR(illinoisCounties)
QL_COUNTY_ACCESSOR(idahoCounties)
QL_COUNTY_ACCESSOR(indianaCounties)
QL_COUNTY_ACCESSOR(kansasCounties)
QL_COUNTY_ACCESSOR(kentuckyCounties)
QL_COUNTY_ACCESSOR(iowaCounties)
QL_COUNTY_ACCESSOR(louisianaParishes)
QL_COUNTY_ACCESSOR(maineCounties)
QL_COUNTY_ACCESSOR(marylandDCCounties)
QL_COUNTY_ACCESSOR(michiganCounties)
QL_COUNTY_ACCESSOR(minnesotaCounties)
QL_COUNTY_ACCESSOR(missouriCounties)
QL_COUNTY_ACCESSOR(nebraskaCounties)
QL_COUNTY_ACCESSOR(newMexicoCounties)
QL_COUNTY_ACCESSOR(nevadaCounties)
QL_COUNTY_ACCESSOR(newJerseyCounties)
QL_COUNTY_ACCESSOR(newYorkCounties)
QL_COUNTY_ACCESSOR(northCarolinaCounties)
QL_COUNTY_ACCESSOR(northDakotaCounties)
QL_COUNTY_ACCESSOR(ohioCounties)
QL_COUNTY_ACCESSOR(oklahomaCounties)
QL_COUNTY_ACCESSOR(pennsylvaniaCounties)
QL_COUNTY_ACCESSOR(neqpCounties)
QL_COUNTY_ACCESSOR(seventhCallAreaCounties)
QL_COUNTY_ACCESSOR(southCarolinaCounties)
QL_COUNTY_ACCESSOR(southDakotaCounties)
QL_COUNTY_ACCESSOR(tennesseeCounties)
QL_COUNTY_ACCESSOR(texasCounties)
QL_COUNTY_ACCESSOR(vermontCounties)
QL_COUNTY_ACCESSOR(virginiaCounties)
QL_COUNTY_ACCESSOR(washingtonCounties)
QL_COUNTY_ACCESSOR(westVirginiaCounties)
QL_COUNTY_ACCESSOR(wisconsinCounties)

#undef QL_COUNTY_ACCESSOR

const RegionTable* UnitedStatesCounties::tableNamed(QStringView operationName)
{
    // The hash has QString keys, so the view is first copied into a string; the match is exact,
    // including case.
    const auto& byName = namedTables();
    const auto it = byName.constFind(operationName.toString());
    // Calling the accessor may build the table here. The address stays valid for later use because
    // it points to a static, not to something in the map.
    return it == byName.cend() ? nullptr : &it->accessor();
}

bool UnitedStatesCounties::hasTableNamed(QStringView operationName)
{
    // Only the name map is consulted, so asking builds no county table.
    return namedTables().contains(operationName.toString());
}

const QStringList& UnitedStatesCounties::tableNames()
{
    // Taken from the data and not from the map, because a QHash gives its keys in no dependable
    // order.
    static const QStringList names = [] {
        QStringList out;
        out.reserve(kTableCount);
        for (const CountyTableSpec& layout : kCountyTables)
            out.append(QString::fromLatin1(layout.operation));
        return out;
    }();
    return names;
}

std::optional<QStringList> UnitedStatesCounties::neqpCountiesForState(const QString& stateCode)
{
    // Codes repeat between states: WAS stands under ME, RI and VT. A code from these lists names a
    // county only together with its state.
    static const QHash<QString, QStringList> byState = [] {
        const NeqpState states[] = {
            {u"CT", {u"CAP", u"GBR", u"LCR", u"NAU", u"NOE", u"NOW", u"SOE", u"SOC", u"WES"}},
            {u"MA",
             {u"BAR", u"BER", u"BRI", u"DUK", u"ESS", u"FRA", u"HMD", u"HMP", u"MID", u"NAN", u"NOR", u"PLY",
              u"SUF", u"WOR"}},
            {u"ME",
             {u"AND", u"ARO", u"CUM", u"FRA", u"HAN", u"KEN", u"KNO", u"LIN", u"OXF", u"PEN", u"PIS", u"SAG",
              u"SOM", u"WAL", u"WAS", u"YOR"}},
            {u"NH", {u"BEL", u"CAR", u"CHE", u"COO", u"GRA", u"HIL", u"MER", u"ROC", u"STR", u"SUL"}},
            {u"RI", {u"BRI", u"KEN", u"NEW", u"PRO", u"WAS"}},
            {u"VT",
             {u"ADD", u"BEN", u"CAL", u"CHI", u"ESS", u"FRA", u"GRA", u"LAM", u"ORA", u"ORL", u"RUT", u"WAS",
              u"WNH", u"WND"}},
        };
        QHash<QString, QStringList> map;
        for (const NeqpState& s : states) {
            QStringList codes;
            for (const char16_t* code : s.codes)
                codes.append(QString::fromUtf16(code));
            map.insert(QString::fromUtf16(s.state), codes);
        }
        return map;
    }();
    const auto it = byState.constFind(stateCode);
    // The match is by exact text, so "ct" ends here. The empty optional lets the caller tell an
    // unknown state from a list without codes.
    if (it == byState.cend()) {
        // The caller's text is an argument, never part of the format.
        qWarning().noquote() << QStringLiteral("%1 bad state code '%2'")
                                    .arg(QStringLiteral("UnitedStatesCounties::neqpCountiesForState"),
                                         stateCode);
        return std::nullopt;
    }
    // The caller gets its own list; changing it does not touch the kept one.
    return *it;
}

int UnitedStatesCounties::buildCount()
{
    // A build counts from its start, since sharedTable() adds one before it fills the table;
    // tables from buildUnshared() are not included.
    return g_buildCount.load(std::memory_order_relaxed);
}

RegionTable UnitedStatesCounties::buildUnshared(QStringView operationName)
{
    const auto& byName = namedTables();
    const auto it = byName.constFind(operationName.toString());
    // The index leads straight to the rows, so no shared table comes into being as a side effect.
    return it == byName.cend() ? RegionTable() : buildTable(kCountyTables[it->index]);
}
