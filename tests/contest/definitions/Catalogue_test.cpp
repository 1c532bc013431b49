/*
 * Follows the way a new log gets its rules: a contest name goes into
 * LogContestRules::fromCatalogue(), which returns an object of the class the catalogue assigns to
 * it. For each listed name the test compares the Cabrillo name, the class and the contest name
 * kept by the rules, and requires entry fields to be present. A few contests then have their exact
 * field order compared.
 */
#include "DefinitionsFixture.h"

#include "contest/ContestInformation.h"
#include "contest/definitions/ARRLSweepstakes.h"
#include "log/LogContestRules.h"
#include "support/RulesClassName.h"

// Every catalogue entry of these contests reaches its class through the catalogue and gives
// the entry fields a new log opens with.
TEST_F(DefinitionsTest, CatalogueEntriesMakeTheirClasses)
{
    // cls is compared with the class name of the object actually made, so renaming a rules class
    // means changing this table too.
    struct Entry {
        const char* name;
        const char* cls;
        const char* cabrillo;
    };
    // Several names may share a Cabrillo name, and not always a class: ARRL DX CW Inside and
    // Outside have two classes but both write ARRL-DX-CW. A Cabrillo name alone therefore cannot
    // lead back to one entry.
    const QList<Entry> entries{
        {"CQ World Wide DX Contest CW", "CQWW", "CQ-WW-CW"},
        {"CQ World Wide DX Contest SSB", "CQWW", "CQ-WW-SSB"},
        {"CQ World Wide WPX Contest CW", "CQWPX", "CQ-WPX-CW"},
        {"CQ World Wide WPX Contest SSB", "CQWPX", "CQ-WPX-SSB"},
        {"CQ World Wide DX Contest RTTY In K/VE", "CQWWRTTY", "CQ-WW-RTTY"},
        {"CQ World Wide DX Contest RTTY Outside K/VE", "CQWWRTTY", "CQ-WW-RTTY"},
        {"CQ World Wide WPX RTTY Contest", "CQWWRTTYWPX", "CQ-WPX-RTTY"},
        {"ARRL International DX Contest CW Inside", "ARRLDxContestInside", "ARRL-DX-CW"},
        {"ARRL International DX Contest SSB Inside", "ARRLDxContestInside", "ARRL-DX-SSB"},
        {"ARRL International DX Contest CW Outside", "ARRLDxContestOutside", "ARRL-DX-CW"},
        {"ARRL International DX Contest SSB Outside", "ARRLDxContestOutside", "ARRL-DX-SSB"},
        {"ARRL 10 Meter Contest In K/VE", "ARRL10", "ARRL-10"},
        {"ARRL 10 Meter Contest In XE", "ARRL10", "ARRL-10"},
        {"ARRL 10 Meter Contest In DX", "ARRL10", "ARRL-10"},
        {"ARRL 160 Meter Contest", "ARRL160", "ARRL-160"},
        {"ARRL RTTY Roundup In K/VE", "ARRLRTTYRoundup", "ARRL-RTTY"},
        {"ARRL RTTY Roundup Outside K/VE", "ARRLRTTYRoundup", "ARRL-RTTY"},
        {"ARRL Rookie Roundup SSB", "ARRLRookieRoundup", "ARRL-RR-PH"},
        {"ARRL Rookie Roundup RTTY", "ARRLRookieRoundup", "ARRL-RR-DIG"},
        {"ARRL Rookie Roundup CW", "ARRLRookieRoundup", "ARRL-RR-CW"},
        {"ARRL Sweepstakes CW", "ARRLSweepstakes", "ARRL-SS-CW"},
        {"ARRL Sweepstakes SSB", "ARRLSweepstakes", "ARRL-SS-SSB"},
        {"North American QSO Party CW", "NorthAmericanQsoPartyCW", "NAQP-CW"},
        {"North American QSO Party SSB", "NorthAmericanQsoPartySSB", "NAQP-SSB"},
        {"North American Sprint CW", "NorthAmericanSprint", "NA-SPRINT-CW"},
        {"North American Sprint SSB", "NorthAmericanSprint", "NA-SPRINT-SSB"},
    };
    // The count is fixed separately from the table, so a row lost or added by accident stops the
    // test before the loop.
    ASSERT_EQ(entries.size(), 26);
    ContestInformation::sharedContestInformation();
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const QString name = QString::fromUtf8(e.name);
        EXPECT_EQ(ContestInformation::cabrilloContestNameForContestName(name), QString::fromUtf8(e.cabrillo));
        // Only the log and the name are passed in. The other tests name the class themselves
        // through make(), so a wrong class in the catalogue would show up here and not there.
        const auto rules = LogContestRules::fromCatalogue(&log, name);
        ASSERT_TRUE(rules);
        EXPECT_EQ(rulesClassName(*rules), QString::fromUtf8(e.cls));
        EXPECT_EQ(rules->contestName(), name);
        EXPECT_FALSE(rules->activeQsoEntryFieldTags().isEmpty());
    }

    // Returns an empty list when no rules could be made, so a missing entry fails the comparison
    // below instead of dereferencing a null pointer.
    auto fields = [this](const char* name) {
        const auto made = LogContestRules::fromCatalogue(&log, QString::fromUtf8(name));
        return made ? made->activeQsoEntryFieldTags() : QList<int>();
    };
    using namespace EntryField;
    // The list order counts in the comparison. Sweepstakes puts Serial and Precedence before Call,
    // unlike the other two, where Call comes first.
    EXPECT_EQ(fields("ARRL Sweepstakes CW"), (QList<int>{Serial, Precedence, Call, Check, Info}));
    EXPECT_EQ(fields("North American QSO Party CW"), (QList<int>{Call, Name, Info}));
    EXPECT_EQ(fields("ARRL International DX Contest CW Inside"), (QList<int>{Call, SentReport, ReceivedReport, Power}));
    const auto ss = LogContestRules::fromCatalogue(&log, QStringLiteral("ARRL Sweepstakes CW"));
    // This trait goes with the order checked above, where the serial field stands ahead of the
    // call: a space typed in the call field leads to the serial.
    EXPECT_TRUE(EntryTraits::spaceInCallMovesToSerial(*ss));
}
