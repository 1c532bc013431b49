#include "DefinitionsFixture.h"

#include <functional>

#include "contest/definitions/AsianOceanianContests.h"

// Small logs of the weekly CW events, the RAC and QRP-ARCI contests and the South American
// contests, scored as the log scores them over the kit's country fixture and over the real
// country file: the totals are the same. The Japanese entities of the JIDX in the real file's
// own spelling.
namespace {

using namespace ContestKit;

using FamilyLog = FamilyTotals;

QsoBuilder q(const QString& call, int band, const QString& mode = QStringLiteral("CW"))
{
    return QsoBuilder(call).band(band).mode(mode);
}
QsoBuilder arci(const QString& call, int band, const QString& info, const QString& power)
{
    return q(call, band).info(info).received(Exchange::Power, power);
}

const QList<FamilyLog>& familyLogs()
{
    static const QList<FamilyLog> logs{
        {"K1USNSlowSpeedTestFriday", "K1USN Slow Speed Test Friday", "W1XYZ",
         [] {
             return QList<TransientQso>{q("W1XYZ", 20).info("MA"), q("W1XYZ", 40).info("MA"),
                                        q("KL7XYZ", 20).info("AK"), q("DL1ABC", 20).info("DX")};
         },
         4, 16},
        {"MediumSpeedTest13Z", "13Z Medium Speed Test", "W1XYZ",
         [] {
             return QList<TransientQso>{q("K5ABC", 20).serial("1"), q("K6ABC", 20).serial("2"),
                                        q("K5ABC", 40).serial("3"), q("K7ABC", 40).serial("4"),
                                        q("K8ABC", 80).serial("5")};
         },
         5, 20},
        {"RACCanadaDay", "RAC Canada Day Contest", "VE3XYZ",
         [] {
             return QList<TransientQso>{q("VE3ABC", 20, "CW").info("ON"), q("VE3ABC", 20, "SSB").info("ON"),
                                        q("VA2RAC", 20, "CW").info("QC"), q("W1XYZ", 40, "CW").info("001")};
         },
         42, 126},
        {"QrpArciQsoParty", "QRP-ARCI Qso Party", "W1XYZ",
         [] {
             return QList<TransientQso>{arci("K5XYZ", 20, "TX", "5W"), arci("VE3XYZ", 20, "ON", "1234"),
                                        arci("DL1ABC", 20, "DL", "5w"), arci("K5XYZ", 40, "TX", "5W")};
         },
         13, 91},
        {"SouthAmerica10mContest", "South America 10m Contest", "DL1ABC",
         [] {
             return QList<TransientQso>{q("PY1XYZ", 10, "CW").zone("11"), q("PY1XYZ", 10, "SSB").zone("11"),
                                        q("F1XYZ", 10, "SSB").zone("14"), q("DL2XYZ", 10, "CW").zone("14")};
         },
         6, 6 * 3},
        {"WorldWideSouthAmericaCWContest", "World Wide South America CW Contest", "PY1ABC",
         [] {
             return QList<TransientQso>{q("LU1XYZ", 20).zone("13"), q("DL1XYZ", 20).zone("14"),
                                        q("DL1XYZ", 40).zone("14"), q("JA1XYZ", 20).zone("25")};
         },
         10, 10 * 8},
        {"WorldWideSidebandActivityContest", "World Wide Sideband Activity Contest", "DL1ABC",
         [] {
             return QList<TransientQso>{q("PY1XYZ", 20, "SSB").info("YYL"), q("PY1XYZ", 40, "SSB").info("Y"),
                                        q("LU2XYZ", 40, "SSB").info("YL"), q("F1XYZ", 15, "SSB").info("OM")};
         },
         31, 31 * 3},
        {"CQMMDXContest", "CQMM DX Contest", "DL1ABC",
         [] {
             return QList<TransientQso>{q("PY1XYZ", 20).info("SAM"), q("PY1ABC", 15).info("SA"),
                                        q("PY1XYZ", 40).info("SAM"), q("F1XYZ", 20).info("EU")};
         },
         25, 25 * 5},
    };
    return logs;
}

class WeeklyAndRegionalLogsTest : public DefinitionsTest {
protected:
    void scoreEveryFamily()
    {
        expectFamilyTotals(familyLogs());
    }
    void japaneseEntities(const QString& minamiTorishima)
    {
        const auto in = make("JapanInternationalDXContest", "Japan International DX Contest CW In Japan", "JA1XYZ");
        for (const QString& call : {QStringLiteral("JD1ABC"), minamiTorishima, QStringLiteral("JA2XYZ")}) {
            SCOPED_TRACE(call.toStdString());
            const QString code = DefinitionSupport::entityCode(*in, call);
            EXPECT_TRUE(JapanInternationalDXContest::isJapaneseCode(code)) << code.toStdString();
            EXPECT_FALSE(in->maybeViable(q(call, 20).zone("27")));
            EXPECT_FALSE(in->countryMultipliers()->contains(code));
        }
        EXPECT_TRUE(in->maybeViable(q("DL1ABC", 160).zone("14")));
        EXPECT_EQ(in->qsoPoints(q("DL1ABC", 160).zone("14")), 4);
        const auto out =
            make("JapanInternationalDXContest", "Japan International DX Contest CW Outside Japan", "DL1ABC");
        EXPECT_TRUE(out->maybeViable(q("JD1ABC", 40).info("13")));
        EXPECT_TRUE(out->maybeViable(q(minamiTorishima, 40).info("13")));
        EXPECT_FALSE(out->maybeViable(q("W1XYZ", 40).info("13")));
    }
};

TEST_F(WeeklyAndRegionalLogsTest, TotalsOverTheCountryFixture)
{
    ASSERT_TRUE(countries.loaded());
    scoreEveryFamily();
    EXPECT_EQ(DefinitionSupport::entityCode(*make("OceaniaDXContest", "Oceania DX Contest CW", "VK2XYZ"), "JD1BIC"),
              "JD/m");
    japaneseEntities(QStringLiteral("JD1BIC"));
}

TEST_F(WeeklyAndRegionalLogsTest, TotalsOverTheRealCountryFile)
{
    KitCountries real(KitCountries::sharedCtyPath());
    if (!real.loaded())
        GTEST_SKIP() << "the shared country file is absent: " << KitCountries::sharedCtyPath().toStdString();
    scoreEveryFamily();
    // The real file names Minami Torishima's stations by their whole calls.
    const auto probe = make("OceaniaDXContest", "Oceania DX Contest CW", "VK2XYZ");
    EXPECT_EQ(DefinitionSupport::entityCode(*probe, "JD1/JD1BIC"), "JD/m");
    EXPECT_EQ(DefinitionSupport::entityCode(*probe, "JD1ABC"), "JD/o");
    japaneseEntities(QStringLiteral("JD1/JD1BIC"));
}

} // namespace
