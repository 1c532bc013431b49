/*
 * Covers the Sweepstakes rules, where working a station again on another band is a duplicate, and
 * then the practice generators of several contests. The long exchange of serial, precedence, check
 * and section shapes both the order of the entry fields and the columns of the Cabrillo line. The
 * last test goes beyond Sweepstakes: it builds rules for a table of contests and asks each for its
 * generator from several threads at once.
 */
#include "DefinitionsFixture.h"

#include "contest/definitions/ARRLSweepstakes.h"

#include <thread>

using namespace ContestKit;

TEST_F(DefinitionsTest, SweepstakesSectionsOnceAndStationsOnce)
{
    auto rules = make(QStringLiteral("ARRLSweepstakes"), QStringLiteral("ARRL Sweepstakes CW"), QStringLiteral("W1XYZ"));
    checkRows(*rules, {
                          {qso("K5XYZ").info("STX"), true, {}, {}, 2, {{"Region", "STX"}}},
                          {qso("KL7XYZ").info("AK"), true, {}, {}, 2, {{"Region", "AK"}}},
                          {qso("KP4XYZ").info("PR"), true, {}, {}, 2, {{"Region", "PR"}}},
                          {qso("DL1ABC"), false, "Invalid QSO:", "Only stations in US, US territories and Canada may participate.", -1},
                      });
    // The hash ignores the band, in line with the duplicate found below when K5XYZ is worked again
    // on 40.
    EXPECT_EQ(rules->qsoHash(qso("K5XYZ", 20)), rules->qsoHash(qso("K5XYZ", 40)));
    const ScoredLog scored = score(rules, {qso("K5XYZ").info("STX"), qso("K5XYZ", 40).info("STX"),
                                           qso("KL7XYZ", 40).info("AK"), qso("KP4XYZ", 40).info("PR"),
                                           qso("VE7XYZ", 80).info("BC")});
    EXPECT_TRUE(scored.judged.at(1).isDuplicateQso());
    // The duplicate earns nothing: four contacts at 2 points, times STX, AK, PR and BC, give 8 x 4
    // = 32.
    EXPECT_EQ(scored.points, 8);
    EXPECT_EQ(scored.multiplierTotal, 4);
    EXPECT_EQ(scored.total, 32u);

    // An unknown section stays suspect and out of the score.
    QLError error;
    EXPECT_TRUE(rules->regionMultiplierCode(qso("W2XYZ").info("ZZ"), &error).isEmpty());
    EXPECT_EQ(error.description, QStringLiteral("Unknown Region multiplier code ZZ:"));
    const ScoredLog withTypo = score(rules, {qso("K5XYZ").info("STX"), qso("W2XYZ").info("ZZ")});
    EXPECT_TRUE(withTypo.judged.at(1).isSuspectQso());
    EXPECT_EQ(withTypo.total, 2u);
}

TEST_F(DefinitionsTest, SweepstakesTraitsAndGoldenLine)
{
    UserDefaults::standard().setBool(QStringLiteral("MarkSQAsXQso"), false);
    auto rules = make(QStringLiteral("ARRLSweepstakes"), QStringLiteral("ARRL Sweepstakes CW"), QStringLiteral("W1XYZ"));
    EXPECT_TRUE(EntryTraits::spaceInCallMovesToSerial(*rules));
    // The call comes third among the entry fields, whereas the Cabrillo line puts it ahead of the
    // serial.
    EXPECT_EQ(rules->activeQsoEntryFieldTags(),
              (QList<int>{EntryField::Serial, EntryField::Precedence, EntryField::Call, EntryField::Check, EntryField::Info}));
    ASSERT_TRUE(rules->contestEventTemplate());
    EXPECT_EQ(rules->contestEventTemplate()->maximumOnTime(), 86400);
    EXPECT_EQ(rules->contestEventTemplate()->minimumOffTime(), 1800);

    ContestKit::QsoBuilder b("K5ABC");
    b.frequency(14035000)
        .at(QDateTime(QDate(2026, 11, 7), QTime(21, 1), Qt::UTC))
        .sentCall("W1XYZ")
        .sent(Exchange::Serial, "7")
        .sent(Exchange::Precedence, "A")
        .sent(Exchange::Check, "72")
        .sent(Exchange::Info, "CT")
        .serial("1234")
        .received(Exchange::Precedence, "B")
        .received(Exchange::Check, "99")
        .info("STX");
    QString line;
    rules->appendCabrillo(line, b);
    // Call and right-aligned serial take 15 characters together in either half, so 7 and 1234 end
    // at the same place within their halves; CT is padded to three.
    EXPECT_GOLDEN(QStringLiteral("QSO: 14035 CW 2026-11-07 2101 W1XYZ         7 A 72 CT  K5ABC      1234 B 99 STX\n"), line);

    // A call of 14 characters is written whole, never cut; a serial above 9999 keeps its digits.
    b.call("W1ABCDEFGHIJKL").serial("12345");
    line.clear();
    rules->appendCabrillo(line, b);
    EXPECT_TRUE(line.contains(QStringLiteral(" W1ABCDEFGHIJKL 12345 B 99 STX\n"))) << line.toStdString();

    auto other = make(QStringLiteral("ARRLDxContestOutside"), QStringLiteral("ARRL International DX Contest CW Outside"),
                      QStringLiteral("DL1ABC"));
    EXPECT_FALSE(EntryTraits::spaceInCallMovesToSerial(*other));
}

TEST_F(DefinitionsTest, PracticeGeneratorsOnlyWhereContestsHaveThem)
{
    // An empty last column means that the contest offers no practice generator; the CW and SSB
    // parties differ in this.
    const QList<std::tuple<QString, QString, QString, QString>> cases{
        {"CQWPX", "CQ World Wide WPX Contest SSB", "DL1ABC", "CQWPXGenerator"},
        {"ARRLDxContestOutside", "ARRL International DX Contest CW Outside", "DL1ABC", "ARRLDxPracticeGenerator"},
        {"ARRLDxContestInside", "ARRL International DX Contest SSB Inside", "W1XYZ", "ARRLDxPracticeGenerator"},
        {"ARRLSweepstakes", "ARRL Sweepstakes SSB", "W1XYZ", "ARRLSweepstakesPracticeGenerator"},
        {"NorthAmericanQsoPartyCW", "North American QSO Party CW", "W1XYZ", "NorthAmericaQsoPartyCwPracticeDelegate"},
        {"NorthAmericanQsoPartySSB", "North American QSO Party SSB", "W1XYZ", ""},
        {"NorthAmericanSprint", "North American Sprint CW", "W1XYZ", ""},
        {"ARRL10", "ARRL 10 Meter Contest In DX", "DL1ABC", ""},
        {"CQWWRTTY", "CQ World Wide DX Contest RTTY In K/VE", "W1XYZ", ""},
    };
    for (const auto& [cls, name, call, generator] : cases) {
        SCOPED_TRACE(name.toStdString());
        auto rules = make(cls, name, call);
        // Each thread writes its own slot, so the array needs no lock, while the rules object is
        // shared by all four.
        PracticeExchangeGenerator* results[4] = {};
        std::vector<std::thread> threads;
        // The index is captured by value, because the loop goes on changing it while earlier
        // threads run.
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&, i] { results[i] = rules->practiceGenerator(); });
        // Joining comes before the results are read and before the continue below, since
        // destroying a joinable std::thread ends the program.
        for (auto& t : threads)
            t.join();
        if (generator.isEmpty()) {
            EXPECT_EQ(results[0], nullptr);
            continue;
        }
        ASSERT_NE(results[0], nullptr);
        // Simultaneous calls must give one and the same generator, so creating it on demand has to
        // hold up under concurrent first calls.
        for (auto* r : results)
            EXPECT_EQ(r, results[0]);
        EXPECT_EQ(results[0]->generatorName(), generator);
    }
}
