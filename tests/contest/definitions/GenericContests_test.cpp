/*
 * Exercises contests with loosely defined exchanges, and general logging, from the catalogue
 * lookup to the written Cabrillo line. Two tests use LogContestRules::fromCatalogue, one of them
 * by opening a real log in a temporary directory and logging a QSO through its entry controller;
 * the others call make() over the fixture's log. The golden lines pin the column widths and what
 * becomes of line breaks typed into an exchange. FixedSentExchange takes the place of the service
 * that fills in the sent exchange.
 */
#include "DefinitionsFixture.h"

#include <QTemporaryDir>

#include "contest/ContestInformation.h"
#include "contest/RulesServices.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/GeneralLogging.h"
#include "contest/definitions/GenericInfoContest.h"
#include "log/LogContestRules.h"
#include "support/RulesClassName.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "model/Bands.h"
#include "support/Positions.h"

namespace {

TEST_F(DefinitionsTest, GenericInfoContestHasItsColumnOfSettings)
{
    // Called for its effect, as the result is dropped; it comes ahead of the lookups by contest
    // name.
    ContestInformation::sharedContestInformation();
    EXPECT_EQ(ContestInformation::cabrilloContestNameForContestName("Generic Info Contest"),
              "Generic-Info-Contest");
    const auto made = LogContestRules::fromCatalogue(&log, "Generic Info Contest");
    ASSERT_TRUE(made);
    EXPECT_EQ(rulesClassName(*made), "GenericInfoContest");
    const ContestRulesBase& r = *made;
    EXPECT_EQ(r.sentExchangeDescription(), "Call   Report    Info");
    EXPECT_EQ(r.activeSentExchangeFieldTags(), (QList<int>{0, 10, 2}));
    EXPECT_EQ(r.activeQsoEntryFieldTags(), (QList<int>{0, 10, 11, 2}));
    EXPECT_EQ(r.sentInfoString(), "");
    EXPECT_EQ(r.contestBands(), Bands::contestBands());
    EXPECT_EQ(r.contestQsoModeNames(), (QStringList{"CW", "SSB", "FSK", "Data", "FM"}));
    EXPECT_TRUE(r.qsosArePerBand());
    EXPECT_FALSE(r.qsosArePerMode());
    EXPECT_EQ(r.infoKind(qso("K1ABC")), "InfoKindGenericInfo;");
}

TEST_F(DefinitionsTest, GenericInfoContestCountsAStationOncePerBandInAnyMode)
{
    const auto rules = make("GenericInfoContest", "Generic Info Contest", "N2QXZ");
    ASSERT_TRUE(rules);
    const QString cw = rules->qsoHash(qso("K1ABC", 20, "CW").info("CT"));
    // Without this check two empty keys would pass as equal below.
    EXPECT_FALSE(cw.isEmpty());
    EXPECT_EQ(rules->qsoHash(qso("K1ABC", 20, "SSB").info("CT")), cw);
    EXPECT_NE(rules->qsoHash(qso("K1ABC", 40, "CW").info("CT")), cw);
}

// A real log of general logging: a QSO without info, name or precedence is taken as it is,
// and no QSO time is outside its contest period.
TEST_F(DefinitionsTest, GeneralLoggingLogTakesEmptyExchangesAtAnyTime)
{
    ASSERT_TRUE(countries.loaded());
    ContestInformation::sharedContestInformation();
    // Declared ahead of the log session, so it is destroyed after it and the log's file keeps its
    // directory to the end.
    QTemporaryDir dir;
    LogEnvironment env;
    env.rulesFactory = &LogContestRules::fromCatalogue;
    env.stationName = [] { return QStringLiteral("Station A"); };
    env.selectedOperatorCall = [] { return QStringLiteral("N2QXZ"); };
    env.window = std::make_shared<LogWindowHooks>();
    QLError error;
    LogSession l = Log::createNew(dir.filePath("general.ql-binary"), "General Logging", env, &error);
    ASSERT_TRUE(l) << error.recoverySuggestion.toStdString();
    ContestRulesBase* made = l->contestRules();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isGeneralLogging());

    // A local copy: the change reaches the log through setContestEvent(). The period becomes a
    // single hour, so an ordinary time check would put the QSO logged next outside it.
    ContestEvent event = l->contestEvent();
    event.startDate = QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC); // well after the QSO
    event.duration = 3600;
    ASSERT_TRUE(l->setContestEvent(event, &error));

    QsoEntryController* run = positionOf(l)->entryControllerForRun();
    // Call, mode and frequency are the whole entry. No info or name is filled in, and the QSO must
    // still be stored without being suspect.
    run->qso().receivedExchange.setCall("DL1ABC");
    run->qso().setModeKeepingReports("SSB");
    run->qso().setTransmitFrequency(14200000);
    positionOf(l)->logQsoForController(run);
    ASSERT_EQ(l->qsoCount(), 1);
    const PersistentQso& stored = l->persistentQsos().first();
    EXPECT_FALSE(stored.isSuspectQso());
    EXPECT_TRUE(stored.receivedExchange.info().isEmpty());
    EXPECT_FALSE(LogContestRules::isOutsideContestEvent(*made, stored, l->contestEvent(), nullptr));
}

// ---- Grid squares, serial numbers, special-event stations -------------------------------------

using namespace ContestKit;

TEST_F(DefinitionsTest, GenericGridContestCountsAStationAgainForEachInfo)
{
    log.sentInfo = QStringLiteral("HOME");
    const auto rules = make("GenericGridContest", "Generic Grid Square Contest", "W1XYZ");
    ASSERT_TRUE(rules);
    const auto grid = [](const QString& call, quint64 hz, const QString& g, const QString& info) {
        return QsoBuilder(call).frequency(hz).mode("CW").received(Exchange::Grid, g).info(info);
    };
    // The key holds the call, the band, the info sent and the info received. 1296.1 MHz is band
    // 1200; HOME comes from the log, and PARK, set on the QSO itself, wins over it.
    checkRows(*rules, {
                          {grid("K2ABC", 1296100000, "FN20", "NY"), true, {}, {}, 1, {}, {},
                           QStringLiteral("K2ABC#1200HOME_NY")},
                          {grid("K2ABC", 1296100000, "FN20", "PA"), true, {}, {}, 1, {}, {},
                           QStringLiteral("K2ABC#1200HOME_PA")},
                          {grid("K2ABC", 1296100000, "FN20", "NY").sent(Exchange::Info, "PARK"), true, {}, {}, 1, {}, {},
                           QStringLiteral("K2ABC#1200PARK_NY")},
                          {grid("K2ABC", 5300000, "FN20", "NY"), false, "Wrong band:", {}, -1},
                      });
    EXPECT_TRUE(rules->infoMightBeCounties());
    EXPECT_EQ(rules->infoKind(qso("K2ABC")), "InfoKindDashDash");
    // The locator is cut to its four-character square and raised to upper case, so a longer or
    // lower-case entry makes no new multiplier.
    EXPECT_EQ(rules->locatorMultiplierCode(grid("K2ABC", 1296100000, "fn20xa", "NY")), "FN20");
    // The repeated NY is a dupe and PA is not, which leaves 3 points. FN20 counts once on each of
    // the two bands.
    const ScoredLog scored = score(rules, {grid("K2ABC", 1296100000, "FN20", "NY"), grid("K2ABC", 1296100000, "FN20", "NY"),
                                           grid("K2ABC", 1296100000, "FN20", "PA"), grid("K3ABC", 144200000, "FN20", "PA")});
    EXPECT_EQ(scored.points, 3);
    EXPECT_EQ(scored.multipliers.value("Grid"), 2);

    TransientQso q = grid("K2ABC", 144200000, "FN20", "N\nY").at(QDateTime(QDate(2026, 5, 2), QTime(9, 7), Qt::UTC))
                         .sentCall("W1XYZ").sent(Exchange::Report, "599").sent(Exchange::Grid, "FN31")
                         .received(Exchange::Report, "579");
    QString line;
    rules->appendCabrillo(line, q);
    // At 144 MHz the first column holds the band, 144, and not kilohertz as on HF. The received
    // info is not written at all, so its line break can't reach the line.
    EXPECT_GOLDEN(QStringLiteral("QSO:   144 CW 2026-05-02 0907 W1XYZ         599 FN31   K2ABC         579 FN20  \n"), line);
}

TEST_F(DefinitionsTest, GenericSerialNumberContestKeepsModeGroupsApart)
{
    const auto rules = make("GenericSerialNumberContest", "Generic Serial Number Contest", "W1XYZ");
    ASSERT_TRUE(rules);
    // CW, digital and phone are three groups, so three QSOs count and DL is a multiplier in each.
    // FSK stands for the digital group in the key DL_20FSK.
    const ScoredLog scored = score(rules, {qso("DL1ABC", 20, "CW").serial("5"), qso("DL1ABC", 20, "FSK").serial("9"),
                                           qso("DL1ABC", 20, "Data").serial("9"), qso("DL1ABC", 20, "SSB").serial("12")});
    ASSERT_EQ(scored.judged.size(), 4);
    EXPECT_FALSE(scored.judged.at(1).testFlag(QsoFlag::Duplicate));
    EXPECT_TRUE(scored.judged.at(2).testFlag(QsoFlag::Duplicate)); // Data is the digital group again
    EXPECT_FALSE(scored.judged.at(2).isSuspectQso());
    EXPECT_EQ(scored.points, 3);
    EXPECT_EQ(scored.multipliers.value("Country"), 3);
    EXPECT_EQ(rules->countryMultiplierHash(qso("DL1ABC", 20, "FSK")), "DL_20FSK");
    EXPECT_EQ(rules->contestBands(), Bands::hfContestBands());

    TransientQso q = qso("DL1ABC", 20, "CW").serial("7").info("MUNICH\r\nX").at(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC))
                         .sentCall("W1XYZ").sent(Exchange::Report, "599").sent(Exchange::Serial, "1234")
                         .sent(Exchange::Info, "BOSTON").received(Exchange::Report, "599");
    q.setTransmitFrequency(14025000);
    QString line;
    rules->appendCabrillo(line, q);
    // The received serial 7 is padded to 007, while 1234 is kept whole. Carriage return and line
    // feed each become a blank, hence the two between MUNICH and X.
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-03-01 1200 W1XYZ         599 1234   BOSTON DL1ABC        599 007    MUNICH  X\n"),
                  line);
}

// Swaps & for a fixed text with a line break in it, so the special-event test can see that the
// break comes out as a blank in the Cabrillo line.
class FixedSentExchange : public SentExchangeTextSource {
public:
    QString expandSentExchangeToken(const QString& text) const override
    {
        // Works on a copy, since replace() changes the string it is called on and text is const.
        return QString(text).replace(u'&', QStringLiteral("GB100\nXYZ"));
    }
};

TEST_F(DefinitionsTest, SpecialEventStationLogsEveryBandAndDateWithNotes)
{
    const auto rules = make("SpecialEventStation", "Special Event Station", "GB100XYZ");
    ASSERT_TRUE(rules);
    EXPECT_TRUE(rules->isSpecialEventStation());
    EXPECT_EQ(rules->activeQsoEntryFieldTags(), (QList<int>{0, 10, 11, 13}));
    const ContestEventTemplatePtr t = rules->contestEventTemplate();
    ASSERT_TRUE(t);
    // In seconds: 60 days. The period does not limit the QSOs, as a time three years after the
    // start still passes below.
    EXPECT_EQ(t->duration(), 5184000);
    EXPECT_EQ(t->maximumOnTime(), 5184000);
    EXPECT_EQ(t->startComponents().month, 1);
    EXPECT_EQ(t->startComponents().day, 1);
    EXPECT_EQ(t->startComponents().hour, 0);

    checkRows(*rules, {
                          {QsoBuilder("DL1ABC").frequency(5357000).mode("FSK"), true, {}, {}, 1},
                          {qso("DL1ABC", 20, "SSB").at(QDateTime(QDate(2031, 8, 9), QTime(3, 0), Qt::UTC)), true, {}, {}, 1},
                      });
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_FALSE(rules->isOutsideContestPeriod(start.addYears(3), ContestPeriod{start, start.addSecs(5184000)}));
    // FSK and PSK are kept apart here, where the serial-number contest has one digital group. SSB
    // and FM still share a key.
    EXPECT_NE(rules->qsoHash(qso("DL1ABC", 20, "FSK")), rules->qsoHash(qso("DL1ABC", 20, "PSK")));
    EXPECT_EQ(rules->qsoHash(qso("DL1ABC", 20, "SSB")), rules->qsoHash(qso("DL1ABC", 20, "FM")));

    // The text source is shared beyond this test, so it is taken out again as soon as the line is
    // written, ahead of the comparison.
    RulesServices::setSentExchangeText(std::make_shared<FixedSentExchange>());
    TransientQso q = qso("DL1ABC", 20, "SSB").at(QDateTime(QDate(2026, 2, 3), QTime(4, 5), Qt::UTC)).sentCall("GB100XYZ")
                         .sent(Exchange::Report, "59").received(Exchange::Report, "57");
    q.notes = QStringLiteral("first QSO\nof the day");
    q.setTransmitFrequency(14250000);
    QString line;
    rules->appendCabrillo(line, q);
    RulesServices::setSentExchangeText(nullptr);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14250 PH 2026-02-03 0405 GB100XYZ      59  GB100 XYZ DL1ABC        57  first QSO of the day\n"),
                  line);
}

TEST_F(DefinitionsTest, GeneratorsOfTheGenericContests)
{
    // Held in a variable because g is a plain pointer that is compared with these rules and asked
    // for again; the second call must give the same generator.
    const auto serial = make("GenericSerialNumberContest", "Generic Serial Number Contest", "W1XYZ");
    PracticeExchangeGenerator* g = serial->practiceGenerator();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->generatorName(), "GenericSerialNumberPracticeGenerator");
    EXPECT_EQ(g->contestRules(), serial.get());
    EXPECT_EQ(serial->practiceGenerator(), g);
    EXPECT_EQ(make("GenericGridContest", "Generic Grid Square Contest", "W1XYZ")->practiceGenerator(), nullptr);
    EXPECT_EQ(make("SpecialEventStation", "Special Event Station", "W1XYZ")->practiceGenerator(), nullptr);
}

} // namespace
