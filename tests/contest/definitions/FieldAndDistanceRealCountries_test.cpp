/*
 * Runs one table of small contest logs, each with a fixed total, first with the countries the
 * fixture loads and then with a country file found on the machine. A row gives the log's settings,
 * the own call, a callable that builds the QSOs and the expected total. scoreEveryFamily() copies
 * the settings into the fixture's log, makes the rules, scores the QSOs and compares. Both tests
 * read the same rows, so a total that hangs on one country source fails in just one of them.
 */
#include "DefinitionsFixture.h"

#include <functional>

// One small log of each contest family of the field days, CQ 160 and VHF, generic and
// special-event, ARRL VHF and distance contests, scored as the log scores it, over the kit's
// country fixture and over the real country file: the totals are the same.
namespace {

using namespace ContestKit;

// qsos is a callable and not a list, so each scoring builds its QSOs afresh and the two tests
// share no QSO objects.
struct FamilyLog {
    const char* className;
    const char* contestName;
    const char* ownCall;
    const char* power;
    const char* soapbox;
    const char* sentInfo;
    const char* categoryMode;
    std::function<QList<TransientQso>()> qsos;
    quint64 total;
};

QsoBuilder q(const QString& call, int band, const QString& mode = QStringLiteral("CW"))
{
    return QsoBuilder(call).band(band).mode(mode);
}
// Takes hertz where q() takes a band. The builder's own at() sets the time instead; the
// special-event row uses both in one expression.
QsoBuilder at(const QString& call, quint64 hz, const QString& mode = QStringLiteral("CW"))
{
    return QsoBuilder(call).frequency(hz).mode(mode);
}
QsoBuilder fd(const QString& call, int band, const QString& mode, const QString& check, const QString& section)
{
    return q(call, band, mode).received(Exchange::Check, check).info(section);
}
QsoBuilder grid(const QString& call, quint64 hz, const QString& g, const QString& sent = {})
{
    QsoBuilder b = at(call, hz).received(Exchange::Grid, g);
    if (!sent.isEmpty())
        b.sent(Exchange::Grid, sent);
    return b;
}
QDateTime hour(int h, int m) { return QDateTime(QDate(2026, 11, 7), QTime(h, m), Qt::UTC); }

const QList<FamilyLog>& familyLogs()
{
    static const QList<FamilyLog> logs{
        {"ARRLFieldDay", "ARRL Field Day", "W1XYZ", "HIGH", "", "CT", "Mixed",
         [] {
             // At high power CW and FSK give 2 points and phone 1. FM repeats SSB on 20 m, as both
             // are phone, so the sum is 2 + 2 + 1 + 0 + 1 + 2 = 8.
             return QList<TransientQso>{fd("K5ABC", 20, "CW", "3A", "STX"), fd("K5ABC", 20, "FSK", "3A", "STX"),
                                        fd("K5ABC", 20, "SSB", "3A", "STX"), fd("K5ABC", 20, "FM", "3A", "STX"),
                                        fd("VE3ABC", 40, "SSB", "2A", "ONE"), fd("DL1ABC", 15, "CW", "1A", "DX")};
         },
         8},
        {"WinterFieldDay", "Winter Field Day", "W1XYZ", "LOW", "Setting Up Outdoors … SATELLITE qso", "CT", "Mixed",
         [] {
             // Low power gives 4 + 2 + 4 + 4 + 4 = 18 points. The multipliers are 20 m CW, 20 m
             // phone, 40 m digital and 15 m CW; K8ABC repeats the first. Two soapbox phrases add
             // 1500 each.
             return QList<TransientQso>{fd("K5ABC", 20, "CW", "2H", "STX"), fd("K6ABC", 20, "SSB", "1O", "SCV"),
                                        fd("K7ABC", 40, "Data", "3I", "WWA"), fd("K8ABC", 20, "CW", "1D", "MI"),
                                        fd("DL1ABC", 15, "CW", "1O", "DX")};
         },
         18 * 4 + 3000},
        {"VuriWhiteMemorialFieldDay", "Vuri Ririr Memorial Field Day", "ZL4ABC", "HIGH", "", "37", "Mixed",
         [] {
             // The 10:45 QSO shares its clock hour with 10:15 and adds nothing, while 11:05 counts
             // again. Branch 02 on SSB and on CW makes the 2 multipliers: 37 is the log's own
             // branch and NSW is no branch.
             return QList<TransientQso>{q("ZL2XYZ", 80, "SSB").info("02").at(hour(9, 0)),
                                        q("ZL4XYZ", 40, "CW").info("37").at(hour(9, 5)),
                                        q("VK2XYZ", 40, "SSB").info("NSW").at(hour(9, 10)),
                                        q("ZL2XYZ", 80, "CW").info("02").at(hour(10, 15)),
                                        q("ZL2XYZ", 80, "CW").info("02").at(hour(10, 45)),
                                        q("ZL2XYZ", 80, "CW").info("02").at(hour(11, 5))};
         },
         (3 + 5 + 10 + 5 + 5) * 2},
        {"CQ160", "CQ 160m Contest CW", "W1XYZ", "HIGH", "", "", "Mixed",
         [] {
             return QList<TransientQso>{q("K5XYZ", 160).info("TX"), q("VE3XYZ", 160).info("ON"),
                                        q("DL1ABC", 160).info("14"), q("KL7XYZ", 160).info("AK")};
         },
         88},
        {"CQWWVHF", "CQ World Wide VHF Contest", "W1XYZ", "HIGH", "", "", "Mixed",
         [] {
             return QList<TransientQso>{grid("K1ABC/R", 144200000, "FN31", "FN42"),
                                        grid("K1ABC/R", 144200000, "FN32", "FN42"),
                                        grid("K1ABC/R", 144200000, "FN32", "FN42"),
                                        grid("K1ABC/R", 50100000, "FN32", "FN42")};
         },
         15},
        {"GenericGridContest", "Generic Grid Square Contest", "W1XYZ", "HIGH", "", "HOME", "Mixed",
         [] {
             // The second row repeats the first; the third counts because its info is new. The
             // square is FN20 throughout, so the factor 2 comes from the two bands.
             return QList<TransientQso>{grid("K2ABC", 1296100000, "FN20").info("NY"),
                                        grid("K2ABC", 1296100000, "FN20").info("NY"),
                                        grid("K2ABC", 1296100000, "FN20").info("PA"),
                                        grid("K3ABC", 144200000, "FN20").info("PA")};
         },
         3 * 2},
        {"GenericSerialNumberContest", "Generic Serial Number Contest", "W1XYZ", "HIGH", "", "", "Mixed",
         [] {
             // Data is in the same digital group as FSK, so the third row is a dupe. DL counts for
             // CW, digital and phone and JA for CW: 4 points times 4.
             return QList<TransientQso>{q("DL1ABC", 20, "CW").serial("5"), q("DL1ABC", 20, "FSK").serial("9"),
                                        q("DL1ABC", 20, "Data").serial("9"), q("DL1ABC", 20, "SSB").serial("12"),
                                        q("JA1ABC", 20, "CW").serial("1")};
         },
         4 * 4},
        {"SpecialEventStation", "Special Event Station", "GB100XYZ", "HIGH", "", "", "Mixed",
         [] {
             return QList<TransientQso>{at("DL1ABC", 5357000, "FSK").at(QDateTime(QDate(2031, 8, 9), QTime(3, 0), Qt::UTC)),
                                        q("DL1ABC", 20, "SSB"), q("DL1ABC", 20, "FM")};
         },
         2 * 2},
        {"ARRLVHF", "ARRL VHF June", "W1XYZ", "HIGH", "", "", "Mixed",
         [] {
             return QList<TransientQso>{grid("K1ABC/R", 144200000, "FN31", "FN42"),
                                        grid("K1ABC/R", 144200000, "FN32", "FN42"),
                                        grid("K1ABC/R", 144200000, "FN31", "FN42"),
                                        grid("K1ABC/R", 432100000, "FN31", "FN42"),
                                        grid("K1ABC/R", 144200000, "FN31", "FN43")};
         },
         15},
        {"ARRL125cmAndUp", "ARRL 222 MHz and Up Distance Contest", "W1XYZ", "HIGH", "", "", "Mixed",
         [] {
             return QList<TransientQso>{grid("K2ABC", 902100000, "FN20xa", "FN31pr"),
                                        grid("K3ABC", 432100000, "FN31pr", "FN31pr")};
         },
         880 + 1},
        {"StewPerry", "Stew Perry 160m Contest", "W1XYZ", "QRP", "", "", "Mixed",
         [] {
             QList<TransientQso> qsos;
             for (int i = 0; i < 10; ++i)
                 qsos << grid(QStringLiteral("K4A%1").arg(QChar(u'A' + i)), 1822000, "EM73", "FN31");
             // K4AA a second time. The total of 120 is ten times 12, so this eleventh QSO adds
             // nothing.
             qsos << grid("K4AA", 1822000, "EM73", "FN31");
             return qsos;
         },
         120},
    };
    return logs;
}

class FamilyLogsTest : public DefinitionsTest {
protected:
    // The wanted country data must be in place before the call. ASSERT_TRUE leaves by a plain
    // return, so the function has to be void, and a family without rules ends the loop for those
    // after it.
    void scoreEveryFamily()
    {
        for (const FamilyLog& f : familyLogs()) {
            SCOPED_TRACE(f.contestName);
            // The loop shares one log, so all four settings are written for every row; a power or
            // soapbox left from the row before could change the next total.
            log.power = QString::fromUtf8(f.power);
            // UTF-8 and not Latin-1: the Winter Field Day soapbox holds an ellipsis, which Latin-1
            // would split into three characters.
            log.soapboxText = QString::fromUtf8(f.soapbox);
            log.sentInfo = QString::fromUtf8(f.sentInfo);
            log.categoryMode = QString::fromUtf8(f.categoryMode);
            const auto rules = make(QString::fromLatin1(f.className), QString::fromLatin1(f.contestName),
                                    QString::fromLatin1(f.ownCall));
            ASSERT_TRUE(rules);
            const ScoredLog scored = score(rules, f.qsos());
            for (const TransientQso& judged : scored.judged)
                EXPECT_FALSE(judged.isSuspectQso()) << judged.receivedExchange.call().toStdString();
            EXPECT_EQ(scored.total, f.total);
        }
    }
};

TEST_F(FamilyLogsTest, TotalsOverTheCountryFixture)
{
    ASSERT_TRUE(countries.loaded());
    scoreEveryFamily();
}

TEST_F(FamilyLogsTest, TotalsOverTheRealCountryFile)
{
    // scoreEveryFamily() takes no country argument, so this object has to be made before the call
    // and live until it ends.
    KitCountries real(KitCountries::sharedCtyPath());
    if (!real.loaded())
        GTEST_SKIP() << "the shared country file is absent: " << KitCountries::sharedCtyPath().toStdString();
    scoreEveryFamily();
}

} // namespace
