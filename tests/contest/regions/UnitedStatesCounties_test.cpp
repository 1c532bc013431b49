/*
 * Pins down the county tables of UnitedStatesCounties: their codes, titles, names, padding, lookup
 * by name and one-time building. Tests reach a table through its accessor or through tableNamed(),
 * and record() turns a code into a borrowed record pointer. allEntries() flattens the tables into
 * normalized entries for the two tests that compare names with census data and codes with names.
 * The tables and buildCount() live as long as the process, so what one test builds is visible to
 * the next, and the threading test allows for that.
 */
#include "contest/regions/UnitedStatesCounties.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "contest/regions/UnitedStatesCountiesExpected.h"
#include "support/TestProfile.h"

namespace {

// Without a length argument fromUtf16 reads up to the terminating zero, so the literal must be
// zero-terminated.
QString str(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Sorting makes the comparison independent of the order in which the table hands out its keys.
QStringList sortedKeys(const RegionTable& table)
{
    QStringList keys = table.keys();
    keys.sort();
    return keys;
}

// Looks up the exact code and returns null when it is missing, which callers test before they
// dereference. The pointer is borrowed: the table's smart pointer owns the record, so the result
// must not outlive the table's hold on it.
const MultiplierInfo* record(const RegionTable& table, const QString& code)
{
    const auto it = table.constFind(code);
    return it == table.cend() ? nullptr : it->get();
}

// Two-letter state code of each single-state table.
const QHash<QString, QString>& stateOfTable()
{
    // The two regional tables, neqpCounties and seventhCallAreaCounties, are left out because they
    // span several states. A new single-state table needs an entry here, otherwise value() returns
    // an empty state and the census comparison groups its names under the wrong key.
    static const QHash<QString, QString> map = {
        {"alabamaCounties", "AL"},      {"arizonaCounties", "AZ"},       {"arkansasCounties", "AR"},
        {"californiaCounties", "CA"},   {"coloradoCounties", "CO"},      {"delawareCounties", "DE"},
        {"floridaCounties", "FL"},      {"georgiaCounties", "GA"},       {"hawaiiCounties", "HI"},
        {"illinoisCounties", "IL"},     {"idahoCounties", "ID"},         {"indianaCounties", "IN"},
        {"kansasCounties", "KS"},       {"kentuckyCounties", "KY"},      {"iowaCounties", "IA"},
        {"louisianaParishes", "LA"},    {"maineCounties", "ME"},         {"marylandDCCounties", "MD"},
        {"michiganCounties", "MI"},     {"minnesotaCounties", "MN"},     {"missouriCounties", "MO"},
        {"nebraskaCounties", "NE"},     {"newMexicoCounties", "NM"},     {"nevadaCounties", "NV"},
        {"newJerseyCounties", "NJ"},    {"newYorkCounties", "NY"},       {"northCarolinaCounties", "NC"},
        {"northDakotaCounties", "ND"},  {"ohioCounties", "OH"},          {"oklahomaCounties", "OK"},
        {"pennsylvaniaCounties", "PA"}, {"southCarolinaCounties", "SC"}, {"southDakotaCounties", "SD"},
        {"tennesseeCounties", "TN"},    {"texasCounties", "TX"},         {"vermontCounties", "VT"},
        {"virginiaCounties", "VA"},     {"washingtonCounties", "WA"},    {"westVirginiaCounties", "WV"},
        {"wisconsinCounties", "WI"},
    };
    return map;
}

// Covers the six New England states and the eight of the 7QP table. Vermont serves two tables,
// since both neqpCounties and vermontCounties append the state's name to the county's.
const QHash<QString, QString>& stateNames()
{
    static const QHash<QString, QString> map = {
        {"CT", "Connecticut"},  {"ME", "Maine"},   {"MA", "Massachusetts"}, {"NH", "New Hampshire"},
        {"RI", "Rhode Island"}, {"VT", "Vermont"}, {"AZ", "Arizona"},       {"ID", "Idaho"},
        {"MT", "Montana"},      {"NV", "Nevada"},  {"OR", "Oregon"},        {"UT", "Utah"},
        {"WA", "Washington"},   {"WY", "Wyoming"},
    };
    return map;
}

// A record as the census would name it: trimmed, without what the table adds to the county's
// own name (" County" in New York and Delaware, the state's name in New England and Vermont).
struct CountyEntry {
    QString state;   // two-letter state code
    // For INJAY these are JAY, for KDE just K. The abbreviation test matches them against the
    // name, so anything that does not come from the county's name has to be gone.
    QString letters; // the code without its state prefix
    QString name;
    // The accessor's name as text. Joined with the code or the state by a slash, it forms the keys
    // used for exception lists and for grouping.
    QString operation;
    // Kept exactly as in the table, prefix included, so a failure message can point at the real
    // record.
    QString code;
};

// Walks every named table and undoes each table's own conventions for codes and names, so that
// callers can treat the entries alike. It builds a new vector on each call. A table with a new
// naming habit needs its own case here, or the census and abbreviation tests will report its
// records.
std::vector<CountyEntry> allEntries()
{
    std::vector<CountyEntry> out;
    for (const QString& op : UnitedStatesCounties::tableNames()) {
        // The result is dereferenced unchecked, which relies on every name in tableNames() having
        // a table.
        const RegionTable& table = *UnitedStatesCounties::tableNamed(op);
        // These two tables mix states, so the state has to come from the first two characters of
        // the code instead of from the table's name.
        const bool regional = op == u"neqpCounties" || op == u"seventhCallAreaCounties";
        for (const auto& r : table) {
            CountyEntry e;
            e.operation = op;
            e.code = r->code;
            e.state = regional ? r->code.left(2) : stateOfTable().value(op);
            // Regional, Indiana and Nevada codes open with the state's two letters: MEAND gives
            // AND, NVCAR gives CAR. Other tables store the bare county letters.
            e.letters =
                regional || op == u"indianaCounties" || op == u"nevadaCounties" ? r->code.mid(2) : r->code;
            if (op == u"delawareCounties") // the county's initial, then "DE"
                e.letters = r->code.left(1);
            // The title decides, not the last letter: the city code FXX becomes FX, while the
            // county code FFX keeps its X because its title is Virginia Counties.
            if (r->area == u"Virginia Cities") // independent cities end in "X"
                e.letters.chop(1);
            // Trimming comes before the chops below, since chop() counts from the end and trailing
            // blanks would shift the cut.
            e.name = r->name.trimmed();
            // chop() removes seven characters without looking at them, so "Kings County" becomes
            // "Kings". This only works while every name in both tables carries the ending; the
            // given-names test checks that for New York and spells out K, N and S for Delaware.
            if (op == u"newYorkCounties" || op == u"delawareCounties")
                e.name.chop(QStringLiteral(" County").size());
            // The extra one is the blank before the state's name: "Addison Vermont" loses 7 + 1
            // characters and leaves "Addison".
            if (op == u"neqpCounties" || op == u"vermontCounties")
                e.name.chop(stateNames().value(e.state).size() + 1);
            out.push_back(e);
        }
    }
    return out;
}

} // namespace

// Compares each table with the expected list in both directions, then checks that every record is
// filled in where it should be and untouched elsewhere. Adding or dropping a county means changing
// the expected codes, their count and the total at the end.
TEST(UnitedStatesCountiesTest, EveryTableHoldsExactlyItsCodes)
{
    int total = 0;
    ASSERT_EQ(std::size(kExpectedCountyCodes), size_t(42));
    for (const ExpectedCountyCodes& expected : kExpectedCountyCodes) {
        SCOPED_TRACE(expected.operation);
        const RegionTable& table = expected.accessor();
        QStringList codes = QString::fromLatin1(expected.codes).split(u' ', Qt::SkipEmptyParts);
        codes.sort();
        // Checks the expected list against its own count first, so a slip in the list can be told
        // from a slip in the table.
        EXPECT_EQ(codes.size(), expected.count);
        EXPECT_EQ(table.size(), expected.count);
        // Equal sorted lists rule out missing, extra and misspelled codes at once, where equal
        // sizes alone would let one code stand in for another.
        EXPECT_EQ(sortedKeys(table), codes);
        total += int(table.size());

        // A default-built record serves as the yardstick, so fields without a literal value below
        // are compared with whatever a new record holds.
        const MultiplierInfo fresh;
        // Hawaii is the one table whose records carry coordinates; in the other tables both must
        // stay at zero.
        const bool hawaii = QLatin1String(expected.operation) == QLatin1String("hawaiiCounties");
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            const MultiplierInfo& r = *it.value();
            SCOPED_TRACE(it.key().toStdString());
            // Each record repeats its key, and code that walks only the values, such as
            // allEntries(), depends on the two agreeing.
            EXPECT_EQ(r.code, it.key());
            EXPECT_FALSE(r.name.isEmpty());
            EXPECT_FALSE(r.area.isEmpty());
            // Fields the tables do not set keep a new record's values.
            EXPECT_EQ(r.continent, fresh.continent);
            EXPECT_EQ(r.continent, QStringLiteral("Unknown"));
            EXPECT_EQ(r.prefix, fresh.prefix);
            EXPECT_EQ(r.iota, fresh.iota);
            EXPECT_EQ(r.cqZone, 0u);
            EXPECT_EQ(r.ituZone, 0u);
            EXPECT_EQ(r.utOffset, 0.0);
            EXPECT_FALSE(r.isWaeCountry);
            EXPECT_EQ(r.totalWorkedCount(), 0u);
            if (hawaii) {
                EXPECT_NE(r.latitude, 0.0);
                EXPECT_NE(r.longitude, 0.0);
            } else {
                EXPECT_EQ(r.latitude, 0.0);
                EXPECT_EQ(r.longitude, 0.0);
            }
        }
    }
    EXPECT_EQ(total, 3186);
}

// Titles are compared character for character because they act as group keys: groupTitles()
// collects them and the padding test picks a width by title. A changed spelling would therefore
// move records to another group.
TEST(UnitedStatesCountiesTest, TitlesAreExact)
{
    // Single-title tables.
    const struct {
        const RegionTable& (*accessor)();
        const char16_t* title;
    } single[] = {
        {&UnitedStatesCounties::alabamaCounties, u"Alabama Counties"},
        {&UnitedStatesCounties::coloradoCounties, u"CO Counties"},
        {&UnitedStatesCounties::delawareCounties, u"Deleware Counties"},
        {&UnitedStatesCounties::louisianaParishes, u"Louisiana Parishes"},
        {&UnitedStatesCounties::newYorkCounties, u"New York Counties"},
        {&UnitedStatesCounties::tennesseeCounties, u"Tennessee Counties"},
        {&UnitedStatesCounties::texasCounties, u"Texas Counties"},
        {&UnitedStatesCounties::vermontCounties, u"Vermont Counties"},
        {&UnitedStatesCounties::wisconsinCounties, u"Wisconsin Counties"},
    };
    for (const auto& c : single) {
        SCOPED_TRACE(str(c.title).toStdString());
        // "All" heads the list ahead of the table's own titles, so a table with one title gives
        // exactly two entries.
        EXPECT_EQ(RegionTables::groupTitles(c.accessor()), (QStringList{"All", str(c.title)}));
    }

    // Tables with several titles: code -> title, and how many records each title holds.
    const struct {
        const RegionTable& (*accessor)();
        // One sample record stands for its group; the title is read from it and then counted over
        // the whole table.
        const char16_t* code;
        const char16_t* title;
        // Counting catches a record filed under a neighbouring title, which the sample code alone
        // would miss. Hawaii's rows, for instance, add up to 4 + 3 + 1 + 4 + 2 = 14 records.
        int recordsWithTitle;
    } grouped[] = {
        {&UnitedStatesCounties::hawaiiCounties, u"HIL", u"Hawai`i County", 4},
        {&UnitedStatesCounties::hawaiiCounties, u"LNI", u"Maui County", 3},
        {&UnitedStatesCounties::hawaiiCounties, u"KAL", u"Kalawao County", 1},
        {&UnitedStatesCounties::hawaiiCounties, u"PRL", u"Honolulu County (O`ahu)", 4},
        {&UnitedStatesCounties::hawaiiCounties, u"NII", u"Kaua`i County", 2},
        {&UnitedStatesCounties::marylandDCCounties, u"BCT", u"Maryland Counties", 23},
        {&UnitedStatesCounties::marylandDCCounties, u"BAL", u"City", 1},
        {&UnitedStatesCounties::marylandDCCounties, u"WDC", u"DC", 1},
        {&UnitedStatesCounties::virginiaCounties, u"FXX", u"Virginia Cities", 38},
        {&UnitedStatesCounties::virginiaCounties, u"FFX", u"Virginia Counties", 95},
        {&UnitedStatesCounties::neqpCounties, u"CTWES", u"Connecticut NEQP Counties", 9},
        {&UnitedStatesCounties::neqpCounties, u"MEAND", u"Maine NEQP Counties", 16},
        {&UnitedStatesCounties::neqpCounties, u"MAHMD", u"Massachusetts NEQP Counties", 14},
        {&UnitedStatesCounties::neqpCounties, u"NHSUL", u"New Hampshire NEQP Counties", 10},
        {&UnitedStatesCounties::neqpCounties, u"RIWAS", u"Rhode Island NEQP Counties", 5},
        {&UnitedStatesCounties::neqpCounties, u"VTWND", u"Vermont NEQP Counties", 14},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"AZGHM", u"Arizona 7QP Counties", 15},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"IDADA", u"Idaho 7QP Counties", 44},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"MTLIU", u"Montana 7QP Counties", 56},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"NVCAR", u"Nevada 7QP Counties", 17},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"ORWCO", u"Oregon 7QP Counties", 36},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"UTWST", u"Utah 7QP Counties", 29},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"WAKTP", u"Washington 7QP Counties", 39},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"WYWES", u"Wyoming 7QP Counties", 23},
    };
    for (const auto& c : grouped) {
        SCOPED_TRACE(str(c.code).toStdString());
        const MultiplierInfo* r = record(c.accessor(), str(c.code));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->area, str(c.title));
        const auto& table = c.accessor();
        // Counts by the area found in the sample record, which the line above has already matched
        // to the expected title.
        EXPECT_EQ(std::count_if(table.cbegin(), table.cend(),
                                [&](const MultiplierInfoPtr& p) { return p->area == r->area; }),
                  c.recordsWithTitle);
    }
    // Five county titles plus "All".
    EXPECT_EQ(RegionTables::groupTitles(UnitedStatesCounties::hawaiiCounties()).size(), 6);
    EXPECT_EQ(RegionTables::groupTitles(UnitedStatesCounties::marylandDCCounties()),
              (QStringList{"All", "City", "DC", "Maryland Counties"}));
}

// Spells out names whose characters or wording are easy to alter by accident. Three different
// marks are in use and must not be unified: a grave accent in Hawaii, a plain apostrophe in Iowa's
// O'Brien and a right single quotation mark in Maryland.
TEST(UnitedStatesCountiesTest, GivenNamesAreExactByCodePoint)
{
    const struct {
        const RegionTable& (*accessor)();
        const char16_t* code;
        const char16_t* name;
    } cases[] = {
        {&UnitedStatesCounties::hawaiiCounties, u"PRL", u"Pearl Harbor Area"},
        {&UnitedStatesCounties::hawaiiCounties, u"LNI", u"Lana\u0060i"},
        {&UnitedStatesCounties::hawaiiCounties, u"KAU", u"Kaua\u0060i"},
        {&UnitedStatesCounties::iowaCounties, u"OBR", u"O\u0027Brien"},
        {&UnitedStatesCounties::marylandDCCounties, u"PGE", u"Prince George\u2019s"},
        {&UnitedStatesCounties::marylandDCCounties, u"QAN", u"Queen Anne\u2019s"},
        {&UnitedStatesCounties::marylandDCCounties, u"STM", u"St. Mary\u2019s"},
        {&UnitedStatesCounties::marylandDCCounties, u"BAL", u"Baltimore City"},
        {&UnitedStatesCounties::marylandDCCounties, u"BCT", u"Baltimore County"},
        {&UnitedStatesCounties::marylandDCCounties, u"WDC", u"Washington DC"},
        {&UnitedStatesCounties::newMexicoCounties, u"DON", u"Do\u00F1a Ana"},
        {&UnitedStatesCounties::floridaCounties, u"DAD", u"Miami-Dade"},
        {&UnitedStatesCounties::missouriCounties, u"STL", u"St. Louis city"},
        {&UnitedStatesCounties::missouriCounties, u"SLC", u"St. Louis"},
        {&UnitedStatesCounties::southDakotaCounties, u"OGLA", u"Oglala Lakota (Former Shannon county)"},
        {&UnitedStatesCounties::newYorkCounties, u"KIN", u"Kings County"},
        {&UnitedStatesCounties::newYorkCounties, u"STL", u"St. Lawrence County"},
        {&UnitedStatesCounties::delawareCounties, u"KDE", u"Kent County"},
        {&UnitedStatesCounties::delawareCounties, u"NDE", u"New Castle County"},
        {&UnitedStatesCounties::delawareCounties, u"SDE", u"Sussex County"},
        {&UnitedStatesCounties::vermontCounties, u"ADD", u"Addison Vermont"},
        {&UnitedStatesCounties::vermontCounties, u"GRA", u"Grand Isle Vermont"},
        {&UnitedStatesCounties::neqpCounties, u"MEAND", u"Androscoggin Maine"},
        {&UnitedStatesCounties::neqpCounties, u"RIWAS", u"Washington Rhode Island"},
        {&UnitedStatesCounties::neqpCounties, u"CTCAP", u"Capital Region Connecticut"},
        {&UnitedStatesCounties::neqpCounties, u"CTGBR", u"Greater Bridgeport Connecticut"},
        {&UnitedStatesCounties::neqpCounties, u"CTLCR", u"Lower CT River Connecticut"},
        {&UnitedStatesCounties::neqpCounties, u"CTNAU", u"Naugatuck Valley Connecticut"},
        {&UnitedStatesCounties::neqpCounties, u"CTNOE", u"Northeastern Connecticut"},
        {&UnitedStatesCounties::neqpCounties, u"CTNOW", u"Northwest Hills Connecticut"},
        {&UnitedStatesCounties::neqpCounties, u"CTSOE", u"Southeastern Connecticut"},
        {&UnitedStatesCounties::neqpCounties, u"CTSOC", u"South Central Connecticut"},
        {&UnitedStatesCounties::neqpCounties, u"CTWES", u"Western Connecticut"},
        // Abbreviations that are easy to get wrong.
        {&UnitedStatesCounties::alabamaCounties, u"CHMB", u"Chambers"},
        {&UnitedStatesCounties::alabamaCounties, u"CHOU", u"Calhoun"},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"WAKTP", u"Kitsap"},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"WAKTT", u"Kittitas"},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"MTPWD", u"Powder River"},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"MTPWL", u"Powell"},
        {&UnitedStatesCounties::seventhCallAreaCounties, u"MTLIU", u"Liberty"},
        {&UnitedStatesCounties::pennsylvaniaCounties, u"BUX", u"Bucks"},
        {&UnitedStatesCounties::pennsylvaniaCounties, u"DCO", u"Delaware"},
        {&UnitedStatesCounties::illinoisCounties, u"BURO", u"Bureau"},
        {&UnitedStatesCounties::nevadaCounties, u"NVCAR", u"Carson City"},
        {&UnitedStatesCounties::southCarolinaCounties, u"ABBE", u"Abbeville"},
        {&UnitedStatesCounties::southDakotaCounties, u"BONH", u"Bon Homme"},
        {&UnitedStatesCounties::louisianaParishes, u"SMT", u"St. Martin"},
        {&UnitedStatesCounties::louisianaParishes, u"SMAR", u"St. Mary"},
        {&UnitedStatesCounties::georgiaCounties, u"CHAT", u"Chattahoochee"},
        {&UnitedStatesCounties::georgiaCounties, u"CHTM", u"Chatham"},
        {&UnitedStatesCounties::georgiaCounties, u"CHGA", u"Chattooga"},
        {&UnitedStatesCounties::wisconsinCounties, u"FON", u"Fond du Lac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(str(c.code).toStdString());
        const MultiplierInfo* r = record(c.accessor(), str(c.code));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->name, str(c.name));
    }
    const MultiplierInfo* prl = record(UnitedStatesCounties::hawaiiCounties(), "PRL");
    ASSERT_NE(prl, nullptr);
    // EXPECT_DOUBLE_EQ tolerates a few units in the last place, so the decimal literals need not
    // match bit for bit.
    EXPECT_DOUBLE_EQ(prl->latitude, 21.3542);
    EXPECT_DOUBLE_EQ(prl->longitude, -158.0417);

    // Every New York name ends in " County"; no name anywhere holds a modifier letter apostrophe.
    for (const auto& r : UnitedStatesCounties::newYorkCounties())
        EXPECT_TRUE(r->name.endsWith(u" County")) << r->name.toStdString();
    // U+02BB is the character often used for the Hawaiian okina. The tables write a grave accent
    // in its place, and both the name and the title are searched in all tables, not just Hawaii's.
    for (const QString& op : UnitedStatesCounties::tableNames())
        for (const auto& r : *UnitedStatesCounties::tableNamed(op))
            EXPECT_FALSE(r->name.contains(QChar(0x02BB)) || r->area.contains(QChar(0x02BB)))
                << r->code.toStdString();
}

// Some tables pad their names with trailing blanks to a fixed width, and the blanks are part of
// the stored value. The first half compares samples exactly, the second half checks the width of
// every record.
TEST(UnitedStatesCountiesTest, PaddingCountsCharactersNotBytes)
{
    const struct {
        const RegionTable& (*accessor)();
        const char16_t* code;
        const char16_t* name;
    } cases[] = {
        {&UnitedStatesCounties::indianaCounties, u"INJAY", u"Jay        "},
        {&UnitedStatesCounties::indianaCounties, u"INBAR", u"Bartholomew"},
        {&UnitedStatesCounties::kansasCounties, u"ELK", u"Elk         "},
        {&UnitedStatesCounties::kansasCounties, u"LEA", u"Leavenworth "},
        {&UnitedStatesCounties::kansasCounties, u"POT", u"Pottawatomie"},
        {&UnitedStatesCounties::tennesseeCounties, u"ANDE", u"Anderson  "},
        {&UnitedStatesCounties::tennesseeCounties, u"CUMB", u"Cumberland"},
        {&UnitedStatesCounties::tennesseeCounties, u"VANB", u"Van Buren "},
        {&UnitedStatesCounties::tennesseeCounties, u"DEKA", u"DeKalb    "},
        {&UnitedStatesCounties::texasCounties, u"ANDE", u"Anderson      "},
        {&UnitedStatesCounties::texasCounties, u"COLW", u"Collingsworth "},
        {&UnitedStatesCounties::virginiaCounties, u"FXX", u"Fairfax         "},
        {&UnitedStatesCounties::virginiaCounties, u"FFX", u"Fairfax       "},
        {&UnitedStatesCounties::virginiaCounties, u"COX", u"Colonial Heights"},
        {&UnitedStatesCounties::virginiaCounties, u"KQN", u"King and Queen"},
        {&UnitedStatesCounties::southCarolinaCounties, u"ANDE", u"Anderson"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(str(c.code).toStdString());
        const MultiplierInfo* r = record(c.accessor(), str(c.code));
        ASSERT_NE(r, nullptr);
        // Compared without trimming, so one blank too many or too few fails: "Jay" needs eight
        // blanks to reach the width of "Bartholomew", which is 11.
        EXPECT_EQ(r->name, str(c.name));
    }

    // Width per table (per title for Virginia); every other table holds trimmed names.
    const QHash<QString, int> widthByTitle = {
        {"Indiana Counties", 11}, {"Kansas Counties", 12}, {"Tennessee Counties", 10},
        {"Texas Counties", 14},   {"Virginia Cities", 16}, {"Virginia Counties", 14},
    };
    for (const QString& op : UnitedStatesCounties::tableNames()) {
        for (const auto& r : *UnitedStatesCounties::tableNamed(op)) {
            SCOPED_TRACE(r->code.toStdString());
            // Looking up by title rather than by table lets Virginia have two widths, 16 for
            // cities and 14 for counties. The default of -1 marks a title that is not padded.
            const int width = widthByTitle.value(r->area, -1);
            if (width < 0) {
                EXPECT_EQ(r->name, r->name.trimmed());
            } else {
                // size() counts UTF-16 units, so a character outside ASCII takes one place here
                // even where its UTF-8 form needs two bytes.
                EXPECT_EQ(r->name.size(), width) << r->name.toStdString();
                EXPECT_FALSE(r->name.trimmed().isEmpty());
                // Padding belongs on the right only; a leading blank would satisfy the width check
                // and still be wrong.
                EXPECT_FALSE(r->name.front().isSpace());
            }
        }
    }
}

// Builds a list of county names per state from the census adjacency file and compares it with
// every table that holds census counties. The file repeats each county many times, so a majority
// vote settles its name before the suffix and state are split off. The table side comes from
// allEntries(), with known differences taken out of both sides first.
TEST(UnitedStatesCountiesTest, NamesAgreeWithTheCensusCountyList)
{
    const QString path = TestProfile::sharedDataPath("county_adjacency.txt");
    // The data file is optional, and without it the test reports itself as skipped rather than
    // failed.
    if (path.isEmpty())
        GTEST_SKIP() << "county_adjacency.txt is not in the shared data folder";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));

    // For each FIPS code, the name most of its entries give (both columns count).
    QHash<QString, QHash<QString, int>> votes;
    while (!file.atEnd()) {
        // Latin-1 maps each byte to one character, which keeps the ñ of Doña Ana intact. Both
        // line-end characters are removed, so files with either kind of line ending read the same.
        const QString line = QString::fromLatin1(file.readLine()).remove(u'\r').remove(u'\n');
        const QStringList cols = line.split(u'\t');
        // Columns come in pairs of name and code. The i + 1 bound ignores a lone last column
        // instead of reading past the end.
        for (int i = 0; i + 1 < cols.size(); i += 2) {
            QString name = cols[i].trimmed();
            // An empty name skips only its own pair, so the second pair on the same line still
            // gets its vote.
            if (name.isEmpty())
                continue;
            name.remove(u'"');
            // Both lookups create missing entries, and a new count starts at zero, so the first
            // sighting becomes 1.
            votes[cols[i + 1].trimmed()][name] += 1;
        }
    }
    // Guards against a truncated or differently laid out file, which would otherwise show up as a
    // flood of missing names.
    ASSERT_GT(votes.size(), 3000);
    QHash<QString, QStringList> census; // state -> county names
    for (auto it = votes.cbegin(); it != votes.cend(); ++it) {
        QString best;
        int most = 0;
        // On a tie the name that sorts first wins. QHash iterates in no fixed order, so without
        // this rule the result could change from run to run.
        for (auto v = it->cbegin(); v != it->cend(); ++v)
            if (v.value() > most || (v.value() == most && v.key() < best)) {
                best = v.key();
                most = v.value();
            }
        // The last comma splits name and state: in "Otter Tail County, MN" it sits at 17, so
        // mid(19) gives MN and left(17) gives "Otter Tail County". A name without a comma yields
        // -1 and stops the test.
        const qsizetype comma = best.lastIndexOf(u", ");
        ASSERT_GT(comma, 0) << best.toStdString();
        const QString state = best.mid(comma + 2);
        QString name = best.left(comma);
        // At most one ending is removed, and the match is case-sensitive, so a name ending in "
        // City" keeps it. A county and a city of the same name both shrink to that name and stay
        // in the list twice.
        for (const auto suffix : {u" County", u" Parish", u" city"}) {
            const QString s = QString::fromUtf16(suffix);
            if (name.endsWith(s)) {
                name.chop(s.size());
                break;
            }
        }
        census[state].append(name);
    }
    // The file's own slips are outvoted.
    EXPECT_TRUE(census["MN"].contains("Otter Tail"));
    EXPECT_TRUE(census["MN"].contains("Watonwan"));
    EXPECT_FALSE(census["MN"].contains("Watowan"));
    EXPECT_TRUE(census["NM"].contains(QStringLiteral("Do\u00F1a Ana")));

    // Names the tables fix themselves, and the census names they stand for.
    const QSet<QString> ownNames = {"marylandDCCounties/BAL", "marylandDCCounties/BCT",
                                    "marylandDCCounties/WDC", "missouriCounties/STL",
                                    "southDakotaCounties/OGLA"};
    // Baltimore is listed twice because the county and the city are the same name once their
    // suffixes are gone, and each occurrence has to be removed separately.
    QHash<QString, QStringList> censusOnly = {
        {"MD", {"Baltimore", "Baltimore"}}, {"MO", {"St. Louis"}}, {"SD", {"Shannon"}}, {"VA", {"Bedford"}}};

    // Grouping by table and state splits the regional tables into single states. Maine, for
    // example, is compared twice, once from its own table and once from the New England one.
    QMap<QString, QStringList> tableNames; // "operation/state" -> names
    for (const CountyEntry& e : allEntries()) {
        if (e.operation == u"hawaiiCounties" || (e.operation == u"neqpCounties" && e.state == u"CT"))
            continue; // districts and planning regions, not census counties
        if (ownNames.contains(e.operation + u'/' + e.code))
            continue;
        QString name = e.name;
        // Maryland's table uses the typographic apostrophe where the census file has the plain
        // one. Only this working copy is changed.
        if (e.operation == u"marylandDCCounties")
            name.replace(QChar(0x2019), u'\'');
        tableNames[e.operation + u'/' + e.state].append(name);
    }
    // Of the 42 tables, Hawaii and the two regional ones are not counted as state tables, which
    // leaves 39. With five New England states and eight from 7QP that makes 52 groups, so a group
    // that silently vanished would be noticed.
    ASSERT_EQ(tableNames.size(), 39 + 5 + 8); // state tables but Hawaii, NEQP but CT, 7QP
    for (auto it = tableNames.begin(); it != tableNames.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QString state = it.key().section(u'/', 1);
        QStringList expected = census.value(state);
        // removeOne() takes out a single occurrence and fails if the name is absent, so an entry
        // here that the census file no longer has is reported too.
        for (const QString& name : censusOnly.value(state))
            EXPECT_TRUE(expected.removeOne(name)) << name.toStdString();
        QStringList actual = it.value();
        // Sorted lists are compared instead of sets, so a name that occurs twice in a state must
        // occur twice on both sides.
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual, expected);
    }
}

// Guards against codes attached to the wrong county. Each code's letters must appear in the
// county's name in the same order, though not side by side: KTP fits KITSAP at positions 0, 2 and
// 5. Codes that cannot fit are listed and must really not fit.
TEST(UnitedStatesCountiesTest, EveryCodeAbbreviatesItsOwnName)
{
    // The code's letters occur in order in the county's name; these do not, and rightly so.
    const QSet<QString> exceptions = {
        "illinoisCounties/BURO",    "missouriCounties/SLC",          "pennsylvaniaCounties/BUX",
        "pennsylvaniaCounties/DCO", "seventhCallAreaCounties/MTLIU", "hawaiiCounties/LHN",
        "hawaiiCounties/WHN",
    };
    QStringList failures;
    QSet<QString> exceptionsSeen;
    for (const CountyEntry& e : allEntries()) {
        const QString key = e.operation + u'/' + e.code;
        QString letters = e.name.toUpper();
        // Drops blanks, dots and apostrophes but keeps Ñ, which the next line turns into N. In the
        // opposite case Doña Ana would lose the letter that its code DON needs.
        letters.remove(QRegularExpression(QStringLiteral("[^A-Z\u00D1]")));
        letters.replace(QChar(0x00D1), u'N');
        qsizetype at = 0;
        bool found = true;
        for (QChar c : e.letters) {
            // Taking the earliest match each time is enough, since it leaves the longest remainder
            // for the letters that follow.
            at = letters.indexOf(c, at);
            if (at < 0) {
                found = false;
                break;
            }
            // Steps past the matched letter, so a doubled letter in a code needs two in the name.
            ++at;
        }
        // A listed code that does fit fails as well, which keeps the exception list from hiding
        // records it no longer applies to.
        if (exceptions.contains(key)) {
            exceptionsSeen.insert(key);
            EXPECT_FALSE(found) << key.toStdString() << " is listed as an exception but fits its name";
        } else if (!found) {
            failures.append(key + u' ' + e.name);
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u", ").toStdString();
    // Every exception must have met a real record, so a key left behind after a code or table was
    // renamed is caught.
    EXPECT_EQ(exceptionsSeen, exceptions);
}

// Lets eight threads ask for all 42 tables at the same moment and checks that they all get the
// same addresses. Building a table twice would show either as a differing pointer or, in a fresh
// process, as a build count above 42.
TEST(UnitedStatesCountiesTest, FirstCallsFromManyThreadsBuildEachTableOnce)
{
    // Run alone (as CTest runs every case) no table exists yet, so every first call races.
    const bool fresh = UnitedStatesCounties::buildCount() == 0;
    const QStringList& names = UnitedStatesCounties::tableNames();
    ASSERT_EQ(names.size(), 42);
    constexpr int kThreads = 8;
    // All slots are allocated before the threads start. Each thread writes only to its own row and
    // nothing is resized, so the results need no lock.
    std::vector<std::vector<const RegionTable*>> seen(kThreads,
                                                      std::vector<const RegionTable*>(names.size()));
    // Holds the early threads until the last one has started; without it the first could finish
    // its walk before the others begin.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < names.size(); ++i) {
                // Each thread walks the tables in its own order, to collide on different ones.
                const int k = (i + t * 5) % int(names.size());
                // Stored under the table's index k, not the step i, so the rows line up for
                // comparison although each thread took another order. Thread 1 starts at table 5,
                // thread 7 at 35, and the modulo wraps each walk round to cover all 42.
                seen[t][k] = UnitedStatesCounties::tableNamed(names[k]);
            }
        });
    // Joining before the rows are read makes the threads' writes visible here and ends their use
    // of the local variables they captured by reference.
    for (auto& th : threads)
        th.join();
    for (int k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k].toStdString());
        // Must come before the isEmpty() check below, which dereferences this pointer.
        ASSERT_NE(seen[0][k], nullptr);
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][k], seen[0][k]);
        EXPECT_FALSE(seen[0][k]->isEmpty());
    }
    // When earlier tests in the same process have built tables, the first calls no longer all
    // race, so only the upper limit is checked.
    if (fresh)
        EXPECT_EQ(UnitedStatesCounties::buildCount(), 42);
    else
        EXPECT_LE(UnitedStatesCounties::buildCount(), 42);
}

// Callers may keep a table's address, so repeated calls by accessor or by name must give the same
// one. The second part shows how to change a title without touching the shared records.
TEST(UnitedStatesCountiesTest, LaterCallsReturnTheIdenticalTableAndBuildNothing)
{
    const RegionTable* first = &UnitedStatesCounties::alabamaCounties();
    const RegionTable* texas = &UnitedStatesCounties::texasCounties();
    // Taken after two tables are known to exist; the loop below may still raise the count if
    // others have not been built yet.
    const int built = UnitedStatesCounties::buildCount();
    EXPECT_EQ(&UnitedStatesCounties::alabamaCounties(), first);
    EXPECT_EQ(&UnitedStatesCounties::texasCounties(), texas);
    EXPECT_EQ(UnitedStatesCounties::tableNamed(u"texasCounties"), texas);
    // Touches every table so that the count taken next is final, and the second pass can then
    // prove that nothing more is built.
    for (const QString& op : UnitedStatesCounties::tableNames())
        UnitedStatesCounties::tableNamed(op);
    const int all = UnitedStatesCounties::buildCount();
    for (const QString& op : UnitedStatesCounties::tableNames())
        EXPECT_EQ(UnitedStatesCounties::tableNamed(op), UnitedStatesCounties::tableNamed(op));
    EXPECT_EQ(UnitedStatesCounties::buildCount(), all);
    EXPECT_GE(all, built);

    // The same records are shared by every caller, and a user that retitles works on copies:
    // the shared table keeps its titles.
    RegionTable retitled = UnitedStatesCounties::tennesseeCounties();
    for (auto it = retitled.begin(); it != retitled.end(); ++it) {
        // Copying the table copied only the pointers, so both tables still refer to the same
        // records. Writing to area through the old pointer would retitle the shared record, hence
        // a new record that replaces the pointer.
        auto copy = std::make_shared<MultiplierInfo>(*it.value());
        copy->area = QStringLiteral("TN Counties");
        it.value() = copy;
    }
    EXPECT_EQ(retitled.value("ANDE")->area, QStringLiteral("TN Counties"));
    for (const auto& r : UnitedStatesCounties::tennesseeCounties())
        EXPECT_EQ(r->area, QStringLiteral("Tennessee Counties"));
    // Compares addresses, not contents: two separate lookups have to reach one and the same
    // record.
    EXPECT_EQ(UnitedStatesCounties::tennesseeCounties().value("ANDE").get(),
              UnitedStatesCounties::tennesseeCounties().value("ANDE").get());
}

// Codes match by exact spelling: another case, a trailing blank or the county's name in place of
// its code finds nothing. A code is unique only within its table, so CHAR means Charleston in
// South Carolina but Charles Mix in South Dakota.
TEST(UnitedStatesCountiesTest, LookupsAreExact)
{
    const auto& sc = UnitedStatesCounties::southCarolinaCounties();
    EXPECT_EQ(record(sc, "abbe"), nullptr);
    EXPECT_EQ(record(sc, "ABBE "), nullptr);
    EXPECT_EQ(record(sc, "Abbeville"), nullptr);
    EXPECT_NE(record(sc, "ABBE"), nullptr);

    const struct {
        const RegionTable& (*accessor)();
        const char16_t* code;
        const char16_t* trimmedName;
    } cases[] = {
        {&UnitedStatesCounties::southCarolinaCounties, u"CHAR", u"Charleston"},
        {&UnitedStatesCounties::southDakotaCounties, u"CHAR", u"Charles Mix"},
        {&UnitedStatesCounties::southCarolinaCounties, u"ANDE", u"Anderson"},
        {&UnitedStatesCounties::tennesseeCounties, u"ANDE", u"Anderson"},
        {&UnitedStatesCounties::texasCounties, u"ANDE", u"Anderson"},
        {&UnitedStatesCounties::westVirginiaCounties, u"MRN", u"Marion"},
        {&UnitedStatesCounties::wisconsinCounties, u"MRN", u"Marinette"},
        {&UnitedStatesCounties::vermontCounties, u"FRA", u"Franklin Vermont"},
        {&UnitedStatesCounties::virginiaCounties, u"FRA", u"Franklin"},
        {&UnitedStatesCounties::virginiaCounties, u"FRX", u"Franklin"},
        {&UnitedStatesCounties::washingtonCounties, u"FRA", u"Franklin"},
        {&UnitedStatesCounties::missouriCounties, u"STL", u"St. Louis city"},
        {&UnitedStatesCounties::missouriCounties, u"SLC", u"St. Louis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(str(c.code).toStdString());
        const MultiplierInfo* r = record(c.accessor(), str(c.code));
        ASSERT_NE(r, nullptr);
        // Trimmed because the Tennessee, Texas and Virginia names carry padding; this test is
        // about which county is found, not its width.
        EXPECT_EQ(r->name.trimmed(), str(c.trimmedName));
    }
    EXPECT_NE(record(UnitedStatesCounties::missouriCounties(), "STL"),
              record(UnitedStatesCounties::missouriCounties(), "SLC"));
}

TEST(UnitedStatesCountiesTest, TablesAreFoundByOperationName)
{
    for (const ExpectedCountyCodes& e : kExpectedCountyCodes) {
        EXPECT_TRUE(UnitedStatesCounties::hasTableNamed(QString::fromLatin1(e.operation))) << e.operation;
        // Comparing addresses catches a name that is wired to another state's accessor, even if
        // both tables exist.
        EXPECT_EQ(UnitedStatesCounties::tableNamed(QString::fromLatin1(e.operation)), &e.accessor());
    }
    EXPECT_EQ(UnitedStatesCounties::tableNames().size(), 42);
    // Near misses, such as a capital first letter, a trailing blank, a state without a table or
    // the name of a method that is not a table. Each must give false and null rather than the
    // closest match.
    for (const char16_t* wrong :
         {u"marylandCounties", u"louisianaCounties", u"alaskaCounties", u"mississippiCounties",
          u"TexasCounties", u"texasCounties ", u"", u"neqpCountiesForState"}) {
        EXPECT_FALSE(UnitedStatesCounties::hasTableNamed(str(wrong)))
            << QString::fromUtf16(wrong).toStdString();
        EXPECT_EQ(UnitedStatesCounties::tableNamed(str(wrong)), nullptr);
    }

    // The naming rule over the fifty states: blanks removed, first letter lower case,
    // then "Counties" or "Parishes".
    const QStringList fiftyStates = {
        "Alabama",     "Alaska",       "Arizona",        "Arkansas",       "California",    "Colorado",
        "Connecticut", "Delaware",     "Florida",        "Georgia",        "Hawaii",        "Idaho",
        "Illinois",    "Indiana",      "Iowa",           "Kansas",         "Kentucky",      "Louisiana",
        "Maine",       "Maryland",     "Massachusetts",  "Michigan",       "Minnesota",     "Mississippi",
        "Missouri",    "Montana",      "Nebraska",       "Nevada",         "New Hampshire", "New Jersey",
        "New Mexico",  "New York",     "North Carolina", "North Dakota",   "Ohio",          "Oklahoma",
        "Oregon",      "Pennsylvania", "Rhode Island",   "South Carolina", "South Dakota",  "Tennessee",
        "Texas",       "Utah",         "Vermont",        "Virginia",       "Washington",    "West Virginia",
        "Wisconsin",   "Wyoming",
    };
    ASSERT_EQ(fiftyStates.size(), 50);
    QStringList found;
    for (const QString& state : fiftyStates) {
        QString stem = state;
        stem.remove(u' ');
        // Lowering the first letter after the blanks are gone turns "New Hampshire" into
        // "newHampshire", the form the accessors use. The names above are never empty, which
        // stem[0] relies on.
        stem[0] = stem[0].toLower();
        // Both endings are tried for every state, so one with two tables would be listed twice;
        // the last check makes sure Louisiana is not.
        for (const char16_t* ending : {u"Counties", u"Parishes"})
            if (UnitedStatesCounties::tableNamed(stem + str(ending)))
                found.append(state);
    }
    // The 42 tables less the two regional ones and marylandDCCounties, whose name does not follow
    // the rule.
    EXPECT_EQ(found.size(), 39);
    EXPECT_TRUE(found.contains("Louisiana"));
    EXPECT_FALSE(found.contains("Maryland"));
    EXPECT_FALSE(found.contains("Alaska"));
    EXPECT_EQ(found.count("Louisiana"), 1);
}

// Checks the wording of names and titles in the two regional tables and how their codes relate to
// the single-state tables.
TEST(UnitedStatesCountiesTest, RegionalTablesKeepTheirForms)
{
    const auto& neqp = UnitedStatesCounties::neqpCounties();
    for (const auto& r : neqp) {
        const QString state = stateNames().value(r->code.left(2));
        // An unknown prefix yields an empty state. Stopping here keeps the ending check from
        // running with nothing to look for.
        ASSERT_FALSE(state.isEmpty()) << r->code.toStdString();
        // Also makes the chopped() call below valid, since it cuts by length and does not look at
        // what it removes.
        ASSERT_TRUE(r->name.endsWith(u' ' + state)) << r->name.toStdString();
        const QString county = r->name.chopped(state.size() + 1);
        EXPECT_FALSE(county.isEmpty());
        EXPECT_EQ(county, county.trimmed());
        EXPECT_EQ(r->area, state + QStringLiteral(" NEQP Counties"));
    }
    EXPECT_EQ(record(neqp, "RIWAS")->name.chopped(QStringLiteral(" Rhode Island").size()),
              QStringLiteral("Washington"));

    // The 7QP Arizona, Idaho and Nevada groups are the state tables under the state prefix.
    const auto& w7 = UnitedStatesCounties::seventhCallAreaCounties();
    const struct {
        const RegionTable& (*accessor)();
        const char16_t* prefix;
    } states[] = {{&UnitedStatesCounties::arizonaCounties, u"AZ"},
                  {&UnitedStatesCounties::idahoCounties, u"ID"},
                  {&UnitedStatesCounties::nevadaCounties, u""}};
    for (const auto& s : states) {
        for (const auto& r : s.accessor()) {
            // Arizona's GHM is looked up as AZGHM. The check runs one way, from the state's table
            // to the regional one; extra regional records show up in the code and title counts
            // instead.
            const MultiplierInfo* regional = record(w7, str(s.prefix) + r->code);
            ASSERT_NE(regional, nullptr) << r->code.toStdString();
            EXPECT_EQ(regional->name, r->name);
        }
    }
    EXPECT_EQ(record(w7, "AZGHM")->name, QStringLiteral("Graham"));
    EXPECT_EQ(record(UnitedStatesCounties::arizonaCounties(), "GHM")->name, QStringLiteral("Graham"));
    for (const auto& r : w7)
        EXPECT_EQ(r->area, stateNames().value(r->code.left(2)) + QStringLiteral(" 7QP Counties"));

    // Maine's codes differ between its own table and the New England one.
    const auto& maine = UnitedStatesCounties::maineCounties();
    // The same county goes by CBL in Maine's own table and by CUM in the New England one, so a
    // code cannot be moved between them by adding or removing the prefix. The last two checks
    // confirm that Maine's table does not accept the other form.
    EXPECT_EQ(record(maine, "CBL")->name + QStringLiteral(" Maine"), record(neqp, "MECUM")->name);
    EXPECT_EQ(record(maine, "PSQ")->name + QStringLiteral(" Maine"), record(neqp, "MEPIS")->name);
    EXPECT_EQ(record(maine, "CUM"), nullptr);
    EXPECT_EQ(record(maine, "PIS"), nullptr);
}

namespace {
// Has to live outside the test because qInstallMessageHandler takes a plain function pointer,
// which cannot carry captured variables.
QStringList g_messages;
// While installed it receives every Qt message in the process and passes none on, so a stray
// message from elsewhere would also count. The list is not locked.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages.append(text);
}
} // namespace

// neqpCountiesForState() returns codes without the state prefix, BRI for RIBRI. The first loop
// puts the prefix back and expects exactly the table's codes for that state; the second feeds it
// bad states.
TEST(UnitedStatesCountiesTest, NewEnglandCodesOfOneState)
{
    const auto& neqp = UnitedStatesCounties::neqpCounties();
    for (const char16_t* state : {u"CT", u"MA", u"ME", u"NH", u"RI", u"VT"}) {
        SCOPED_TRACE(str(state).toStdString());
        const auto codes = UnitedStatesCounties::neqpCountiesForState(str(state));
        ASSERT_TRUE(codes.has_value());
        QStringList prefixed;
        for (const QString& c : *codes)
            prefixed.append(str(state) + c);
        // Both lists are sorted since the table's own order is not what is being tested here.
        prefixed.sort();
        QStringList group;
        for (const auto& r : neqp)
            if (r->code.startsWith(str(state)))
                group.append(r->code);
        group.sort();
        EXPECT_EQ(prefixed, group);
    }
    // Compared unsorted, unlike above, so the order in which the codes are returned is fixed as
    // well.
    EXPECT_EQ(UnitedStatesCounties::neqpCountiesForState("RI"),
              (QStringList{"BRI", "KEN", "NEW", "PRO", "WAS"}));
    EXPECT_EQ(UnitedStatesCounties::neqpCountiesForState("CT")->first(), QStringLiteral("CAP"));

    // Anything else gives no list and one diagnostic line; the caller's text is never read
    // as a format.
    for (const char16_t* bad : {u"ct", u"XX", u"", u"%1%2 %s"}) {
        // Cleared for each input, so the count below covers a single call.
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        const auto codes = UnitedStatesCounties::neqpCountiesForState(str(bad));
        // Restored before any assertion, because a failing ASSERT leaves the test at once and
        // would otherwise keep the capturing handler installed for later tests.
        qInstallMessageHandler(previous);
        EXPECT_FALSE(codes.has_value());
        // Must hold before first() is called, which requires a list with at least one element.
        ASSERT_EQ(g_messages.size(), 1);
        // The expected text is joined with plus signs rather than arg(), so "%1%2 %s" has to come
        // back unchanged. Expanding either kind of placeholder would alter it and fail the
        // comparison.
        EXPECT_EQ(g_messages.first(),
                  QStringLiteral("UnitedStatesCounties::neqpCountiesForState bad state code '") + str(bad) +
                      u'\'');
    }
}
