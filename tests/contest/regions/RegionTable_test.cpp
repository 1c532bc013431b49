/*
 * Tests the functions that work on any region table: resolving a received code, listing the codes
 * on offer, grouping records by title and ordering codes for reports. A code is looked up in the
 * table first and then in an optional map of alternates, and the result is the code the record
 * itself carries. Most expectations use the real multiplier tables; small tables built from rows
 * cover cases those don't show. The last test changes a copy of a shared table and checks that the
 * shared one is untouched.
 */
#include "contest/regions/Multipliers.h"
#include "contest/regions/NZARTBranches.h"
#include "contest/regions/RegionTable.h"
#include "platform/AppInfo.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

namespace {

// Makes a QString from UTF-16, so accented letters can be written as escapes and don't depend on
// the encoding of the source.
QString U(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Kept outside the handler because Qt takes a plain function pointer, which cannot capture a local
// list.
QStringList warnings;
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Messages of other types are dropped while this handler is installed; nothing is passed on to
    // the previous one.
    if (type == QtWarningMsg)
        warnings.append(text);
}

// Each row gives code, name and group title; a null title leaves the record without a group.
RegionTable fixture(std::initializer_list<RegionRow> rows)
{
    return RegionTables::build(rows);
}

} // namespace

TEST(RegionTableContract, ReceivedCodesResolveToTheRecordsOwnCode)
{
    const RegionTable& iota = Multipliers::iotaEntities();
    struct Case {
        const char* what;
        const RegionTable* table;
        // Null for tables that have no alternates; the functions must accept that.
        const AlternateCodeMap* alternates;
        QString received;
        QString code;
        QString name; // null: not checked
    };
    const Case cases[] = {
        {"section", &Multipliers::arrlSections(), &Multipliers::arrlSectionsAlternateCodes(), "EM", "EMA",
         "Eastern Massachusetts"},
        {"section", &Multipliers::arrlSections(), &Multipliers::arrlSectionsAlternateCodes(), "MD", "MDC",
         "Maryland-DC"},
        {"section", &Multipliers::arrlSections(), &Multipliers::arrlSectionsAlternateCodes(), "PEI", "PE",
         "Prince Edward Island (VY2)"},
        {"section",
         &Multipliers::arrlSections(),
         &Multipliers::arrlSectionsAlternateCodes(),
         "EMA",
         "EMA",
         {}},
        {"district", &Multipliers::unitedKingdomDistrictCodes(),
         &Multipliers::unitedKingdomDistrictAlternateCodes(), "NR", "NK", "Norwich"},
        {"state", &Multipliers::mexicanStates(), &Multipliers::mexicanStatesAlternateCodes(), "DF", "CDMX",
         U(u"Ciudad de M\u00E9xico")},
        {"district", &Multipliers::romanianDistricts(), &Multipliers::romanianDistrictsAlternateCodes(), "BI",
         "BU", "Bucharest"},
        // The table answers before the map: SZ is a current code and stays.
        {"county", &Multipliers::hungarianCounties(), &Multipliers::hungarianCountiesAlternateCodes(), "SZ",
         "SZ", U(u"J\u00E1sz-Nagykun-Szolnok")},
        {"county", &Multipliers::hungarianCounties(), &Multipliers::hungarianCountiesAlternateCodes(), "BK",
         "BN", U(u"B\u00E1cs-Kiskun")},
        {"county", &Multipliers::hungarianCounties(), &Multipliers::hungarianCountiesAlternateCodes(), "JN",
         "SZ", U(u"J\u00E1sz-Nagykun-Szolnok")},
        {"society",
         &Multipliers::iaruSocieties(),
         &Multipliers::iaruSocietiesAlternateCodes(),
         "OV",
         "OEVSV",
         {}},
        {"society",
         &Multipliers::iaruSocieties(),
         &Multipliers::iaruSocietiesAlternateCodes(),
         "OVSV",
         "OEVSV",
         {}},
        {"island", &iota, nullptr, "AN014", "AN014", "DELETED"},
        {"island", &iota, nullptr, "Nada", "Nada", "None"},
        {"branch", &NZARTBranches::multipliers(), nullptr, "00", "00", "Home Station"},
    };
    // For EM the table has no key, the map leads to EMA, and both the returned code and the record
    // are those of EMA. EMA itself is found directly and comes back unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.received.toStdString());
        QLError error;
        const QString code = RegionTables::multiplierCode(
            c.table, c.alternates, c.received, RegionTables::MultiplierList::Region, &error, "test");
        EXPECT_EQ(code, c.code);
        // Success leaves the error null, so a caller may test either the code or the error.
        EXPECT_TRUE(error.isNull());
        const MultiplierInfo* record = RegionTables::resolve(*c.table, c.alternates, c.received);
        ASSERT_NE(record, nullptr);
        // Resolving yields the table's own record, not a copy. The raw pointer is therefore good
        // only as long as the table holds that record.
        EXPECT_EQ(record, c.table->value(c.code).get());
        if (!c.name.isNull()) {
            EXPECT_EQ(record->name, c.name);
        }
    }
    // Current codes are no alternates.
    EXPECT_FALSE(Multipliers::arrlSectionsAlternateCodes().contains("EMA"));
    EXPECT_FALSE(Multipliers::unitedKingdomDistrictAlternateCodes().contains("NK"));
}

TEST(RegionTableContract, UnknownCodesAreRefusedWithTheReceivedText)
{
    struct Case {
        const RegionTable* table;
        const AlternateCodeMap* alternates;
        QString received;
    };
    // Codes must match exactly. "em" is refused although EM is a known alternate, the hyphen in
    // AF-001 is not removed, and "2" is not padded with a zero.
    const Case cases[] = {
        {&Multipliers::arrlSections(), &Multipliers::arrlSectionsAlternateCodes(), "FOO"},
        {&Multipliers::arrlSections(), &Multipliers::arrlSectionsAlternateCodes(), ""},
        {&Multipliers::arrlSections(), &Multipliers::arrlSectionsAlternateCodes(), "em"},
        {&Multipliers::iotaEntities(), nullptr, "AF-001"},
        {&Multipliers::iotaEntities(), nullptr, "AF120"},
        {&NZARTBranches::multipliers(), nullptr, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received.toStdString());
        EXPECT_EQ(RegionTables::resolve(*c.table, c.alternates, c.received), nullptr);
        QLError error;
        const QString code = RegionTables::multiplierCode(
            c.table, c.alternates, c.received, RegionTables::MultiplierList::Region, &error, "test");
        // The refusal is a null string, not the received text handed back.
        EXPECT_TRUE(code.isNull());
        EXPECT_EQ(error.domain, AppInfo::errorDomain());
        EXPECT_EQ(error.code, 1);
        // The message quotes the code as it was received, so for the empty code only the gap
        // before the colon remains.
        EXPECT_EQ(error.description, QStringLiteral("Unknown Region multiplier code %1:").arg(c.received));
        EXPECT_EQ(
            error.recoverySuggestion,
            "The QSO info field is not a valid code in the list of Region multipliers. Use option-esc in "
            "the Info field to see the valid codes.");
        // Without an error to fill the refusal is silent.
        EXPECT_TRUE(RegionTables::multiplierCode(c.table, c.alternates, c.received,
                                                 RegionTables::MultiplierList::Region, nullptr, "test")
                        .isNull());
    }

    // The list kind changes more than one word: for Other the advice speaks of "the code" and not
    // of the QSO info field.
    QLError other;
    EXPECT_TRUE(RegionTables::multiplierCode(&Multipliers::iaruSocieties(),
                                             &Multipliers::iaruSocietiesAlternateCodes(), "BARS",
                                             RegionTables::MultiplierList::Other, &other, "test")
                    .isNull());
    EXPECT_EQ(other.code, 1);
    EXPECT_EQ(other.description, "Unknown Other multiplier code BARS:");
    EXPECT_EQ(other.recoverySuggestion, "The code is not a valid code in the list of Other multipliers. Use "
                                        "option-esc in the Info field to see the valid codes.");
}

TEST(RegionTableContract, NoTableInstalledIsLoggedAndAnEmptyTableCountsAsInstalled)
{
    // The list is global, so lines left from an earlier use must go before the exact comparison
    // below.
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    QLError error;
    const QString code = RegionTables::multiplierCode(
        nullptr, nullptr, "EMA", RegionTables::MultiplierList::Region, &error, "regionMultiplierCode");
    // A table without entries is still a table; only the null pointer above means that none is
    // installed.
    const RegionTable empty;
    QLError emptyError;
    const QString none = RegionTables::multiplierCode(
        &empty, nullptr, "EMA", RegionTables::MultiplierList::Region, &emptyError, "regionMultiplierCode");
    // The previous handler is restored before any expectation runs, so a failure cannot leave the
    // recorder installed.
    qInstallMessageHandler(previous);

    EXPECT_TRUE(code.isNull());
    // With no table the caller gets a null code but no error to show; the log line is the only
    // sign.
    EXPECT_TRUE(error.isNull());
    // The last argument of multiplierCode names the caller in the log. Comparing the whole list
    // also proves that the empty table added no second line.
    EXPECT_EQ(warnings, QStringList{"regionMultiplierCode called with no region multipliers dictionary"});
    // An installed empty table refuses the code like any table, without the log line.
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(emptyError.description, "Unknown Region multiplier code EMA:");
}

TEST(RegionTableContract, InfoCodesListKeysAndAlternatesOnceInAscendingOrder)
{
    const QStringList sections =
        RegionTables::infoCodes(Multipliers::arrlSections(), &Multipliers::arrlSectionsAlternateCodes());
    // The 85 section codes and the three alternates EM, MD and PEI make 88.
    EXPECT_EQ(sections.size(), 88);
    EXPECT_TRUE(std::is_sorted(sections.cbegin(), sections.cend()));
    // A set drops duplicates, so an equal size proves that no code is listed twice.
    EXPECT_EQ(QSet<QString>(sections.cbegin(), sections.cend()).size(), 88);
    for (const char* alt : {"EM", "MD", "PEI"})
        EXPECT_TRUE(sections.contains(QString::fromUtf8(alt))) << alt;

    // An alternate key that is also a table key is listed once; plain (code unit) order puts
    // upper case before lower case and "Nada" among the N's.
    const RegionTable t = fixture({{u"b", u"x", nullptr}, {u"SZ", u"x", nullptr}, {u"A", u"x", nullptr}});
    // SZ is both a key and an alternate, C only an alternate. Both lead to A, but the list shows
    // the alternate keys, not their targets.
    const AlternateCodeMap alt{{"SZ", "A"}, {"C", "A"}};
    EXPECT_EQ(RegionTables::infoCodes(t, &alt), (QStringList{"A", "C", "SZ", "b"}));
    EXPECT_EQ(RegionTables::infoCodes(t, nullptr), (QStringList{"A", "SZ", "b"}));
    EXPECT_TRUE(RegionTables::infoCodes(RegionTable(), nullptr).isEmpty());
}

TEST(RegionTableContract, GroupChooserOffersAllThenTheTitles)
{
    EXPECT_EQ(RegionTables::groupTitles(Multipliers::iotaEntities()),
              (QStringList{"All", "Africa", "Antarctica", "Asia", "Europe", "North America", "Oceania",
                           "South America"}));
    // Records without a title form no group, so such a table offers "All" alone.
    EXPECT_EQ(RegionTables::groupTitles(Multipliers::swissCantons()), QStringList{"All"});
    EXPECT_EQ(RegionTables::groupTitles(Multipliers::polishProvinces()), QStringList{"All"});
    EXPECT_EQ(RegionTables::groupTitles(Multipliers::continents()), QStringList{"All"});
    EXPECT_EQ(RegionTables::groupTitles(Multipliers::unitedKingdomDistrictCodes()),
              (QStringList{"All", "United Kingdom Districts"}));

    const QList<MultiplierInfoPtr> africa =
        RegionTables::recordsInGroup(Multipliers::iotaEntities(), "Africa");
    // The count includes the "Nada" record, which is filed under Africa.
    EXPECT_EQ(africa.size(), 120);
    EXPECT_TRUE(std::any_of(africa.cbegin(), africa.cend(), [](const auto& r) { return r->code == "Nada"; }));
    // "All" is not the title of a record here: it selects the whole table, even one whose records
    // have no title.
    EXPECT_EQ(RegionTables::recordsInGroup(Multipliers::swissCantons(), "All").size(), 26);

    // NZART: five groups of 32, 8, 6, 22 and 1.
    const RegionTable& nz = NZARTBranches::multipliers();
    QList<qsizetype> sizes;
    // The first title, "All", is skipped. The sizes follow the sorted titles, so the 22 branches
    // in recess come first.
    for (const QString& title : RegionTables::groupTitles(nz).mid(1))
        sizes.append(RegionTables::recordsInGroup(nz, title).size());
    EXPECT_EQ(
        RegionTables::groupTitles(nz),
        (QStringList{"All", "Branches in Recess (Not currently active)", "New Zealand Midlands District",
                     "New Zealand Northern District", "New Zealand Southern District", "Other"}));
    EXPECT_EQ(sizes, (QList<qsizetype>{22, 8, 32, 6, 1}));

    // Titles compare exactly: the letter Ø is no digit zero.
    EXPECT_EQ(RegionTables::recordsInGroup(Multipliers::arrlSections(), U(u"W\u00D8 ARRL Sections")).size(),
              8);
    EXPECT_TRUE(RegionTables::recordsInGroup(Multipliers::arrlSections(), "W0 ARRL Sections").isEmpty());

    // Case-insensitive order of titles; records listed by code.
    const RegionTable t = fixture({{u"2", u"x", u"beta"},
                                   {u"1", u"x", u"Alpha"},
                                   {u"3", u"x", u"Gamma"},
                                   {u"4", u"x", nullptr},
                                   {u"0", u"x", u"beta"}});
    // Comparing by code unit would put "Gamma" before "beta". The record without a title adds no
    // entry, and the two "beta" records give one.
    EXPECT_EQ(RegionTables::groupTitles(t), (QStringList{"All", "Alpha", "beta", "Gamma"}));
    QStringList beta;
    for (const auto& r : RegionTables::recordsInGroup(t, "beta"))
        beta.append(r->code);
    // The rows were given with "2" before "0"; the group still lists them by code.
    EXPECT_EQ(beta, (QStringList{"0", "2"}));
}

// Runs of digits compare by their value and letters without regard to case, so eu2 comes between
// EU001 and EU10, where plain text order would put EU10 before eu2.
TEST(RegionTableContract, ReportOrderIsNaturalAndCaseInsensitive)
{
    QStringList codes{"EU10", "eu2", "EU001", "AF119", "Nada", "af12", "00", "999", "02", "CARDS", "9"};
    std::sort(codes.begin(), codes.end(), RegionTables::naturalLess);
    EXPECT_EQ(codes, (QStringList{"00", "02", "9", "999", "af12", "AF119", "CARDS", "EU001", "eu2", "EU10",
                                  "Nada"}));
    struct Pair {
        const char* less;
        const char* more;
    };
    // The last pairs are ties that still need an order: with equal values the number with more
    // leading zeros comes first (EU01 before EU1), and with equal letters upper case comes first
    // (AB before ab).
    for (const Pair& p : {Pair{"W2", "W10"}, Pair{"a", "B"}, Pair{"OC9", "OC10"}, Pair{"EU095", "EU100"},
                          Pair{"EU", "EU1"}, Pair{"9Z", "10A"}, Pair{"EU01", "EU1"}, Pair{"AB", "ab"}}) {
        EXPECT_TRUE(RegionTables::naturalLess(p.less, p.more)) << p.less << " " << p.more;
        // The reverse must be false as well: std::sort requires a strict ordering, and a
        // comparison true both ways has undefined results.
        EXPECT_FALSE(RegionTables::naturalLess(p.more, p.less)) << p.less << " " << p.more;
    }
}

TEST(RegionTableContract, AContestsCopyLeavesTheSharedTableUnchanged)
{
    const RegionTable& shared = Multipliers::arrlSections();
    // Keeps the record pointer from before the changes, to compare with the one in the shared
    // table afterwards.
    const auto emaBefore = shared.value("EMA");

    // The copy has its own set of keys but points to the same records, which the NV check below
    // relies on. Removing or adding codes is local to the copy; writing to a record would not be.
    RegionTable mine = shared;
    for (const char* code : {"EMA", "WMA", "PAC"})
        mine.remove(QString::fromUtf8(code));
    const RegionTable counties =
        fixture({{u"CLA", u"Clark", u"Nevada Counties"}, {u"WAS", u"Washoe", nullptr}});
    mine.insert(counties);
    // 85 sections less the three removed, plus two counties, make 84.
    EXPECT_EQ(mine.size(), 84);
    EXPECT_EQ(mine.value("NV").get(), shared.value("NV").get());

    EXPECT_EQ(shared.size(), 85);
    // Compares pointers, so even an equal record put in its place would fail.
    EXPECT_EQ(shared.value("EMA"), emaBefore);
    EXPECT_FALSE(shared.contains("CLA"));
    EXPECT_EQ(&shared, &Multipliers::arrlSections());
}
