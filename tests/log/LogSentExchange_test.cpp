/*
 * Covers how the sent exchange is built from settings and contest rules, written as a message
 * template and shown as a prompt, first on SentExchangeBuilder alone and then through a real log.
 * Integer field tags choose the parts and their order. In the log tests the defaults and the rules
 * template are set before newLog(), which carries the resulting exchange into the category, the
 * summary's template and the entry controllers. Later tests cover focus changes, a moved station,
 * message clean-up on opening, and catalogue contests.
 */
#include <gtest/gtest.h>

#include "contest/ContestInformation.h"
#include "log/LogContestRules.h"
#include "log/SentExchangeBuilder.h"
#include "LogTestSupport.h"
#include "model/QLLocation.h"
#include "platform/StatusLog.h"
#include "practice/Practice.h"
#include "support/Positions.h"

namespace {

TEST(SentExchangeBuilder, FieldsComeFromTheSettingsCutToTheContest)
{
    SentExchangeSettings s;
    s.call = QStringLiteral("W1XX");
    s.precedence = QStringLiteral("A");
    s.name = QStringLiteral("JOE");
    s.power = QStringLiteral("100");
    s.grid = QStringLiteral("FN31pr");
    s.birthDate = QDate(1958, 6, 1);
    s.firstLicenseDate = QDate(2005, 3, 1);
    SentExchangeRules r;
    // In the cases of this file tag 0 gives the call, 1 the zone, 2 the info, 3 the serial, 4 the
    // precedence, 5 the check, 10 the report and 12 the grid. The builder leaves serial and report
    // empty even when tags 3 and 10 are listed, as those belong to the single QSO.
    r.activeSentExchangeFieldTags = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13};
    r.hasMyInfo = true;
    r.myCqZone = 5;
    r.myItuZone = 8;
    r.sentInfoString = QStringLiteral("CT");
    const Exchange e = SentExchangeBuilder::build(r, s, QDate(2026, 11, 28));
    EXPECT_EQ(e.call(), QStringLiteral("W1XX"));
    EXPECT_EQ(e.zone(), QStringLiteral("5"));
    EXPECT_EQ(e.info(), QStringLiteral("CT"));
    EXPECT_EQ(e.precedence(), QStringLiteral("A"));
    EXPECT_EQ(e.check(), QStringLiteral("05")) << "the licence year";
    EXPECT_EQ(e.name(), QStringLiteral("JOE"));
    EXPECT_EQ(e.power(), QStringLiteral("100"));
    EXPECT_EQ(e.grid(), QStringLiteral("FN31"));
    EXPECT_TRUE(e.serial().isEmpty());
    EXPECT_TRUE(e.report().isEmpty());
    // The zone kind switches from the CQ zone, 5, to the ITU zone, 8. With hasMyInfo false neither
    // number is used and the zone stays empty.
    r.zoneKind = 1;
    r.activeSentExchangeFieldTags = {1};
    EXPECT_EQ(SentExchangeBuilder::build(r, s, QDate(2026, 1, 1)).zone(), QStringLiteral("8")) << "ITU zones";
    r.hasMyInfo = false;
    EXPECT_TRUE(SentExchangeBuilder::build(r, s, QDate(2026, 1, 1)).zone().isEmpty()) << "an unknown own call";
    r.activeSentExchangeFieldTags = {3, 11, 13};
    EXPECT_TRUE(SentExchangeBuilder::build(r, s, QDate(2026, 1, 1)).isWiped()) << "tags that set nothing";

    // The locator type sets the longest grid sent: type 0 keeps four characters, type 1 six and
    // type 2 eight. A shorter grid passes unchanged, so FN31pr with type 2 is still FN31pr.
    const struct {
        const char* grid;
        int type;
        const char* sent;
    } grids[] = {{"FN31pr", 0, "FN31"}, {"FN31", 1, "FN31"},           {"FN31pr44", 1, "FN31pr"},
                 {"FN31p", 0, "FN31"},  {"FN31pr44xx", 2, "FN31pr44"}, {"FN31pr", 2, "FN31pr"}};
    for (const auto& g : grids)
        EXPECT_EQ(SentExchangeBuilder::gridForLocatorType(QString::fromLatin1(g.grid), g.type),
                  QString::fromLatin1(g.sent))
            << g.grid << " " << g.type;

    // With age true the check is the difference of the years alone: 2026 - 1958 gives 68 in
    // February although the birthday is in July. One digit is padded to 07, a birth year of 2030
    // gives -4 and wraps to 96, and 104 keeps three digits. With age false it is the last two
    // digits of the year.
    const struct {
        bool age;
        int year;
        const char* check;
    } checks[] = {{true, 1958, "68"},  {true, 2019, "07"},  {true, 2030, "96"}, {true, 1922, "104"},
                  {false, 1987, "87"}, {false, 2005, "05"}, {false, 2000, "00"}};
    for (const auto& c : checks)
        EXPECT_EQ(SentExchangeBuilder::checkText(c.age, QDate(c.year, 7, 1), QDate(c.year, 7, 1),
                                                 QDate(2026, 2, 1)),
                  QString::fromLatin1(c.check))
            << c.age << " " << c.year;
}

TEST(SentExchangeBuilder, TheTemplateWritesTheSerialAsATokenAndSkipsEmptyFields)
{
    // Lower-case values go in so that the expected texts also prove the template upper-cases them.
    Exchange e;
    e.setCall(QStringLiteral("w1xx"));
    e.setZone(QStringLiteral("5"));
    e.setPrecedence(QStringLiteral("a"));
    e.setCheck(QStringLiteral("99"));
    e.setInfo(QStringLiteral("ct"));
    SentExchangeRules r;
    // Tags are written in list order, joined by single blanks. The serial becomes # because its
    // number changes with each QSO. Tag 0 adds the call in Sweepstakes and nothing elsewhere, so
    // {0, 5} yields just 99.
    const struct {
        const char* what;
        QList<int> tags;
        bool sweepstakes;
        const char* info;
        const char* text;
    } cases[] = {
        {"zone and serial", {1, 3}, false, "ct", "5 #"},
        {"the call only in Sweepstakes", {3, 4, 0, 5, 2}, true, "ct", "# A W1XX 99 CT"},
        {"the call elsewhere is not sent", {0, 5}, false, "ct", "99"},
        {"an info of - is left out", {2, 3}, false, "-", "#"},
        {"empty fields are skipped", {6, 7, 12}, false, "ct", ""},
        {"nothing sent", {}, false, "ct", ""},
    };
    for (const auto& c : cases) {
        // The rules and the exchange are shared by the cases, so each pass sets every value that
        // varies; otherwise the "-" info would leak into the next case.
        r.activeSentExchangeFieldTags = c.tags;
        r.isSweepstakes = c.sweepstakes;
        e.setInfo(QString::fromLatin1(c.info));
        EXPECT_EQ(SentExchangeBuilder::messageTemplate(r, e), QString::fromLatin1(c.text)) << c.what;
    }
}

TEST(SentExchangeBuilder, ThePromptShowsCallReportSerialAndExchange)
{
    Exchange e;
    e.setCall(QStringLiteral("W1XX"));
    e.setZone(QStringLiteral("5"));
    SentExchangeRules r;
    SentExchangePromptInput in;
    in.nextSerialNumber = 12;
    // A serial typed on the entry line wins over the next number: 7 with precision 4 shows as
    // 0007, while an empty line falls back to 12, shown as 012 with precision 3. Without leading
    // zeros the precision has no effect.
    const struct {
        const char* what;
        QList<int> tags;
        bool serial;
        const char* typed;
        bool zeros;
        int precision;
        const char* prompt;
    } cases[] = {
        {"report and serial, none typed", {10, 3, 1}, true, "", true, 3, "W1XX RS(T) 012 5"},
        {"typed serial", {10, 3, 1}, true, "7", true, 4, "W1XX RS(T) 0007 5"},
        {"no leading zeros", {10, 3, 1}, true, "", false, 3, "W1XX RS(T) 12 5"},
        {"report, no serial", {10, 1}, false, "", true, 3, "W1XX RS(T) 5"},
        {"serial, no report", {3, 1}, true, "", true, 3, "W1XX 012 5"},
        {"neither", {1}, false, "", true, 3, "W1XX 5"},
    };
    for (const auto& c : cases) {
        r.activeSentExchangeFieldTags = c.tags;
        r.hasSentSerial = c.serial;
        in.lineSentSerial = QString::fromLatin1(c.typed);
        in.leadingZeros = c.zeros;
        in.serialPrecision = c.precision;
        EXPECT_EQ(SentExchangeBuilder::prompt(r, e, in), QString::fromLatin1(c.prompt)) << c.what;
    }
    // The tags still hold just the zone from the last case, yet the prompt shows serial,
    // precedence, call, check and info and no zone: the Sweepstakes form has a fixed order and
    // does not follow the tags.
    r.isSweepstakes = true;
    r.hasSentSerial = true;
    e.setPrecedence(QStringLiteral("A"));
    e.setCheck(QStringLiteral("99"));
    e.setInfo(QStringLiteral("CT"));
    in.lineSentSerial.clear();
    in.leadingZeros = false;
    EXPECT_EQ(SentExchangeBuilder::prompt(r, e, in), QStringLiteral("12 A W1XX 99 CT"));
    // Practice mode replaces the whole prompt, whatever the rules and the exchange hold.
    in.practiceEnabled = true;
    EXPECT_EQ(SentExchangeBuilder::prompt(r, e, in), QStringLiteral("Practice Mode"));
}

class LogSentExchangeTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        UserDefaults& d = UserDefaults::standard();
        d.registerDefaults({{"RadioConfiguration", 1},
                            {"SendSerialLeadingZeros", true},
                            {"SerialNumberPrecision", 3},
                            {"SentExchangeCall", QString()},
                            {"SentExchangeGrid", QString()}});
        d.setString(QStringLiteral("SentExchangeCall"), QStringLiteral("W1XX"));
        // Call, report and serial. Tests that need other tags change this before they create their
        // log.
        rulesTemplate->sentTags = {0, 10, 3};
    }
    void TearDown() override
    {
        // Practice is a shared object, so leaving it enabled would turn the prompts of later tests
        // into "Practice Mode".
        Practice::sharedPractice().setEnabled(false);
        settle();
    }
};

TEST_F(LogSentExchangeTest, ANewLogSendsItsExchangeAndPromptsWithTheNextSerial)
{
    auto log = newLog();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->category().sentExchange.call(), QStringLiteral("W1XX"));
    EXPECT_EQ(log->sentCall(), QStringLiteral("W1XX"));
    // Of the three tags only the serial reaches the template: the call is left out except in
    // Sweepstakes, and the report is not part of it.
    EXPECT_EQ(log->summary().sentInfoTemplate, QStringLiteral("#"));
    EXPECT_EQ(positionOf(log)->entryControllerForRun()->qso().sentExchange.call(), QStringLiteral("W1XX"));
    EXPECT_EQ(positionOf(log)->entryControllerForPounce()->qso().sentExchange.report(), QStringLiteral("599"));

    Summary s = log->summary();
    s.nextSerialNumber = 12;
    QLError error;
    ASSERT_TRUE(log->setSummary(s, &error));
    // The prompt is rebuilt explicitly after the serial number changes in the summary. The
    // expected text ends in a blank because no exchange field follows the serial.
    positionOf(log)->setSentExchangePromptString();
    EXPECT_EQ(positionOf(log)->sentExchangePromptString(), QStringLiteral("W1XX RS(T) 012 "));

    // The exchange and template are stored with the log.
    const QString file = log->filePath();
    // The first log is let go before its file is opened again, so the values checked next come
    // from the file.
    log.reset();
    log = Log::openFile(file, env(), &error);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->category().sentExchange.call(), QStringLiteral("W1XX"));
    EXPECT_EQ(log->summary().sentInfoTemplate, QStringLiteral("#"));
    EXPECT_EQ(positionOf(log)->sentExchangePromptString(), QStringLiteral("W1XX RS(T) 012 "));
}

TEST_F(LogSentExchangeTest, ThePromptFollowsTheFocusTheConfigurationNames)
{
    auto log = newLog();
    ASSERT_TRUE(log);
    // Different serials mark the two entry lines: 005 in the prompt means the run line, focus 0,
    // and 009 the pounce line, focus 1.
    positionOf(log)->entryControllerForRun()->qso().sentExchange.setSerial(QStringLiteral("5"));
    positionOf(log)->entryControllerForPounce()->qso().sentExchange.setSerial(QStringLiteral("9"));
    // Keyboard and transmit focus differ in each case, so the serial tells which one was used.
    // Configuration 0 follows the keyboard, 1 and 2 follow the transmit focus.
    const struct {
        int configuration;
        qint64 keyboard, transmit;
        const char* serial;
    } cases[] = {{0, 1, 0, "009"}, {0, 0, 1, "005"}, {1, 1, 0, "005"}, {1, 0, 1, "009"}, {2, 0, 1, "009"}};
    for (const auto& c : cases) {
        UserDefaults::standard().setInteger(QStringLiteral("RadioConfiguration"), c.configuration);
        positionOf(log)->setTransmitFocus(c.transmit);
        positionOf(log)->setKeyboardFocus(c.keyboard);
        EXPECT_EQ(positionOf(log)->sentExchangePromptString(),
                  QStringLiteral("W1XX RS(T) %1 ").arg(QLatin1String(c.serial)))
            << c.configuration << " " << c.keyboard << " " << c.transmit;
    }
    Practice::sharedPractice().setEnabled(true);
    positionOf(log)->setSentExchangePromptString();
    EXPECT_EQ(positionOf(log)->sentExchangePromptString(), QStringLiteral("Practice Mode"));
}

TEST_F(LogSentExchangeTest, TheSentGridFollowsTheStationsPosition)
{
    rulesTemplate->sentTags = {12};
    UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), QStringLiteral("JO62qm"));
    auto log = newLog();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->category().sentExchange.grid(), QStringLiteral("JO62")) << "four characters for type 0";
    // The new position has to reach three places: the category's exchange, the template in the
    // summary and the QSO already waiting in the entry line.
    log->updateSentGrid(QLLocation(QStringLiteral("FN31pr")));
    EXPECT_EQ(log->category().sentExchange.grid(), QStringLiteral("FN31"));
    EXPECT_EQ(log->summary().sentInfoTemplate, QStringLiteral("FN31"));
    EXPECT_EQ(positionOf(log)->entryControllerForRun()->qso().sentExchange.grid(), QStringLiteral("FN31"));
    settle();
    EXPECT_TRUE(StatusLog::shared().text().contains(QStringLiteral("Changed sent grid to FN31")));

    // The grid setting is still JO62qm here, so the empty result comes from the contest's tags and
    // not from a missing setting.
    rulesTemplate->sentTags = {0};
    auto other = newLog(QStringLiteral("other.ql-binary"));
    other->updateSentGrid(QLLocation(QStringLiteral("FN31pr")));
    EXPECT_TRUE(other->category().sentExchange.grid().isEmpty()) << "a contest that sends no grid";
}

TEST_F(LogSentExchangeTest, OpeningALogDropsTheObsoleteSentReportToken)
{
    UserDefaults& d = UserDefaults::standard();
    // The caret goes together with one blank, so "TU ^ 73" becomes "TU 73" without a double space.
    // The cleaned text is expected both in the log's messages and in the user defaults.
    d.setString(QStringLiteral("Message3"), QStringLiteral("TU ^ 73"));
    d.setString(QStringLiteral("Message4"), QStringLiteral("QRZ^?"));
    auto log = newLog();
    ASSERT_TRUE(log);
    QHash<qint64, QString> content;
    for (const MorseMessage& m : log->messages())
        content.insert(m.number, m.content);
    EXPECT_EQ(content.value(3), QStringLiteral("TU 73"));
    EXPECT_EQ(content.value(4), QStringLiteral("QRZ^?")) << "a caret without a blank stays";
    EXPECT_EQ(d.string(QStringLiteral("Message3")), QStringLiteral("TU 73"));
    EXPECT_EQ(d.string(QStringLiteral("Message4")), QStringLiteral("QRZ^?"));
    EXPECT_EQ(log->messages().size(), LogStore::kMessageCount);
}

} // namespace

namespace {

// The Sweepstakes order (the sender's call inside the exchange) is the Sweepstakes class's own
// trait: catalogue classes tell it, whatever the contest is called.
TEST(SentExchangeRulesFromCatalogue, OnlyTheSweepstakesClassSendsItsCallInTheExchange)
{
    TestProfile profile;
    // Creates the shared catalogue while the test profile is in place; destroyForTesting() at the
    // end keeps it from outliving that profile.
    ContestInformation::sharedContestInformation();
    const struct {
        const char* contest;
        bool sweepstakes;
    } cases[] = {{"ARRL Sweepstakes CW", true},
                 {"ARRL Sweepstakes SSB", true},
                 {"North American QSO Party CW", false},
                 {"CQ World Wide DX Contest CW", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contest);
        const auto rules = LogContestRules::fromCatalogue(nullptr, QString::fromLatin1(c.contest));
        ASSERT_TRUE(rules);
        EXPECT_EQ(SentExchangeRules::fromRules(rules.get()).isSweepstakes, c.sweepstakes);
    }
    ContestInformation::destroyForTesting();
}

} // namespace
