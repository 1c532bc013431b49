/*
 * Checks the ADIF export of a log, from single fields through whole records to the save panel and
 * the written file. SetUp writes a small country file into the test profile and loads it into the
 * countries object that most tests hand to the export. Those tests put QSOs into a new log with
 * replaceContents and export that log, so the text checked has passed through the log's own
 * storage of them. Expected text comes from a golden file, from literals or from the QSOs
 * themselves.
 */
#include <gtest/gtest.h>

#include "contest/ContestRulesBase.h"
#include "ExportTestSupport.h"
#include "log/AdifExport.h"
#include "model/Countries.h"
#include "platform/AppInfo.h"

namespace {

// A small country file: the United States with its ADIF number, Greenland and a land without
// zones, both without numbers.
const char kCountries[] = R"(# ADIF 291
United States:            05:  08:  NA:   37.53:    91.67:     5.0:  K:
    K,W,N;
Greenland:                40:  05:  NA:   74.00:    42.78:     3.0:  OX:
    OX;
Nowhere Land:             00:  00:  AN:    0.00:     0.00:     0.0:  ZZ9:
    ZZ9;
)";

class AdifExportTest : public ::testing::Test, public ExportFixture {
protected:
    // A failed ASSERT here keeps the test body from running, so no test exports with an empty
    // country table.
    void SetUp() override
    {
        UserDefaults& d = UserDefaults::standard();
        // A default grid unlike any in the QSOs: the sent-grid test can tell by it whether the
        // export fell back on the setting.
        d.setString(QStringLiteral("SentExchangeGrid"), QStringLiteral("FN20xa"));
        d.setString(QStringLiteral("Radio1TypeName"), QStringLiteral("K3"));
        d.setString(QStringLiteral("Radio2TypeName"), QStringLiteral("IC-7610"));
        const QString file = profile.root() + QStringLiteral("/cty.txt");
        ASSERT_TRUE(writeBytes(file, kCountries));
        ASSERT_TRUE(countries.loadDatabaseFromPath(file));
    }

    // The version is read from the program and its length counted here, so the golden file need
    // not change with each version. A version "1.2" would give <PROGRAMVERSION:3>1.2.
    static QString expectedHeader()
    {
        const QString version = AppInfo::versionString();
        return QStringLiteral("<PROGRAMVERSION:%1>%2").arg(version.size()).arg(version);
    }

    // Three QSOs: a DX station without ADIF number, one on 23 cm from radio 2, one outside
    // every band to a land without zones.
    static LogContents fixture(const Log& log)
    {
        // replaceContents takes the contents as a whole, so the log's own category, event, station
        // and summary are copied first and only the host call, operators and QSOs are new.
        LogContents c;
        c.category = log.category();
        c.category.hostCall = QStringLiteral("W3HQ");
        c.event = log.contestEvent();
        c.me = log.me();
        c.summary = log.summary();
        c.operators = {{QStringLiteral("K1ABC")}};
        PersistentQso a =
            qso(utc(12, 0, 0), 14025000, QStringLiteral("CW"), QStringLiteral("OX3AB"), {}, {}, {});
        a.receivedExchange.setGrid(QStringLiteral("GP60"));
        a.notes = QStringLiteral("abc");
        // 12:00:15 and 30 seconds more make 12:00:45, between the other two QSOs in time.
        PersistentQso b = qso(utc(12, 0, 15).addSecs(30), 1296100000, QStringLiteral("SSB"),
                              QStringLiteral("K1AA"), {}, {}, QStringLiteral("12"));
        b.receivedExchange.setSerial(QStringLiteral("7"));
        // The ü is outside ASCII, so the export has to escape it and count the longer text.
        b.receivedExchange.setName(QStringLiteral("Müller"));
        b.setFlag(QsoFlag::Radio2 | QsoFlag::SO2R);
        PersistentQso z = qso(utc(12, 1, 0), 12000000, QStringLiteral("CW"), QStringLiteral("ZZ9ZZ"), {}, {});
        // The receive frequency lies inside a band while the transmit frequency of 12 MHz does
        // not, so the two cannot be mistaken for each other.
        z.mainReceiveFrequency = 3500000;
        c.qsos = {a, b, z};
        return c;
    }

    // Loaded anew for each test, since GoogleTest makes a fresh fixture object every time.
    Countries countries;
};

TEST_F(AdifExportTest, FixtureLogGivesTheGoldenFile)
{
    auto log = newLog(QStringLiteral("adif.ql-binary"));
    ASSERT_TRUE(log);
    QLError error;
    ASSERT_TRUE(log->replaceContents(fixture(*log), &error));
    QString expected = golden(QStringLiteral("adif_fixture.adi"));
    // Stops here if the golden text could not be had, before an empty string is compared.
    ASSERT_FALSE(expected.isEmpty());
    expected.replace(QStringLiteral("@PROGRAMVERSION@"), expectedHeader());
    EXPECT_EQ(AdifExport::adifContent(*log, countries).toStdString(), expected.toStdString());

    const QString file = dir.filePath(QStringLiteral("out.adi"));
    ASSERT_TRUE(AdifExport::writeADIF(*log, file, countries));
    const QByteArray bytes = readBytes(file);
    EXPECT_EQ(bytes, expected.toLatin1());
    // The comparison above would accept a bare ü as the Latin-1 byte 0xFC; this one demands pure
    // ASCII.
    EXPECT_TRUE(std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; }));
}

TEST_F(AdifExportTest, LogWithoutQsosGivesTheHeaderOnly)
{
    auto log = newLog(QStringLiteral("My Log.ql-binary"));
    ASSERT_TRUE(log);
    EXPECT_EQ(AdifExport::adifContent(*log, countries),
              QStringLiteral("Created by QuorvelLogger from My Log.ql-binary.\n<ADIF_VER:5>2.2.3\n"
                             "<PROGRAMID:13>QuorvelLogger\n") +
                  expectedHeader() + QStringLiteral("\n<EOH>\n"));
}

TEST_F(AdifExportTest, FieldFormats)
{
    struct Freq {
        quint64 hertz;
        const char* field;
    };
    // The number is padded on the left to 10 characters, and the padding counts in the length:
    // 14.025000 has 9 and gets one space, 3.500000 has 8 and gets two. 1296.100000 has 11 and is
    // written whole. The last value is above 32 bits and must keep its single hertz.
    for (const Freq& f : {Freq{14025000, "<FREQ:10> 14.025000 "}, Freq{3500000, "<FREQ:10>  3.500000 "},
                          Freq{1296100000, "<FREQ:11>1296.100000 "}, Freq{0, "<FREQ:10>  0.000000 "},
                          Freq{5760000001ULL, "<FREQ:11>5760.000001 "}})
        EXPECT_EQ(AdifExport::field("FREQ", AdifExport::frequencyText(f.hertz)), QLatin1String(f.field));

    // The band number does not tell its unit: 20 is in metres and 70 in centimetres, while 222 and
    // 1200 turn into wavelengths. Band 0, for a frequency outside the bands, gives empty text.
    const QList<QPair<uint, QString>> bands = {
        {20, "20M"}, {222, "1.25M"}, {70, "70CM"}, {1200, "23CM"}, {0, ""}};
    for (const auto& [band, text] : bands)
        EXPECT_EQ(AdifExport::bandText(band), text) << band;

    // Lengths count what is written.
    const QList<QPair<QString, QString>> values = {{"", "<X:0> "},
                                                   {"abc", "<X:3>abc "},
                                                   {"Müller", "<X:11>M\\u00FCller "},
                                                   {"a\\b", "<X:4>a\\\\b "},
                                                   {"日", "<X:6>\\u65E5 "}};
    for (const auto& [value, written] : values)
        EXPECT_EQ(AdifExport::field("X", value), written) << value.toStdString();
}

TEST_F(AdifExportTest, RecordFieldsFollowTheQso)
{
    auto log = newLog(QStringLiteral("adif.ql-binary"));
    ASSERT_TRUE(log);
    LogContents c = fixture(*log);
    c.qsos[0].notes.clear();
    c.qsos[0].receivedExchange.setCall(QStringLiteral("OX3AB"));
    QLError error;
    ASSERT_TRUE(log->replaceContents(c, &error));
    // What follows the header is one line for each QSO; the empty piece after the last line break
    // is dropped.
    const QStringList records = AdifExport::adifContent(*log, countries)
                                    .split(QStringLiteral("<EOH>\n"))
                                    .last()
                                    .split(u'\n', Qt::SkipEmptyParts);
    // An ASSERT, because the lines below index the three records.
    ASSERT_EQ(records.size(), 3);
    // No notes, no COMMENT: the owner is the last field.
    EXPECT_TRUE(records[0].endsWith(QStringLiteral("<OWNER_CALLSIGN:4>W3HQ <EOR>")));
    // The zones stand in the country file as CQ, then ITU: Greenland's 40 and 05 make ITU zone 05,
    // with its leading zero kept.
    EXPECT_TRUE(records[0].contains(QStringLiteral("<ITUZ:2>05 ")));
    EXPECT_FALSE(records[0].contains(QStringLiteral("<DXCC:"))) << "no number for Greenland";
    EXPECT_TRUE(records[1].contains(QStringLiteral("<DXCC:3>291 ")));
    EXPECT_FALSE(records[2].contains(QStringLiteral("<ITUZ:"))) << "a zone of 0 is left out";
    EXPECT_FALSE(records[2].contains(QStringLiteral("<CQZ:")));
}

TEST_F(AdifExportTest, SentGridComesFromTheSentExchangeOnlyWhenTheContestSendsOne)
{
    // Set before newLog, so that the log is made with rules that send these tags.
    rulesTemplate->sentTags = {10, 12};
    auto log = newLog(QStringLiteral("grid.ql-binary"));
    ASSERT_TRUE(log);
    LogContents c = fixture(*log);
    c.qsos[0].sentExchange.setGrid(QStringLiteral("FN31"));
    QLError error;
    ASSERT_TRUE(log->replaceContents(c, &error));
    const QString text = AdifExport::adifContent(*log, countries);
    EXPECT_TRUE(text.contains(QStringLiteral("<MY_GRIDSQUARE:4>FN31 ")));
    // The QSOs without a sent grid of their own get an empty field, not the grid from the
    // settings.
    EXPECT_TRUE(text.contains(QStringLiteral("<MY_GRIDSQUARE:0> ")));
    EXPECT_FALSE(text.contains(QStringLiteral("FN20xa")));
}

TEST_F(AdifExportTest, StateFieldOnlyForStateInfo)
{
    auto log = catalogueLog(QStringLiteral("state.ql-binary"), QStringLiteral("ARRL 10 Meter Contest In DX"));
    ASSERT_TRUE(log);
    replace(*log, fixtureContents(*log));
    const QString text = AdifExport::adifContent(*log, countries);
    ContestRulesBase* made = log->contestRules();
    ASSERT_TRUE(made);
    // Goes both ways: a QSO whose info is a state must have its field, and for any other kind the
    // same text must be absent. The search covers the whole export, not just the record of that
    // QSO.
    for (const PersistentQso& q : log->persistentQsos()) {
        const bool state = made->infoKind(q) == QLatin1String("InfoKindState");
        const QString field = QStringLiteral("<STATE:2>") + q.receivedExchange.info() + u' ';
        EXPECT_EQ(text.contains(field), state) << q.receivedExchange.call().toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("<CONTEST_ID:27>ARRL 10 Meter Contest In DX ")));
}

TEST_F(AdifExportTest, SavePanelAndFailedWrite)
{
    auto log = newLog(QStringLiteral("Sprint.ql-binary"));
    ASSERT_TRUE(log);
    // No answer has been queued, so the panel counts as cancelled: the export returns false but
    // has still proposed the log's name without its suffix.
    EXPECT_FALSE(AdifExport::exportADIF(*log));
    ASSERT_EQ(profile.alerts().fileChoices.size(), 1);
    EXPECT_EQ(profile.alerts().fileChoices.first().proposedName, QStringLiteral("Sprint"));
    EXPECT_EQ(profile.alerts().fileChoices.first().allowedSuffixes, QStringList{QStringLiteral("adi")});

    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("no/such/folder/log.adi")));
    EXPECT_FALSE(AdifExport::exportADIF(*log));
    // One error in all, so the cancelled panel before it reported none.
    ASSERT_EQ(profile.alerts().errors.size(), 1);
    EXPECT_EQ(profile.alerts().errors.first().description, QStringLiteral("Error writing ADIF file"));

    // The chosen name has no suffix; the export adds ".adi" itself.
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("log")));
    EXPECT_TRUE(AdifExport::exportADIF(*log));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("log.adi"))));
}

TEST_F(AdifExportTest, SharedCountryFileGivesZonesWithoutDxccNumbers)
{
    const QString cty = TestProfile::sharedDataPath(QStringLiteral("cty.dat"));
    if (cty.isEmpty())
        GTEST_SKIP() << "cty.dat is not in the shared data folder";
    // A table of its own, so the entries of the small country file play no part here.
    Countries real;
    ASSERT_TRUE(real.loadDatabaseFromPath(cty));
    auto log = newLog(QStringLiteral("real.ql-binary"));
    ASSERT_TRUE(log);
    QLError error;
    ASSERT_TRUE(log->replaceContents(fixture(*log), &error));
    const QString text = AdifExport::adifContent(*log, real);
    // The zones must follow the country name directly; a DXCC field between them would break the
    // match.
    EXPECT_TRUE(text.contains(QStringLiteral("<COUNTRY:9>Greenland <ITUZ:2>05 <CQZ:2>40 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("<COUNTRY:13>United States <ITUZ:2>08 <CQZ:2>05 ")));
}

} // namespace
