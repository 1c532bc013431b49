// What the operator types is what the log holds: keys typed into the running program's log
// window, offscreen, as an operator copies a station (call, space or Tab, the exchange, Enter),
// with the catalogue's contest classes, the shared country file read in place, the exchange
// history of the profile and the File menu's Cabrillo export. A field entered from the keyboard
// shows its guess selected whole, so a typed value replaces it; the history then learns the
// typed value.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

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

// Keys an operator types, and then what the field holding the keyboard shows and what of it
// is selected (null: not looked at).
struct Step {
    Step(const char* keys, const char* shows = nullptr, const char* selected = nullptr)
        : keys(QString::fromUtf8(keys)), shows(QString::fromUtf8(shows)), selected(QString::fromUtf8(selected))
    {
    }
    QString keys;
    QString shows;
    QString selected;
};
// One QSO: its steps, the values logged by entry-field tag, and the received part of its
// Cabrillo line. A step list without a line is a command (a frequency), not a QSO.
struct TypedQso {
    QList<Step> steps;
    QList<std::pair<int, QString>> logged;
    QString cabrillo;
};
// What the history knows of a call afterwards.
struct Learnt {
    QString call;
    QString value;
};
struct Row {
    QString contest;
    QList<TypedQso> qsos;
    std::function<QString(const ExchangeArchiver&, const QString&)> history;
    QList<Learnt> learnt;
};
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.contest.toStdString();
}

// The QSO lines of a Cabrillo file, each with its white space made single.
QStringList qsoLines(const QByteArray& file)
{
    QStringList out;
    for (const QString& line : QString::fromUtf8(file).split(u'\n'))
        if (line.startsWith(QLatin1String("QSO:")))
            out << line.simplified();
    return out;
}

class LoggedAsTyped : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        // The contest weekend, before the program starts its timers.
        profile.clock().setNow(QDateTime(QDate(2024, 11, 30), QTime(12, 0), Qt::UTC));
        program = std::make_unique<RunningProgram>(profile.alerts());
        if (!program->loadCountryFile(TestProfile::sharedDataPath(QStringLiteral("cty.dat"))))
            GTEST_SKIP() << "cty.dat is not present beside the project";
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ZZ"));
        UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), QStringLiteral("FN42"));
        // The radio hub outlives a test, as it outlives a log in the program: the station
        // starts on CW, whatever an earlier test left it on.
        RadioController::sharedInstance()->radio(2)->changeReceiveFrequency(7'025'000, 7'025'000,
                                                                             QStringLiteral("CW"));
    }
    void TearDown() override { program.reset(); }

    TestProfile profile;
    QTemporaryDir dir;
    std::unique_ptr<RunningProgram> program;
};

TEST_P(LoggedAsTyped, EachQsoIsLoggedExportedAndLearntAsTyped)
{
    const Row& row = GetParam();
    LogWindow* w = program->newLog(row.contest, dir.filePath(QStringLiteral("typed.ql-binary")));
    ASSERT_TRUE(w);
    Log* log = w->log();
    ASSERT_EQ(log->contestRules()->contestName(), row.contest);
    QsoEntryLineView* run = w->entryLines()->runLine();
    // The operator's first keys: the call field has the keyboard.
    ASSERT_EQ(QApplication::focusWidget(), run->field(0));

    int logged = 0;
    for (const TypedQso& qso : row.qsos) {
        for (const Step& step : qso.steps) {
            SCOPED_TRACE(step.keys.toStdString());
            RunningProgram::typeKeys(step.keys);
            if (step.shows.isNull())
                continue;
            auto* field = qobject_cast<QsoEntryTextField*>(QApplication::focusWidget());
            ASSERT_TRUE(field);
            EXPECT_EQ(field->text(), step.shows);
            EXPECT_EQ(field->selectedText(), step.selected);
        }
        profile.clock().advance(60);
        if (qso.cabrillo.isEmpty()) {
            EXPECT_EQ(log->qsoCount(), logged) << "a command logs nothing";
            continue;
        }
        ASSERT_EQ(log->qsoCount(), ++logged) << qso.cabrillo.toStdString();
        for (const auto& [tag, value] : qso.logged)
            EXPECT_EQ(EntryTags::valueForTag(*log->mostRecentQso(), tag), value) << qso.cabrillo.toStdString();
    }

    const QStringList lines = qsoLines(program->exportCabrillo(dir.filePath(QStringLiteral("typed.cbr"))));
    QStringList expected;
    for (const TypedQso& qso : row.qsos)
        if (!qso.cabrillo.isEmpty())
            expected << qso.cabrillo;
    ASSERT_EQ(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(u' ' + expected[i])) << lines[i].toStdString() << "\n  typed: "
                                                           << expected[i].toStdString();

    const ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
    for (const Learnt& l : row.learnt)
        EXPECT_EQ(row.history(history, l.call), l.value)
            << l.call.toStdString() << " " << QJsonDocument(history.entry(l.call)).toJson().toStdString();
}

QString cqZone(const ExchangeArchiver& h, const QString& call)
{
    return h.cqZone(call);
}
QString precedence(const ExchangeArchiver& h, const QString& call)
{
    return h.precedence(call);
}
QString westVirginiaCounty(const ExchangeArchiver& h, const QString& call)
{
    return h.info(call).value(QStringLiteral("InfoKindWestVirginiaCounty")).toString();
}
QString illinoisStateOrCounty(const ExchangeArchiver& h, const QString& call)
{
    const QJsonObject info = h.info(call);
    return info.value(info.contains(QStringLiteral("InfoKindState")) ? QStringLiteral("InfoKindState")
                                                                      : QStringLiteral("InfoKindIllinoisCounty"))
        .toString();
}
QString iaruExchange(const ExchangeArchiver& h, const QString& call)
{
    const QJsonObject info = h.info(call);
    return info.value(info.contains(QStringLiteral("InfoKindIARUSociety")) ? QStringLiteral("InfoKindIARUSociety")
                                                                          : QStringLiteral("InfoKindITUZone"))
        .toString();
}

const Row kRows[] = {
    // CQ WW: the zone is guessed from the country file, then from the history.
    {QStringLiteral("CQ World Wide DX Contest CW"),
     {
         {{{"14025\n"}}, {}, {}},
         // The guess copied as heard, typed over it.
         {{{"dl1abc ", "14", "14"}, {"14\n"}}, {{1, "14"}}, "DL1ABC 599 14"},
         {{{"k1abc ", "5", "5"}, {"5\n"}}, {{1, "5"}}, "K1ABC 599 05"},
         {{{"ja1aaa 25\n"}}, {{1, "25"}}, "JA1AAA 599 25"},
         // A zone other than the guess.
         {{{"w6xyz ", "3", "3"}, {"4\n"}}, {{1, "4"}}, "W6XYZ 599 04"},
         // Space alone keeps the guess.
         {{{"g4abc \n"}}, {{1, "14"}}, "G4ABC 599 14"},
         // Tab visits both reports on its way (each with its strength digit selected).
         {{{"ve3abc\t", "599", "9"}, {"\t", "599", "9"}, {"\t", "4", "4"}, {"5\n"}}, {{1, "5"}}, "VE3ABC 599 05"},
         // Shift-Tab back from the zone to the received report and on again.
         {{{"ua3abc ", "16", "16"}, {"1"}, {"\x19", "599", "9"}, {"\t", "1", "1"}, {"17\n"}},
          {{1, "17"}},
          "UA3ABC 599 17"},
         // Next band: the history's zone is the guess now, and a new one replaces it.
         {{{"7025\n"}}, {}, {}},
         {{{"w6xyz ", "4", "4"}, {"3\n"}}, {{1, "3"}}, "W6XYZ 599 03"},
     },
     cqZone,
     {{"DL1ABC", "14"}, {"K1ABC", "5"}, {"W6XYZ", "3"}, {"VE3ABC", "5"}, {"G4ABC", "14"}, {"UA3ABC", "17"}}},
    // Sweepstakes: the first space jumps to the serial; the fields go serial, precedence, call,
    // check, section. The second QSO with a station (a dupe, logged all the same) finds the
    // history's precedence, check and section, and a typed precedence replaces its guess.
    {QStringLiteral("ARRL Sweepstakes CW"),
     {
         {{{"14025\n"}}, {}, {}},
         {{{"w1aw 123 a  72 ct\n"}}, {{3, "123"}, {4, "A"}, {5, "72"}, {2, "CT"}}, "W1AW 123 A 72 CT"},
         {{{"k2abc 45 b  65 nnj\n"}}, {{3, "45"}, {4, "B"}, {5, "65"}, {2, "NNJ"}}, "K2ABC 45 B 65 NNJ"},
         {{{"w1aw ", "", ""}, {"456 ", "A", "A"}, {"b ", "W1AW", ""}, {" ", "72", "72"}, {"72 ", "CT", "CT"}, {"ct\n"}},
          {{3, "456"}, {4, "B"}, {5, "72"}, {2, "CT"}},
          "W1AW 456 B 72 CT"},
     },
     precedence,
     {{"W1AW", "B"}, {"K2ABC", "B"}}},
    // A QSO party: the county the station gave comes back from the history on the next band,
    // and the county it gives now replaces it.
    {QStringLiteral("West Virginia QSO Party Outside West Virginia"),
     {
         {{{"14025\n"}}, {}, {}},
         {{{"w8abc mon\n"}}, {{2, "MON"}}, "W8ABC 599 MON"},
         {{{"7025\n"}}, {}, {}},
         {{{"w8abc ", "MON", "MON"}, {"kan\n"}}, {{2, "KAN"}}, "W8ABC 599 KAN"},
         {{{"w8xyz ohi\n"}}, {{2, "OHI"}}, "W8XYZ 599 OHI"},
     },
     westVirginiaCounty,
     {{"W8ABC", "KAN"}, {"W8XYZ", "OHI"}}},
    // A QSO party inside its state: a state or a county from the history, on the next band.
    {QStringLiteral("Illinois QSO Party In Illinois"),
     {
         {{{"14025\n"}}, {}, {}},
         {{{"w1xyz ma\n"}}, {{2, "MA"}}, "W1XYZ 599 MA"},
         {{{"w9abc cook\n"}}, {{2, "COOK"}}, "W9ABC 599 COOK"},
         {{{"7025\n"}}, {}, {}},
         {{{"w1xyz ", "MA", "MA"}, {"nh\n"}}, {{2, "NH"}}, "W1XYZ 599 NH"},
         {{{"w9abc ", "COOK", "COOK"}, {"\n"}}, {{2, "COOK"}}, "W9ABC 599 COOK"},
     },
     illinoisStateOrCounty,
     {{"W1XYZ", "NH"}, {"W9ABC", "COOK"}}},
    // IARU: the ITU zone is guessed from the country file; a society replaces it.
    {QStringLiteral("IARU HF Championship"),
     {
         {{{"14025\n"}}, {}, {}},
         {{{"dl1abc ", "28", "28"}, {"28\n"}}, {{2, "28"}}, "DL1ABC 599 28"},
         {{{"k1abc ", "8", "8"}, {"7\n"}}, {{2, "7"}}, "K1ABC 599 7"},
         {{{"ja1aaa 45\n"}}, {{2, "45"}}, "JA1AAA 599 45"},
         {{{"dl0hq darc\n"}}, {{2, "DARC"}}, "DL0HQ 599 DARC"},
     },
     iaruExchange,
     {{"DL1ABC", "28"}, {"K1ABC", "7"}, {"DL0HQ", "DARC"}}},
};

INSTANTIATE_TEST_SUITE_P(Contests, LoggedAsTyped, ::testing::ValuesIn(kRows), [](const auto& info) {
    return (info.param.contest.split(u' ').first() + QString::number(info.index)).toStdString();
});

} // namespace
