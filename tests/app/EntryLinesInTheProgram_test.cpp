// The entry lines of the running program, offscreen: every component wired as at launch, the
// real log window, real key events on its fields, the catalogue's contest classes, the shared
// country file read in place and the radios a new installation has (two simulated radios,
// none enabled).
#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

#include "entry/ExchangeArchiver.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "log/PersistentQso.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "RunningProgram.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

namespace {
void drain()
{
    RunningProgram::drain();
}

class EntryLinesInTheProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<RunningProgram>(profile.alerts());
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ZZ"));
        UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), QStringLiteral("FN31pr"));
    }
    void TearDown() override { program.reset(); }

    // The program's country database reads the shared country file; false when it is absent.
    bool loadCountryFile() { return program->loadCountryFile(TestProfile::sharedDataPath(QStringLiteral("cty.dat"))); }

    // File > New Log, the contest chosen in the chooser as the operator would.
    LogWindow* newLog(const QString& contest)
    {
        return program->newLog(contest, dir.filePath(QString(contest).replace(u'/', u'-') + ".ql-binary"));
    }
    static void type(QWidget* field, const QString& text, Qt::Key end = Qt::Key_unknown)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
        if (end != Qt::Key_unknown)
            QTest::keyClick(field, end);
        drain();
    }

    TestProfile profile;
    QTemporaryDir dir;
    std::unique_ptr<RunningProgram> program;
};
} // namespace

// A call typed into a CQ WW log: the contest's rules pre-fill the zone from the country file and
// the information line names the country, continent and zones, with bearing and distance from
// the station's grid.
TEST_F(EntryLinesInTheProgram, ACallTypedInACqwwLogShowsWhereTheStationIs)
{
    if (!loadCountryFile())
        GTEST_SKIP() << "cty.dat is not present beside the project";
    LogWindow* w = newLog(QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(w);
    QsoEntryLineView* run = w->entryLines()->runLine();
    type(run->field(0), QStringLiteral("dl1abc"));

    EXPECT_EQ(run->field(1)->text(), QStringLiteral("14"));
    EXPECT_EQ(run->controller()->qso().receivedExchange.zone(), QStringLiteral("14"));
    const QString information = run->findChild<QLabel*>(QStringLiteral("informationForQso"))->text();
    EXPECT_EQ(information, QStringLiteral("DL EU 14 28 50° 6090km JO51aa 3 Fed. Rep. of Germany"));

    // A zone the operator typed stays when the call changes; a call of another zone replaces
    // the guess.
    run->field(0)->selectAll();
    type(run->field(0), QStringLiteral("w6abc"));
    EXPECT_EQ(run->field(1)->text(), QStringLiteral("3"));
    type(run->field(1), QString(), Qt::Key_Backspace);
    type(run->field(1), QStringLiteral("4"));
    run->field(0)->setFocus();
    QTest::keyClick(run->field(0), Qt::Key_End);
    type(run->field(0), QStringLiteral("/KH6"));
    EXPECT_EQ(run->field(1)->text(), QStringLiteral("4"));
    EXPECT_TRUE(run->findChild<QLabel*>(QStringLiteral("informationForQso"))->text().startsWith(u"KH6 OC 31 61 "));
}

// An ARRL 10 m log of a station outside North America sends serials: the line shows the serial
// box, a state received from a W station is learnt by the exchange history as a state, and the
// next time the call is typed the state comes back as a guess.
TEST_F(EntryLinesInTheProgram, AnArrlTenLogShowsTheSerialAndLearnsTheState)
{
    if (!loadCountryFile())
        GTEST_SKIP() << "cty.dat is not present beside the project";
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("DL1ZZ"));
    LogWindow* w = newLog(QStringLiteral("ARRL 10 Meter Contest In DX"));
    ASSERT_TRUE(w);
    Log* log = w->log();
    QsoEntryLineView* run = w->entryLines()->runLine();
    auto* serial = run->findChild<QLabel*>(QStringLiteral("sentSerialNumberField"));
    ASSERT_TRUE(serial);
    EXPECT_TRUE(serial->isVisibleTo(run));

    type(run->field(0), QStringLiteral("28025"), Qt::Key_Return);
    type(run->field(0), QStringLiteral("w1xyz"));
    type(run->field(2), QStringLiteral("ct"), Qt::Key_Return);
    ASSERT_EQ(log->qsoCount(), 1);
    const PersistentQso* q = log->mostRecentQso();
    EXPECT_EQ(q->band(), 10u);
    EXPECT_EQ(q->receivedExchange.info(), QStringLiteral("CT"));
    ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
    EXPECT_EQ(history.info(QStringLiteral("W1XYZ")).value(QStringLiteral("InfoKindState")).toString(),
              QStringLiteral("CT"));

    profile.clock().advance(60);
    type(run->field(0), QStringLiteral("w1xyz"));
    EXPECT_EQ(run->field(2)->text(), QStringLiteral("CT"));
}

// "14025" or "20m" typed into the call field moves the transmitting radio; the line follows it
// and the next QSO is logged on that band and frequency.
TEST_F(EntryLinesInTheProgram, TypedFrequenciesAndBandsTakeEffectOnTheNextQso)
{
    struct Row {
        QStringList typed;
        uint band;
        quint64 hz;
    } rows[] = {
        {{"14025"}, 20, 14'025'000},
        {{"7010", "20m"}, 20, 14'000'000},
        {{"40m", "25"}, 40, 7'025'000},
        {{"21025", "14025.5"}, 20, 14'025'500},
    };
    ASSERT_FALSE(UserDefaults::standard().boolean(QStringLiteral("Radio1IsEnabled")));
    LogWindow* w = newLog(QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(w);
    Log* log = w->log();
    QsoEntryLineView* run = w->entryLines()->runLine();
    QsoEntryTextField* call = run->field(0);
    int logged = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed.join(u' ').toStdString());
        for (const QString& command : r.typed) {
            type(call, command, Qt::Key_Return);
            EXPECT_EQ(call->text(), QString());
        }
        EXPECT_EQ(log->qsoCount(), logged);
        const TransientQso& line = run->controller()->qso();
        EXPECT_EQ(line.transmitFrequency(), r.hz);
        EXPECT_EQ(line.mainReceiveFrequency, r.hz);
        EXPECT_EQ(line.band(), r.band);
        EXPECT_EQ(RadioController::sharedInstance()->radio(2)->transmitFrequency(), r.hz);

        type(call, QStringLiteral("dl1abc"), Qt::Key_Space);
        type(QApplication::focusWidget(), QStringLiteral("14"), Qt::Key_Return);
        ASSERT_EQ(log->qsoCount(), ++logged);
        const PersistentQso* q = log->mostRecentQso();
        EXPECT_EQ(q->transmitFrequency(), r.hz);
        EXPECT_EQ(q->mainReceiveFrequency, r.hz);
        EXPECT_EQ(q->band(), r.band);
        profile.clock().advance(60);
    }
}

// A character the call field does not take leaves the field as it was and is named under the
// line; the next key the field takes brings the call's own status back, and the call is logged
// as the operator typed it.
TEST_F(EntryLinesInTheProgram, ACharacterTheCallFieldDoesNotTakeIsNamedAndLeavesTheCall)
{
    LogWindow* w = newLog(QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(w);
    Log* log = w->log();
    QsoEntryLineView* run = w->entryLines()->runLine();
    auto* status = run->findChild<QLabel*>(QStringLiteral("entryStatus"));
    ASSERT_EQ(QApplication::focusWidget(), run->field(0));
    RunningProgram::typeKeys(QStringLiteral("14025\n"));
    const struct {
        QString typed;
        QString named;
    } refused[] = {{"ß", "ß"}, {"ä", "Ä"}, {"Ä", "Ä"}, {"ö", "Ö"}, {"Ö", "Ö"}, {"ü", "Ü"}, {"Ü", "Ü"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.typed.toStdString());
        RunningProgram::typeKeys(QStringLiteral("dl1"));
        RunningProgram::typeKeys(r.typed);
        EXPECT_EQ(run->field(0)->text(), QStringLiteral("DL1"));
        EXPECT_EQ(run->controller()->hisCall(), QStringLiteral("DL1"));
        EXPECT_EQ(status->text(), QStringLiteral("✦ %1 ✦").arg(r.named));
        RunningProgram::typeKeys(QStringLiteral("abc"));
        EXPECT_EQ(run->field(0)->text(), QStringLiteral("DL1ABC"));
        EXPECT_NE(status->text(), QStringLiteral("✦ %1 ✦").arg(r.named));
        // The operator wipes the line (Alt+W) for the next try.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
        drain();
        EXPECT_EQ(run->field(0)->text(), QString());
    }
    RunningProgram::typeKeys(QStringLiteral("w1ßaw 5\n"));
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(log->mostRecentQso()->receivedExchange.call(), QStringLiteral("W1AW"));
    EXPECT_EQ(log->mostRecentQso()->receivedExchange.zone(), QStringLiteral("5"));
}
