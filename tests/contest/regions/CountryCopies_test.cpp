/*
 * Checks the Spanish, Portuguese and French tables, whose records are partly copies of country
 * records with a code, name and area of their own. The first test loads the full country file and
 * compares copies with their countries; the second removes one country and follows how a table is
 * built in part, warned about and built again later. Both work on the shared Countries database,
 * and a table once complete stays for the rest of the process, so the order in which tests run
 * matters to the second.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "contest/regions/CountryRecordCopies.h"
#include "contest/regions/FrenchDistricts.h"
#include "contest/regions/PortugueseDistricts.h"
#include "contest/regions/SpanishProvinces.h"
#include "model/Countries.h"

namespace {
const QString kCtyPath = QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat");

QStringList g_messages;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages << text;
}
struct MessageCapture {
    QtMessageHandler previous;
    MessageCapture() : previous(qInstallMessageHandler(captureMessages)) { g_messages.clear(); }
    ~MessageCapture() { qInstallMessageHandler(previous); }
    // Counts messages of whatever type that contain the text, since the handler does not keep the
    // type.
    int warningsAbout(const char* what) const
    {
        return int(g_messages.filter(QString::fromLatin1(what)).size());
    }
};

// Same entity values: what a copy keeps of its country record.
void expectSameEntity(const MultiplierInfo& copy, const MultiplierInfo& country)
{
    // Code, name and area are not compared, because those are the fields a copy may replace with
    // its own.
    EXPECT_EQ(copy.prefix, country.prefix);
    EXPECT_EQ(copy.cqZone, country.cqZone);
    EXPECT_EQ(copy.ituZone, country.ituZone);
    EXPECT_EQ(copy.continent, country.continent);
    EXPECT_EQ(copy.latitude, country.latitude);
    EXPECT_EQ(copy.longitude, country.longitude);
    EXPECT_EQ(copy.utOffset, country.utOffset);
    EXPECT_EQ(copy.isWaeCountry, country.isWaeCountry);
}
} // namespace

TEST(CountryCopies, RecordsCarryTheirEntityAndLeaveTheCountriesUnchanged)
{
    if (!QFile::exists(kCtyPath))
        GTEST_SKIP() << "needs " << kCtyPath.toStdString();
    Countries& countries = Countries::sharedCountries();
    ASSERT_TRUE(countries.loadDatabaseFromPath(kCtyPath));
    const MultiplierInfoPtr canaries = countries.infoForCall("EA8AA", kDxccList);
    const MultiplierInfoPtr spain = countries.infoForCall("EA1AA", kDxccList);
    ASSERT_TRUE(canaries && spain);
    // Taken by value before any table is built. The pointer alone would show a changed record on
    // both sides of the later comparison.
    const MultiplierInfo canariesBefore = canaries->copy();

    const RegionTable spanish = SpanishProvinces::multiplierInfoDict();
    EXPECT_EQ(spanish.size(), 53);
    expectSameEntity(*spanish.value("GC"), *canaries);
    expectSameEntity(*spanish.value("TF"), *canaries);
    EXPECT_EQ(spanish.value("GC")->name, QStringLiteral("Las Palmas"));
    EXPECT_EQ(spanish.value("GC")->area, QStringLiteral("EA8"));
    const auto smr = spanish.value("SMR");
    expectSameEntity(*smr, *spain);
    EXPECT_EQ(smr->area, QStringLiteral("Other"));
    EXPECT_EQ(smr->name, QStringLiteral("His Majesty The King of Spain"));
    expectSameEntity(*spanish.value("IB"), *countries.infoForCall("EA6AA", kDxccList));
    expectSameEntity(*spanish.value("ML"), *countries.infoForCall("EA9AA", kDxccList));
    EXPECT_EQ(spanish.value("AV")->name, QString::fromUtf16(u"\u00C1vila"));
    EXPECT_EQ(spanish.value("LE")->name, QString::fromUtf16(u"EA1 Le\u00F3n"));
    // The country's own record is untouched.
    EXPECT_EQ(canaries->code, canariesBefore.code);
    EXPECT_EQ(canaries->name, canariesBefore.name);
    EXPECT_EQ(canaries->area, canariesBefore.area);
    // Sharing the same internal data, not just equal contents, shows that the second call returned
    // the kept table instead of building another.
    EXPECT_TRUE(SpanishProvinces::multiplierInfoDict().isSharedWith(spanish)) << "kept once complete";

    const RegionTable portuguese = PortugueseDistricts::multiplierInfoDict();
    EXPECT_EQ(portuguese.size(), 48);
    expectSameEntity(*portuguese.value("SV"), *countries.infoForCall("CT3AA", kDxccList));
    expectSameEntity(*portuguese.value("VP"), *countries.infoForCall("CU3AA", kDxccList));
    expectSameEntity(*portuguese.value("LX"), *countries.infoForCall("CT1AA", kDxccList));
    EXPECT_EQ(portuguese.value("CAL")->name, portuguese.value("CA")->name);
    EXPECT_EQ(portuguese.value("EV")->name, QString::fromUtf16(u"\u00C9vora"));
    EXPECT_EQ(portuguese.value("FC")->name, QStringLiteral("Vila France do Campo"));

    const RegionTable french = FrenchDistricts::multipliers();
    // These are 97 records that need no country data and 9 overseas copies. The second test sees
    // the 97 alone while the database is empty.
    EXPECT_EQ(french.size(), 106);
    const auto dxcc = countries.countryInfoDict(kDxccList);
    ASSERT_TRUE(dxcc);
    for (const char* code : {"FG", "FH", "FK", "FM", "FO", "FP", "FR", "FW", "FY"}) {
        SCOPED_TRACE(code);
        const auto copy = french.value(code);
        const auto country = dxcc->value(code);
        ASSERT_TRUE(copy && country);
        EXPECT_NE(copy.get(), country.get());
        EXPECT_EQ(copy->name, country->name);
        EXPECT_EQ(copy->area, QStringLiteral("French Overseas Departments and Territories"));
        EXPECT_NE(country->area, copy->area);
        expectSameEntity(*copy, *country);
    }
    // The name holds a plain "e" followed by the combining accent U+0300. QString compares code
    // units, so the single character U+00E8 looks the same on screen but is not equal.
    EXPECT_EQ(french.value("07")->name, QString::fromUtf16(u"Arde\u0300che"));
    EXPECT_NE(french.value("07")->name, QString::fromUtf16(u"Ard\u00E8che"));
    EXPECT_EQ(french.value("21")->name, QString::fromUtf16(u"Co\u0302te d\u2019or"));
    EXPECT_EQ(french.value("00")->name, QStringLiteral("REF HQ (F6REF)"));
    EXPECT_TRUE(french.contains("2A") && french.contains("2B"));
    EXPECT_FALSE(french.contains("20"));
}

TEST(CountryCopies, IncompleteCountryDataSkipsTheGroupWarnsAndIsNotKept)
{
    if (!QFile::exists(kCtyPath))
        GTEST_SKIP() << "needs " << kCtyPath.toStdString();
    QFile cty(kCtyPath);
    ASSERT_TRUE(cty.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(cty.readAll());
    // The country file without the Canary Islands entry.
    const qsizetype start = text.indexOf(QStringLiteral("Canary Islands:"));
    ASSERT_GE(start, 0);
    // An entry runs up to its semicolon, and the + 1 removes that too: with start 100 and end 180,
    // 81 characters go. A leftover semicolon would stand as an entry with no content.
    const qsizetype end = text.indexOf(QLatin1Char(';'), start);
    text.remove(start, end - start + 1);
    QTemporaryDir dir;
    const QString noCanaries = dir.filePath("no-canaries.dat");
    QFile out(noCanaries);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    out.close();

    // A database of its own: the group is left out, with one warning.
    Countries own;
    ASSERT_TRUE(own.loadDatabaseFromPath(noCanaries));
    // Holds on to a table only once it is complete. The first get() below builds 1 record, because
    // the EA8 group drops both GC and TF when its country is missing; the next get() must run the
    // builder again and reach 3.
    CountryRecordCopies::KeptTable kept("Test provinces");
    const CountryRecordCopies::Group groups[] = {
        {u"EA1", u"EA1AA", u"EA", {{u"AV", u"\u00C1vila"}}},
        {u"EA8", u"EA8AA", u"EA8", {{u"GC", u"Las Palmas"}, {u"TF", u"Santa Cruz de Tenerife"}}},
    };
    // Captures the database by reference, so after the reload the same lookup finds the Canary
    // Islands.
    auto lookup = [&own](const QString& call) { return own.infoForCall(call, kDxccList); };
    {
        MessageCapture capture;
        const RegionTable partial = kept.get([&] { return CountryRecordCopies::build(groups, 2, lookup); });
        EXPECT_EQ(partial.size(), 1);
        EXPECT_EQ(capture.warningsAbout("EA8AA"), 1);
    }
    ASSERT_TRUE(own.loadDatabaseFromPath(kCtyPath));
    EXPECT_EQ(kept.get([&] { return CountryRecordCopies::build(groups, 2, lookup); }).size(), 3);

    // The program's tables, through the shared database: empty, then without the Canaries, then whole.
    Countries& shared = Countries::sharedCountries();
    shared.loadDatabaseFromPath(QString());
    {
        MessageCapture capture;
        const RegionTable spanish = SpanishProvinces::multiplierInfoDict();
        // A table completed by an earlier test is kept and no longer follows the database, so the
        // partial stages below could not be seen.
        if (spanish.size() == 53)
            GTEST_SKIP() << "the Spanish table was completed earlier in this process";
        EXPECT_TRUE(spanish.isEmpty());
        EXPECT_EQ(capture.warningsAbout("Spanish provinces"), 1);
        EXPECT_EQ(FrenchDistricts::multipliers().size(), 97);
        EXPECT_TRUE(PortugueseDistricts::multiplierInfoDict().isEmpty());
    }
    ASSERT_TRUE(shared.loadDatabaseFromPath(noCanaries));
    {
        MessageCapture capture;
        const RegionTable spanish = SpanishProvinces::multiplierInfoDict();
        // The two Canary provinces, GC and TF, are absent: 53 - 2 = 51.
        EXPECT_EQ(spanish.size(), 51);
        EXPECT_FALSE(spanish.contains("GC"));
        EXPECT_EQ(capture.warningsAbout("EA8AA"), 1);
    }
    ASSERT_TRUE(shared.loadDatabaseFromPath(kCtyPath));
    // Reaching full size after two incomplete builds shows that neither of those was kept.
    EXPECT_EQ(SpanishProvinces::multiplierInfoDict().size(), 53);
    EXPECT_EQ(FrenchDistricts::multipliers().size(), 106);
    EXPECT_EQ(PortugueseDistricts::multiplierInfoDict().size(), 48);
}
