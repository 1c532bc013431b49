/*
 * Checks three field-day rule sets by making them over the fixture's log and asking for points,
 * dupes, multiplier codes, Cabrillo lines and periods. QSOs go either to one rules method at a
 * time or through score(), which judges a list in order and returns flags and totals. The log's
 * power, own branch, soapbox, station list and category steer the results, so a test sets them
 * before the call that depends on them. The last test asks for the practice generator from two
 * threads.
 */
#include "DefinitionsFixture.h"

#include <thread>

#include "contest/definitions/FieldDays.h"

// The field days: ARRL and Winter Field Day (class and section, points by mode and power,
// mode-group dupes; WFD's mode-group multipliers and soapbox bonus) and the Vuri Ririr field
// day (NZART branches, hourly dupes, a mandatory rest).
namespace {

using namespace ContestKit;

const QString kFD = QStringLiteral("ARRL Field Day");
const QString kWFD = QStringLiteral("Winter Field Day");
const QString kVuri = QStringLiteral("Vuri Ririr Memorial Field Day");

class FieldDayTest : public DefinitionsTest {
protected:
    static QsoBuilder fd(const QString& call, int band, const QString& mode, const QString& check,
                         const QString& section)
    {
        return qso(call, band, mode).received(Exchange::Check, check).info(section);
    }
    std::shared_ptr<ContestRulesBase> fieldDay() { return make("ARRLFieldDay", kFD, "W1XYZ"); }
    std::shared_ptr<ContestRulesBase> winter() { return make("WinterFieldDay", kWFD, "W1XYZ"); }
    // The sent info makes 37 the log's own branch, so a QSO with 37 earns points but no
    // multiplier. It has to be set before the rules are used.
    std::shared_ptr<ContestRulesBase> vuri()
    {
        log.sentInfo = QStringLiteral("37");
        return make("VuriWhiteMemorialFieldDay", kVuri, "ZL4ABC");
    }
};

TEST_F(FieldDayTest, SectionFieldDaysScoreByModeAndThePowerOfTheLog)
{
    struct Case {
        const char* cls;
        const char* power;
        const char* mode;
        qint64 points;
    };
    // The points are a mode value, 2 for CW and digital and 1 for phone, times a power factor: 5,
    // 2 and 1 for ARRL and 4, 2 and 1 for Winter Field Day. QRP CW is thus 10 in the first and 8
    // in the second. Low stands beside LOW because the case of the power name must not matter.
    const Case cases[] = {
        {"ARRLFieldDay", "QRP", "CW", 10}, {"ARRLFieldDay", "QRP", "FM", 5},  {"ARRLFieldDay", "LOW", "SSB", 2},
        {"ARRLFieldDay", "Low", "PSK", 4}, {"ARRLFieldDay", "HIGH", "CW", 2}, {"ARRLFieldDay", "High", "SSB", 1},
        {"WinterFieldDay", "QRP", "CW", 8}, {"WinterFieldDay", "QRP", "SSB", 4}, {"WinterFieldDay", "LOW", "Data", 4},
        {"WinterFieldDay", "HIGH", "FM", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.power + " " + c.mode);
        log.power = QString::fromLatin1(c.power);
        const QString cls = QString::fromLatin1(c.cls);
        const auto rules = make(cls, cls == "ARRLFieldDay" ? kFD : kWFD, "W1XYZ");
        ASSERT_TRUE(rules);
        EXPECT_EQ(rules->qsoPoints(fd("K5ABC", 20, QString::fromLatin1(c.mode), "3A", "STX")), c.points);
    }
    // Off the contest bands and modes: nothing.
    log.power = QStringLiteral("QRP");
    const auto rules = fieldDay();
    checkRows(*rules, {
                          {fd("K5ABC", 30, "CW", "3A", "STX"), false, "Wrong band:", {}, -1},
                          {fd("K5ABC", 20, "NS", "3A", "STX"), false, "Wrong QSO mode:", {}, -1},
                      });
}

TEST_F(FieldDayTest, ArrlFieldDayKeepsOneQsoPerModeGroupAndSumsThePoints)
{
    const auto rules = fieldDay();
    ASSERT_TRUE(rules);
    EXPECT_FALSE(rules->hasMultipliers());
    const ScoredLog scored = score(rules, {fd("K5ABC", 20, "CW", "3A", "STX"), fd("K5ABC", 20, "FSK", "3A", "STX"),
                                           fd("K5ABC", 20, "SSB", "3A", "STX"), fd("K5ABC", 20, "FM", "3A", "STX"),
                                           fd("K5ABC", 40, "FM", "3A", "STX")});
    ASSERT_EQ(scored.judged.size(), 5);
    // The 20 m FM QSO is the one dupe, as it shares the phone group with SSB. CW and FSK are
    // groups of their own, and FM on 40 m is a new band.
    const bool dupes[] = {false, false, false, true, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(scored.judged.at(i).testFlag(QsoFlag::Duplicate), dupes[i]) << i;
    EXPECT_EQ(scored.total, 2u + 2u + 1u + 1u); // High power: CW 2, FSK 2, SSB 1, 40 m FM 1

    const ContestEventTemplatePtr t = rules->contestEventTemplate();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->maximumOnTime(), 86400);
    EXPECT_EQ(t->minimumOffTime(), 10800);
}

TEST_F(FieldDayTest, SectionsAreGuessedForDomesticStationsAndCheckedAgainstTheSectionList)
{
    for (const auto& rules : {fieldDay(), winter()}) {
        ASSERT_TRUE(rules);
        SCOPED_TRACE(rules->contestName().toStdString());
        EXPECT_EQ(rules->infoKind(qso("K5XYZ")), "InfoKindSection");
        EXPECT_EQ(rules->infoKind(qso("VE3XYZ")), "InfoKindSection");
        EXPECT_EQ(rules->infoKind(qso("DL1ABC")), "InfoKindDX");
        EXPECT_EQ(rules->sentInfoKind(), "InfoKindSection");
        EXPECT_FALSE(rules->checkIsNumeric());
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(rules->activeQsoEntryFieldTags(), (QList<int>{EntryField::Call, EntryField::Check, EntryField::Info}));
        QLError error;
        EXPECT_TRUE(rules->regionMultiplierCode(fd("K5XYZ", 20, "CW", "2A", "ZZ"), &error).isNull());
        EXPECT_EQ(error.description, "Unknown Region multiplier code ZZ:");
        EXPECT_EQ(rules->regionMultiplierCode(fd("K5XYZ", 20, "CW", "2A", "STX")), "STX");
        EXPECT_FALSE(rules->couldBeRegionMultiplier(fd("DL1ABC", 20, "CW", "1O", "DX")));
    }
}

TEST_F(FieldDayTest, ArrlFieldDayLineCarriesTheTransmitterNumber)
{
    const auto rules = fieldDay();
    // The last column of the line is the station's place in the sorted list: a, B puts B at 1,
    // where a plain character sort would put B first and write 0. The rules exist already, so they
    // read the list when the line is written.
    log.stations = {QStringLiteral("a"), QStringLiteral("B")}; // the log sorts without regard to case
    TransientQso q = fd("K5ABC", 20, "CW", "3A", "STX").at(QDateTime(QDate(2026, 6, 27), QTime(18, 0), Qt::UTC))
                         .station("B").sentCall("W1XYZ").sent(Exchange::Check, "2A").sent(Exchange::Info, "CT");
    q.setTransmitFrequency(14025000);
    QString line;
    rules->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-06-27 1800 W1XYZ         2A  CT     K5ABC         3A  STX    1\n"),
                  line);
    // A line break typed into a section stays inside the one line.
    line.clear();
    // appendCabrillo() adds to the string it is given, hence the cleared line; otherwise the first
    // line's break would be counted as well.
    q.receivedExchange.setInfo(QStringLiteral("S\nTX"));
    rules->appendCabrillo(line, q);
    EXPECT_EQ(line.count(u'\n'), 1);
}

TEST_F(FieldDayTest, WinterFieldDaySoapboxBonus)
{
    struct Case {
        const char* soapbox;
        qint64 bonus;
    };
    // A phrase gives 1500 once, whatever its case: the second row names the same one twice and
    // stays at 1500, while the third names four and gives 6000.
    const Case cases[] = {
        {"Setting Up Outdoors with a generator, one SATELLITE qso", 3000},
        {"setting up outdoors; SETTING UP OUTDOORS again", 1500},
        {"Not using commercial power, setting up outdoors, setting up away from home, satellite QSO", 6000},
        {"", 0},
        {"no bonus claimed", 0},
    };
    const auto rules = winter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soapbox);
        log.soapboxText = QString::fromLatin1(c.soapbox);
        // The rules were made before the loop, so the bonus must follow the soapbox text as it
        // stands at this call.
        EXPECT_EQ(rules->bonusPoints({}), c.bonus);
    }
}

TEST_F(FieldDayTest, WinterFieldDayMultipliesByModeGroupsPerBandAndAddsTheBonus)
{
    log.power = QStringLiteral("LOW");
    log.soapboxText = QStringLiteral("Setting Up Outdoors … SATELLITE qso");
    const auto rules = winter();
    ASSERT_TRUE(rules);
    EXPECT_TRUE(rules->hasMultipliers());
    const QList<TransientQso> three{fd("K5ABC", 20, "CW", "2H", "STX"), fd("K6ABC", 20, "SSB", "1O", "SCV"),
                                    fd("K7ABC", 40, "Data", "3I", "WWA")};
    const ScoredLog scored = score(rules, three);
    // Low power gives 4 for CW, 2 for SSB and 4 for Data. With 20 m CW, 20 m phone and 40 m
    // digital as multipliers the total is 10 * 3 + 3000 = 3030.
    EXPECT_EQ(scored.points, 10);
    EXPECT_EQ(scored.total, 10u * 3u + 3000u);

    // Another 20 m CW station adds no multiplier; a DX station sending "DX" counts and is not
    // suspect.
    QList<TransientQso> more = three;
    more << fd("K8ABC", 20, "CW", "1D", "MI") << fd("DL1ABC", 15, "CW", "1O", "DX");
    const ScoredLog bigger = score(rules, more);
    ASSERT_EQ(bigger.judged.size(), 5);
    EXPECT_FALSE(bigger.judged.at(4).isSuspectQso());
    EXPECT_EQ(bigger.points, 10 + 4 + 4);
    EXPECT_EQ(bigger.total, 18u * 4u + 3000u); // 15 m CW is a fourth band and mode group
}

TEST_F(FieldDayTest, WinterFieldDayWritesEveryDigitalModeAsDI)
{
    const auto rules = winter();
    for (const char* mode : {"PSK", "FSK", "Data"}) {
        SCOPED_TRACE(mode);
        TransientQso q = fd("K5ABC", 20, QString::fromLatin1(mode), "1O", "STX")
                             .at(QDateTime(QDate(2027, 1, 23), QTime(19, 0), Qt::UTC))
                             .sentCall("w1xyz").sent(Exchange::Check, "2H").sent(Exchange::Info, "CT");
        q.setTransmitFrequency(14070000);
        QString line;
        rules->appendCabrillo(line, q);
        EXPECT_GOLDEN(
            QStringLiteral("QSO: 14070 DI 2027-01-23 1900 W1XYZ         2H  CT     K5ABC         1O  STX   \n"), line);
        // The 80 characters include the line feed, so the blanks after the section must not be
        // trimmed.
        EXPECT_EQ(line.size(), 80);
    }
}

TEST_F(FieldDayTest, VuriCountsOtherBranchesPerBandAndMode)
{
    const auto rules = vuri();
    ASSERT_TRUE(rules);
    // The multiplier key runs branch, band and mode together: 02 on 80 m gives 0280SSB and 0280CW,
    // two multipliers. The own branch 37 and the Australian NSW earn 5 and 10 points without one.
    checkRows(*rules,
              {
                  {qso("ZL2XYZ", 80, "SSB").info("02"), true, {}, {}, 3, {{"Region", "02"}}, {{"Region", "0280SSB"}}},
                  {qso("ZL2XYZ", 80, "CW").info("02"), true, {}, {}, 5, {{"Region", "02"}}, {{"Region", "0280CW"}}},
                  {qso("ZL4XYZ", 40, "CW").info("37"), true, {}, {}, 5, {{"Region", ""}}},
                  {qso("VK2XYZ", 40, "SSB").info("NSW"), true, {}, {}, 10, {{"Region", ""}}},
                  {qso("ZL2XYZ", 20, "CW").info("02"), false, "Wrong band:", {}, -1},
              });
    EXPECT_EQ(rules->infoKind(qso("ZL4XYZ").info("37")), "InfoKindDashDash");
    EXPECT_EQ(rules->infoKind(qso("VK2XYZ").info("")), "InfoKindDashDash");
    EXPECT_EQ(rules->infoKind(qso("ZL2XYZ").info("02")), "InfoKindNZARTBranch");
    QLError error;
    EXPECT_TRUE(rules->regionMultiplierCode(qso("ZL2XYZ", 80, "CW").info("ZZ"), &error).isNull());
    EXPECT_EQ(error.description, "Unknown Region multiplier code ZZ:");
    EXPECT_EQ(rules->practiceGenerator(), nullptr);
}

TEST_F(FieldDayTest, VuriDupesAreCountedPerClockHour)
{
    const auto rules = vuri();
    const auto at = [](int h, int m) { return QDateTime(QDate(2026, 11, 7), QTime(h, m), Qt::UTC); };
    // 10:15 and 10:45 share a clock hour, so the second is a dupe. 11:05 is 20 minutes later but
    // in a new hour, and 11:06 differs by mode.
    const ScoredLog scored = score(rules, {qso("ZL2XYZ", 80, "CW").info("02").at(at(10, 15)),
                                           qso("ZL2XYZ", 80, "CW").info("02").at(at(10, 45)),
                                           qso("ZL2XYZ", 80, "CW").info("02").at(at(11, 5)),
                                           qso("ZL2XYZ", 80, "SSB").info("02").at(at(11, 6))});
    ASSERT_EQ(scored.judged.size(), 4);
    EXPECT_FALSE(scored.judged.at(0).testFlag(QsoFlag::Duplicate));
    EXPECT_TRUE(scored.judged.at(1).testFlag(QsoFlag::Duplicate));
    EXPECT_FALSE(scored.judged.at(2).testFlag(QsoFlag::Duplicate));
    EXPECT_FALSE(scored.judged.at(3).testFlag(QsoFlag::Duplicate));

    // A QSO without a time stamp takes the hour of the injected clock.
    TransientQso untimed = qso("ZL2XYZ", 80, "CW").info("02");
    untimed.timeStamp = QDateTime();
    // At 10:50 the key must equal that of a QSO stamped 10:15: the hour enters it and the minutes
    // don't. The hour comes last, as the check for 23 below shows.
    profile.clock().setNow(at(10, 50));
    EXPECT_EQ(rules->qsoHash(untimed), rules->qsoHash(qso("ZL2XYZ", 80, "CW").info("02").at(at(10, 15))));
    profile.clock().setNow(at(23, 59));
    EXPECT_TRUE(rules->qsoHash(untimed).endsWith("23"));
}

TEST_F(FieldDayTest, VuriDigitalQsosWithZLScoreNothingWhereTheLogTakesThem)
{
    {
        // The block ends the life of these rules before the log's category and modes change; the
        // second set is then made from the new values.
        const auto mixed = vuri();
        checkRows(*mixed, {{qso("ZL2XYZ", 80, "FSK").info("02"), false, "Wrong QSO mode:", {}, -1}});
    }
    log.categoryMode = QStringLiteral("RTTY");
    log.modeNames = {QStringLiteral("FSK")};
    const auto rtty = vuri();
    // With FSK among the log's modes the QSO is accepted, yet ZL gives 0 points and VK still 10.
    // An accepted QSO without points gets a flag of its own, checked below.
    checkRows(*rtty, {{qso("ZL2XYZ", 80, "FSK").info("02"), true, {}, {}, 0},
                      {qso("VK2XYZ", 80, "FSK").info(""), true, {}, {}, 10}});
    const ScoredLog scored = score(rtty, {qso("ZL2XYZ", 80, "FSK").info("02")});
    ASSERT_EQ(scored.judged.size(), 1);
    EXPECT_TRUE(scored.judged.at(0).testFlag(QsoFlag::ZeroPoint));
}

TEST_F(FieldDayTest, VuriHasAMandatorySixHourRest)
{
    const auto rules = vuri();
    const ContestEventTemplatePtr t = rules->contestEventTemplate();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->duration(), 86400);
    // In seconds: 18 of the 24 hours may be operated, which leaves the 6 hours of rest, and 600 is
    // 10 minutes.
    EXPECT_EQ(t->maximumOnTime(), 64800);
    EXPECT_EQ(t->minimumOffTime(), 600);
    const QDateTime start(QDate(2026, 12, 5), QTime(7, 0), Qt::UTC);
    const ContestPeriod period{start, start.addSecs(86400)};
    QLError error;
    // Ten hours after the start is within the 24-hour period and still reported as outside,
    // because it falls in the rest. The times 8 and 16 hours after the start lie on either side of
    // it.
    EXPECT_TRUE(rules->isOutsideContestPeriod(start.addSecs(10 * 3600), period, &error));
    EXPECT_EQ(error.recoverySuggestion, "Inside a mandatory off period.");
    EXPECT_FALSE(rules->isOutsideContestPeriod(start.addSecs(8 * 3600), period));
    EXPECT_FALSE(rules->isOutsideContestPeriod(start.addSecs(16 * 3600), period));
}

TEST_F(FieldDayTest, FieldDaysMakeTheirPracticeGeneratorOnce)
{
    for (const auto& rules : {fieldDay(), winter()}) {
        ASSERT_TRUE(rules);
        SCOPED_TRACE(rules->contestName().toStdString());
        PracticeExchangeGenerator* first = nullptr;
        PracticeExchangeGenerator* second = nullptr;
        // Either thread may be the first to ask, so a generator made twice would show up as two
        // different pointers. The joins must come before the pointers are read, as the threads
        // write them by reference.
        std::thread a([&] { first = rules->practiceGenerator(); });
        std::thread b([&] { second = rules->practiceGenerator(); });
        a.join();
        b.join();
        ASSERT_TRUE(first);
        EXPECT_EQ(first, second);
        // Winter Field Day uses the ARRL generator too, but bound to its own rules object.
        EXPECT_EQ(first->generatorName(), "ARRLFieldDayPracticeGenerator");
        EXPECT_EQ(first->contestRules(), rules.get());
        EXPECT_EQ(rules->practiceGeneratorField(), first);
    }
}

} // namespace
