/*
 * Checks one contest's rules from several sides: scoring, entry-field guesses, the dictionary of
 * worked societies, the practice generator and the log line. The info a station sends is either a
 * zone number or a society's abbreviation, and that choice decides the points and the kind of
 * multiplier. Tests build their rules through the fixture's iaru, which also stores the own call
 * in the user defaults. Scoring and the dictionary test share the same small log, so a change to
 * its QSOs alters the expected figures in both.
 */
#include "DefinitionsFixture.h"
#include "contest/RulesServices.h"
#include "contest/definitions/IARUHFChampionship.h"

// The IARU HF Championship: ITU zones and member societies per band, points by the two
// stations' zones and continents, society guesses and the worked-society dictionary.
namespace {

using namespace ContestKit;

const QString kIaru = QStringLiteral("IARU HF Championship");

class IARUHFChampionshipTest : public DefinitionsTest {
protected:
    // The own call goes into the stored settings first and then to make, so both name the same
    // station by the time the rules are built.
    std::shared_ptr<ContestRulesBase> iaru(const QString& own = QStringLiteral("DL1ABC"))
    {
        UserDefaults::standard().setString(QStringLiteral("SentExchangeCall"), own);
        return make("IARUHFChampionship", kIaru, own);
    }
};

// The six QSOs of a small log from DL1ABC (ITU 28, Europe).
QList<TransientQso> smallLog()
{
    auto q = [](const char* call, int band, const char* info) {
        return QsoBuilder(QString::fromLatin1(call)).band(band).mode("CW").info(QString::fromLatin1(info)).build();
    };
    // W1AW appears on two bands to show that a society counts on each. DL2XYZ sends the entrant's
    // own zone, and F5XYZ another zone on the same continent.
    return {q("W1XYZ", 20, "8"),   q("W1AW", 20, "ARRL"),  q("W1AW", 40, "ARRL"),
            q("5B4XYZ", 20, "CARS"), q("DL2XYZ", 20, "28"), q("F5XYZ", 20, "27")};
}

TEST_F(IARUHFChampionshipTest, ZonesAndSocietiesCountPerBandAndScoreByCountryRecords)
{
    const auto r = iaru();
    EXPECT_EQ(r->sentInfoString(), "28");
    EXPECT_EQ(r->contestBands(), (QList<quint64>{160, 80, 40, 20, 15, 10}));
    EXPECT_EQ(r->contestQsoModeNames(), (QStringList{"CW", "SSB"}));
    EXPECT_EQ(r->activeQsoEntryFieldTags(), (QList<int>{0, 10, 11, 2}));
    EXPECT_EQ(r->activeSentExchangeFieldTags(), (QList<int>{0, 10, 2}));
    const QList<TransientQso> qsos = smallLog();
    // A zone on another continent gives 5 points, another zone in Europe 3 and the own zone 1. A
    // society gives 1 wherever it is, so W1AW scores less than W1XYZ. A society's code can carry
    // its country as a suffix: CARS becomes CARS-5B.
    checkRows(*r, {
                      {qsos[0], true, {}, {}, 5, {{"Zone", "8"}, {"Other", ""}}, {{"Zone", "820"}}},
                      {qsos[1], true, {}, {}, 1, {{"Other", "ARRL"}, {"Zone", ""}}, {{"Other", "ARRL20"}}},
                      {qsos[2], true, {}, {}, 1, {{"Other", "ARRL"}}, {{"Other", "ARRL40"}}},
                      {qsos[3], true, {}, {}, 1, {{"Other", "CARS-5B"}}, {{"Other", "CARS-5B20"}}},
                      {qsos[4], true, {}, {}, 1, {{"Zone", "28"}}},
                      {qsos[5], true, {}, {}, 3, {{"Zone", "27"}}},
                      // An alternate abbreviation is the society it stands for.
                      {qso("OE1XYZ").info("OV"), true, {}, {}, 1, {{"Other", "OEVSV"}, {"Zone", ""}}},
                      // No zone beyond 90: no zone code, points by the country records.
                      {qso("JA1XYZ").info("91"), true, {}, {}, 5, {{"Zone", ""}}},
                      {qso("W1XYZ").info(""), false, {}, {}, -1},
                      {qso("W1XYZ", 6).info("8"), false, "Wrong band:"},
                  });
    EXPECT_EQ(r->societyCodeForQso(qso("OE1XYZ").info("OV")), "OEVSV");
    QLError error;
    // The row above accepts 91 and gives it 5 points, yet asking for its zone code fails. That
    // error is what separates an impossible zone from a society in the same field.
    EXPECT_TRUE(r->zoneMultiplierCode(qso("JA1XYZ").info("91"), &error).isNull());
    EXPECT_EQ(error.description, "Invalid Zone multiplier:");
    EXPECT_EQ(error.recoverySuggestion, "The QSO info field isn't a valid ITU zone number.");
    EXPECT_EQ(error.code, 1);
    // A fresh error object is needed, because the other one still holds the zone failure.
    QLError none;
    EXPECT_FALSE(r->maybeViable(qso("W1XYZ").info(""), &none));
    EXPECT_TRUE(none.isNull()) << "an empty info has no error of its own";

    const ScoredLog scored = score(r, qsos);
    // The six QSOs give 5 + 1 + 1 + 1 + 1 + 3 = 12 points. Zones 8, 28 and 27 on 20 m, ARRL on 20
    // and 40 m and CARS-5B on 20 m are six multipliers, so the total is 12 x 6 = 72.
    EXPECT_EQ(scored.points, 12);
    EXPECT_EQ(scored.multipliers.value("Zone"), 3);
    EXPECT_EQ(scored.multipliers.value("Other"), 3);
    EXPECT_EQ(scored.total, 72u);

    // An invalid zone leaves the QSO in the log, suspect and out of the score.
    const ScoredLog withBadZone = score(iaru(), qsos + QList<TransientQso>{qso("JA1XYZ", 15).info("91")});
    EXPECT_TRUE(withBadZone.judged.last().isSuspectQso());
    EXPECT_EQ(withBadZone.total, 72u);
}

TEST_F(IARUHFChampionshipTest, InfoKindsAndGuessesFollowSocietiesHistoryAndHeadquarters)
{
    const auto r = iaru();
    // The shared pointer made from it a few lines down owns this object, so it is not deleted here
    // and should not be used once the earlier lookup is back.
    FakeHistory* history = new FakeHistory;
    history->setInfo("EA3XYZ", "InfoKindIARUSociety", "URE");
    const auto previous = RulesServices::exchangeHistory();
    RulesServices::setExchangeHistory(std::shared_ptr<const ExchangeHistoryLookup>(history));
    struct Case {
        const char* call;
        const char* info;
        const char* kind; // nullptr: none
        const char* guess;
    };
    // The headquarters calls get their society without any history, and EA3XYZ gets URE from the
    // entry above. JA1XYZ has sent nothing, so it has no kind but is still offered zone 45. ABC is
    // neither a zone nor a known society.
    const Case cases[] = {
        {"W1AW", "", "InfoKindIARUSociety", "ARRL"},
        {"NU1AW", "", "InfoKindIARUSociety", "IARU"},
        {"DL0HQ", "", "InfoKindIARUSociety", "DARC"},
        {"5B4HQ", "", "InfoKindIARUSociety", "CARS"}, // cut before its hyphen
        {"EA3XYZ", "", "InfoKindIARUSociety", "URE"},
        {"W1XYZ", "8", "InfoKindITUZone", "8"},
        {"JA1XYZ", "", nullptr, "45"},
        {"W1XYZ", "ABC", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const TransientQso q = qso(c.call).info(c.info);
        const QString kind = r->infoKind(q);
        if (c.kind)
            EXPECT_EQ(kind, c.kind);
        else
            EXPECT_TRUE(kind.isNull()) << kind.toStdString();
        // A null guess means that the guess is not checked, not that it has to be empty.
        if (c.guess) {
            EXPECT_EQ(r->infoFieldGuessForQso(q), c.guess);
        }
    }
    EXPECT_EQ(r->possibleInfoKinds(qso("W1XYZ")), (QStringList{"InfoKindIARUSociety", "InfoKindITUZone"}));
    // The lookup is put back by hand. The EXPECT checks above do not end the test, but an ASSERT
    // that failed before this line would skip it.
    RulesServices::setExchangeHistory(previous);
}

TEST_F(IARUHFChampionshipTest, AnUnknownOwnCallSendsZeroAndScoresByTheMissingRecords)
{
    const auto r = iaru(QStringLiteral("XX9ABC"));
    EXPECT_EQ(r->sentInfoString(), "0");
    // The society row shows that a society gives 1 point even when the entrant's own country is
    // unknown.
    checkRows(*r, {
                      {qso("W1XYZ").info("8"), true, {}, {}, 5},   // only the own record is missing
                      {qso("XX9XYZ").info("8"), true, {}, {}, 1},  // both are: zone 0 on no continent
                      {qso("DL2XYZ").info("DARC"), true, {}, {}, 1},
                  });
}

TEST_F(IARUHFChampionshipTest, TheWorkedSocietyDictionaryIsRebuiltByResetAndReplay)
{
    const auto r = iaru();
    const QList<TransientQso> qsos = smallLog() + QList<TransientQso>{qso("XX9XYZ").info("ZZZ")};
    for (const TransientQso& q : qsos)
        r->updateOtherMultipliers(q);
    // This dictionary is read again after the reset and compared with the rebuilt one, so it is
    // meant to keep its old contents. If both were the same object, the comparison would prove
    // nothing.
    const auto first = r->otherMultipliers();
    ASSERT_TRUE(first);
    // W1XYZ's zone records its country's society; an unknown country records nothing.
    EXPECT_EQ(QSet<QString>(first->keyBegin(), first->keyEnd()), (QSet<QString>{"ARRL", "CARS-5B", "DARC", "REF"}));
    // Seven QSOs leave four keys. W1XYZ and both W1AW contacts share ARRL, while DL2XYZ and F5XYZ
    // add DARC and REF although they sent zones.
    EXPECT_EQ(first->value("CARS-5B")->name, "Cyprus Amateur Radio Society");
    EXPECT_EQ(first->value("ARRL")->continent, "NA");

    r->resetOtherMultipliers();
    EXPECT_TRUE(r->otherMultipliers()->isEmpty());
    for (const TransientQso& q : qsos)
        r->updateOtherMultipliers(q);
    const auto second = r->otherMultipliers();
    ASSERT_EQ(second->size(), first->size());
    for (auto it = first->cbegin(); it != first->cend(); ++it) {
        ASSERT_TRUE(second->contains(it.key()));
        EXPECT_EQ(second->value(it.key())->name, it.value()->name);
    }
}

TEST_F(IARUHFChampionshipTest, TheGeneratorIsMadeOnceAndKnowsItsRules)
{
    const auto r = iaru();
    PracticeExchangeGenerator* g = r->practiceGenerator();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->generatorName(), "WRTCPracticeGenerator");
    EXPECT_EQ(g->contestRules(), r.get());
    // The comparison is by address: asking again has to return the same object, not an equal one.
    EXPECT_EQ(r->practiceGenerator(), g);
}

TEST_F(IARUHFChampionshipTest, TheQsoLineIsTheBaseLineWithTheZoneOrSociety)
{
    const auto r = iaru();
    // The sent side carries a zone and the received side a society, so a single line shows both
    // forms in the same padded column.
    const TransientQso q = qso("W1AW")
                               .frequency(14025000)
                               .at(QDateTime(QDate(2026, 7, 11), QTime(12, 0), Qt::UTC))
                               .sentCall("DL1ABC")
                               .sent(Exchange::Report, "599")
                               .sent(Exchange::Info, "28")
                               .received(Exchange::Report, "599")
                               .info("ARRL");
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-07-11 1200 DL1ABC        599 28     W1AW          599 ARRL  \n"),
                  r->cabrilloQsoLine(q));
}

} // namespace
