/*
 * Runs the rules of two contests through single QSOs, scored logs and export lines, with emphasis
 * on where their data comes from. The first contest reads its bonus calls from a file that the
 * test writes, so the file has to exist before the rules are made. The second collects its
 * multipliers from the QSOs themselves, so its table can be emptied and built again from the same
 * log. In both, points and multipliers are judged apart: a QSO can earn the higher points without
 * giving a multiplier.
 */
#include "DefinitionsFixture.h"
#include "contest/definitions/UREAndNaval.h"

// The URE 80 m CW contest (Iberian participants, provinces, districts and prefixes, bonus
// stations from the bonus file) and the International Naval Contest (members worked).
namespace {

using namespace ContestKit;

class UREAndNavalTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> ure() { return make("Concurso80mCWURE", "Concurso 80 m CW URE Manises", "EA4ABC"); }
    std::shared_ptr<ContestRulesBase> naval(const QString& name = QStringLiteral("International Naval Contest Member"))
    {
        return make("InternationalNavalContest", name, "DL1ABC");
    }
    // Fixes the band at 80 m, the one this contest is tested with; the row on 40 m calls qso
    // directly to provoke the band error.
    static ContestKit::QsoBuilder cw80(const char* call) { return qso(call, 80); }
};

TEST_F(UREAndNavalTest, UreTakesIberianParticipantsWithProvincesDistrictsAndPrefixes)
{
    const auto r = ure();
    const auto table = r->regionMultipliers();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size(), 69);
    EXPECT_FALSE(table->contains("SMR"));
    EXPECT_EQ(table->value("AV")->area, "Portugal") << "the district replaces the province";
    EXPECT_EQ(table->value("C3")->area, "Other");
    // The prefix keeps its digit for Spain, as in EA4, but is plain CT for both CT1XYZ and CT7XYZ.
    // The keys carry no band, as C3 shows, so a multiplier counts once in the log. F5XYZ is
    // refused although its info M is a valid province, since the country of the call decides
    // first.
    checkRows(*r, {
                      {cw80("C31XYZ").info("C3"), true, {}, {}, 1, {{"Prefix", "C3"}, {"Region", "C3"}},
                       {{"Prefix", "C3"}, {"Region", "C3"}}},
                      {cw80("CT1XYZ").info("AV"), true, {}, {}, 1, {{"Prefix", "CT"}, {"Region", "AV"}}},
                      {cw80("CT7XYZ").info("LX"), true, {}, {}, 1, {{"Prefix", "CT"}}},
                      {cw80("EA4XYZ").info("M"), true, {}, {}, 1, {{"Prefix", "EA4"}, {"Region", "M"}}},
                      {cw80("F5XYZ").info("M"), false, "Invalid QSO:",
                       "Only participants in Spain, Portugal and Andorra are permitted.", -1, {{"Prefix", ""}}},
                      {qso("EA4XYZ", 40).info("M"), false, "Wrong band:", {}, -1},
                  });
    QLError error;
    EXPECT_TRUE(r->regionMultiplierCode(cw80("EA4XYZ").info("SMR"), &error).isNull());
    // CT1XYZ and CT7XYZ share the prefix CT, hence one prefix multiplier and 2 points. The other
    // two are suspect for different reasons: F5XYZ for its country, EA4XYZ for a region code that
    // the table lacks. EA4 therefore does not appear as a second prefix.
    const ScoredLog scored = score(r, {cw80("CT1XYZ").info("AV"), cw80("CT7XYZ").info("LX"),
                                       cw80("F5XYZ").info("M"), cw80("EA4XYZ").info("SMR")});
    EXPECT_EQ(scored.multipliers.value("Prefix"), 1);
    EXPECT_TRUE(scored.judged.at(2).isSuspectQso());
    EXPECT_TRUE(scored.judged.at(3).isSuspectQso());
    EXPECT_EQ(scored.points, 2);
}

// The four bonus stations are the operator's bonus file's, worth 10, 5, 5 and 3 in its order.
TEST_F(UREAndNavalTest, UreBonusStationsComeFromTheBonusFile)
{
    // The temporary pointer returned by ure() lives to the end of the full expression, so the cast
    // reference is valid here but must not be stored for later lines.
    EXPECT_TRUE(static_cast<Concurso80mCWURE&>(*ure()).bonusStations().isEmpty()) << "none without a bonus file";
    EXPECT_EQ(ure()->qsoPoints(cw80("EA4URE").info("M")), 1);
    // Written before the rules are made below. The first call is in lower case on purpose and must
    // still match EA4URE.
    writeOwnBonusFile(R"({"format": 1, "parties": {"CONCURSO-80M-CW-URE": ["ea4ure", "EA5URE", "EA3URE", "EA7URE"]}})");
    const auto r = ure();
    EXPECT_EQ(static_cast<Concurso80mCWURE&>(*r).bonusStations().size(), 4);
    // The slot sets the points, and the match is on the whole call: EA7URE in fourth place earns
    // 3, while EA7URE/P earns the ordinary 1.
    checkRows(*r, {{cw80("EA4URE").info("M"), true, {}, {}, 10},
                   {cw80("EA5URE").info("V"), true, {}, {}, 5},
                   {cw80("EA3URE").info("B"), true, {}, {}, 5},
                   {cw80("EA7URE").info("SE"), true, {}, {}, 3},
                   {cw80("EA7URE/P").info("SE"), true, {}, {}, 1},
                   {cw80("EA1XYZ").info("LU"), true, {}, {}, 1}});
    // A shorter list fills the first slots.
    writeOwnBonusFile(R"({"format": 1, "parties": {"CONCURSO-80M-CW-URE": ["EA7URE"]}})");
    // The value belongs to the position and not to the call: EA7URE was worth 3 in fourth place
    // and is worth 10 as the only entry. New rules are made so that the rewritten file is used.
    EXPECT_EQ(ure()->qsoPoints(cw80("EA7URE").info("SE")), 10);
}

TEST_F(UREAndNavalTest, NavalMembersAreMultipliersOnceInTheLog)
{
    const auto r = naval();
    // An info of letters and a number earns 10 points, a plain serial 1. ZZ12 has the form of a
    // member number but no known club, so it earns 10 points and no multiplier.
    checkRows(*r, {
                      {qso("G4XYZ", 20).info("RN1234"), true, {}, {}, 10, {{"Other", "RN1234"}}},
                      {qso("G4XYZ", 20).info("001"), true, {}, {}, 1, {{"Other", ""}}},
                      {qso("G4XYZ", 20).info("ZZ12"), true, {}, {}, 10, {{"Other", ""}}},
                      {qso("G4XYZ", 160).info("RN1234"), false, "Wrong band:", {}, -1},
                  });
    // RN1234 is worked on two bands: the second QSO is no duplicate and earns its points, but the
    // member is not new. The points are 10 + 10 + 10 + 1 + 10 = 41, and the multipliers are RN1234
    // and IN55. ZZ12 is not suspect despite its unknown club.
    const QList<TransientQso> qsos{qso("G4XYZ", 20).info("RN1234"), qso("G4XYZ", 40).info("RN1234"),
                                   qso("I1XYZ", 20).info("IN55"), qso("F5XYZ", 20).info("001"),
                                   qso("W1XYZ", 20).info("ZZ12")};
    const ScoredLog scored = score(r, qsos);
    EXPECT_FALSE(scored.judged.at(1).testFlag(QsoFlag::Duplicate));
    EXPECT_FALSE(scored.judged.at(1).testFlag(QsoFlag::OtherMultiplier));
    EXPECT_FALSE(scored.judged.at(4).isSuspectQso());
    EXPECT_EQ(scored.points, 41);
    EXPECT_EQ(scored.multipliers.value("Other"), 2);
    // Taken by value, so that the reset below empties the rules' table and not the one compared
    // with. Feeding the same QSOs again must then give the same members.
    const auto before = *r->otherMultipliers();
    EXPECT_EQ(before.value("IN55")->name, "Italian Naval \"Old Rhythmers Club\" (INORC)");
    r->resetOtherMultipliers();
    EXPECT_TRUE(r->otherMultipliers()->isEmpty());
    for (const TransientQso& q : qsos)
        r->updateOtherMultipliers(q);
    EXPECT_EQ(r->otherMultipliers()->keys().size(), before.keys().size());
    EXPECT_EQ(r->otherMultipliers()->value("RN1234")->name, before.value("RN1234")->name);
}

TEST_F(UREAndNavalTest, OnlyMemberWithACapitalMMakesTheMemberEntry)
{
    const auto member = naval();
    const auto other = naval(QStringLiteral("International Naval Contest Nonmember"));
    // The entry name alone decides, and case matters: "Nonmember" contains "member", so a search
    // that ignored case would turn the nonmember entry into a member one.
    EXPECT_TRUE(static_cast<InternationalNavalContest&>(*member).isNavalClubMember());
    EXPECT_FALSE(static_cast<InternationalNavalContest&>(*other).isNavalClubMember());
    EXPECT_FALSE(static_cast<InternationalNavalContest&>(*naval("international naval contest member")).isNavalClubMember());
    EXPECT_EQ(member->sentExchangeDescription(), "Call   Report   Club+MemberNumber");
    EXPECT_EQ(member->activeSentExchangeFieldTags(), (QList<int>{EntryField::Call, EntryField::SentReport, EntryField::Info}));
    EXPECT_EQ(other->sentExchangeDescription(), "Call   Report   Serial");
    EXPECT_TRUE(other->hasSentSerial());
    EXPECT_EQ(static_cast<InternationalNavalContest&>(*member).navalClubs().size(), 9);

    // The QSO carries both a sent info and a sent serial, so that each entry has to pick its own:
    // the member line writes MF123, the other writes 7, without padding.
    TransientQso q = qso("G4XYZ", 20).at(QDateTime(QDate(2026, 12, 12), QTime(16, 0), Qt::UTC)).sentCall("DL1ABC")
                         .sent(Exchange::Report, "599").sent(Exchange::Info, "MF123").sent(Exchange::Serial, "7")
                         .received(Exchange::Report, "599").info("RN1234");
    q.setTransmitFrequency(14025000);
    QString line;
    member->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-12-12 1600 DL1ABC        599 MF123 G4XYZ         599 RN1234\n"), line);
    // An empty report is written as a dash, which keeps the number of columns, and the line feed
    // in the info becomes a space, which keeps the record on one line.
    q.receivedExchange.setReport(QString());
    q.receivedExchange.setInfo(QStringLiteral("RN\n1"));
    line.clear();
    other->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-12-12 1600 DL1ABC        599 7 G4XYZ         - RN 1\n"), line);
}

} // namespace
