// A log made with one call and then given another scores exactly as a log made with the other
// call, for every contest of the catalogue: the rules keep nothing they derived from the old
// call. The call changes the ways a log takes one later: the log settings (category), a
// Cabrillo file's CALLSIGN line and the sent exchange. Real catalogue rules, real SQLite logs,
// the real settings, sent-exchange and import paths and the shared cty.dat.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "contest/ContestInformation.h"
#include "contest/kit/ContestKit.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloWriter.h"
#include "log/ExportTestSupport.h"
#include "log/LogSettingsSheet.h"
#include "log/SentExchangeBuilder.h"
#include "model/Bands.h"
#include "model/EntryFieldTags.h"
#include "support/RulesClassName.h"

namespace {

// The two own stations: another country and another continent, so that points, sides and
// the own entity all change with the call.
const QString kCallA = QStringLiteral("N1XYZ");
const QString kCallB = QStringLiteral("G4XYZ");

// Stations worked in every contest, with the region each sends where the contest takes one.
struct Worked {
    const char* call;
    const char* region;
};
const Worked kWorked[] = {
    {"K3LR", "PA"},   {"W6YI", "CA"},  {"VE3EJ", "ON"},  {"KH6LC", "HI"}, {"G3TXF", "SRY"},
    {"DL1ABC", "NW"}, {"JA1ABC", "10"}, {"UA3ABC", "MO"}, {"VK2ABC", "NSW"}, {"PY2ABC", "SP"},
    {"LZ1ABC", "SO"}, {"EA3ABC", "B"},  {"ZS6ABC", "GP"}, {"N1ABC", "CT"}, {"G4ABC", "KNT"},
};

// A received value for a field the rules guess nothing for.
QString fallbackValue(const ContestRulesBase& rules, int tag, const Worked& station, int index, const QString& mode)
{
    const bool phone = mode == u"SSB" || mode == u"FM";
    switch (tag) {
    case EntryTags::Zone: return QStringLiteral("14");
    case EntryTags::Info: {
        const QString region = QString::fromLatin1(station.region);
        const QStringList codes = rules.infoCodes();
        if (codes.isEmpty() || codes.contains(region))
            return region;
        return codes.at(index % codes.size());
    }
    case EntryTags::Serial: return QString::number(100 + index);
    case EntryTags::Precedence: return QStringLiteral("A");
    case EntryTags::Check: return rules.checkIsNumeric() ? QStringLiteral("72") : QStringLiteral("3A");
    case EntryTags::Name: return QStringLiteral("HANS");
    case EntryTags::Power: return QStringLiteral("100");
    case EntryTags::ClubStatus: return QStringLiteral("CM");
    case EntryTags::ClubName: return QStringLiteral("FRC");
    case EntryTags::SentReport:
    case EntryTags::ReceivedReport: return phone ? QStringLiteral("59") : QStringLiteral("599");
    case EntryTags::Grid: return SentExchangeBuilder::gridForLocatorType(QStringLiteral("JO62QM12"), rules.gridLocatorType());
    default: return {};
    }
}

class OwnCallChangeTest : public ::testing::Test, public ExportFixture {
protected:
    // Four logs a contest: in memory where the system has such a folder, so no disk syncs.
    QTemporaryDir logs{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                           ? QStringLiteral("/dev/shm/ql-owncall-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/ql-owncall-XXXXXX")};
    std::unique_ptr<ContestKit::KitCountries> countries;

    void SetUp() override
    {
        if (TestProfile::sharedDataPath(QStringLiteral("cty.dat")).isEmpty())
            GTEST_SKIP() << "cty.dat is not in the shared data folder";
        countries = std::make_unique<ContestKit::KitCountries>(ContestKit::KitCountries::sharedCtyPath());
        ASSERT_TRUE(countries->loaded());
    }

    // A new log made while the station's call is `call`.
    LogSession madeWith(const QString& call, const QString& file, const QString& contest)
    {
        UserDefaults& d = UserDefaults::standard();
        d.setString(QStringLiteral("MyCall"), call);
        d.setString(QStringLiteral("SentExchangeCall"), call);
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        auto log = Log::createNew(logs.filePath(file), contest, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        return log;
    }

    // The same QSOs for every log of a contest: each worked station once on the contest's
    // bands and modes in turn, with the fields the contest receives, sent with `sent`.
    static QList<PersistentQso> workedQsos(const ContestRulesBase& rules, const Exchange& sent)
    {
        const QStringList modes = rules.contestQsoModeNames().isEmpty() ? QStringList{QStringLiteral("CW")}
                                                                          : rules.contestQsoModeNames();
        QList<uint> bands = LogContestRules::bands(rules);
        if (bands.isEmpty())
            bands = {20};
        QList<PersistentQso> qsos;
        int index = 0;
        for (const Worked& station : kWorked) {
            const QString mode = modes.at(index % modes.size());
            const uint band = bands.at(index % bands.size());
            PersistentQso q = qso(utc(12, 1, index), Bands::bandEdgeForBand(band) + 25000, mode,
                                  QString::fromLatin1(station.call), {}, QStringLiteral("Station A"));
            q.receivedExchange = {};
            q.receivedExchange.setCall(QString::fromLatin1(station.call));
            q.sentExchange = sent;
            q.sentExchange.setReport(fallbackValue(rules, EntryTags::SentReport, station, index, mode));
            q.sentExchange.setSerial(QString::number(index + 1));
            TransientQso guessed;
            guessed.receivedExchange.setCall(q.receivedExchange.call());
            const QHash<int, QString> guesses = rules.guessesForQso(guessed);
            for (int tag : rules.activeQsoEntryFieldTags()) {
                const int stored = tag == EntryTags::ReceivedReport ? int(EntryTags::SentReport) : tag;
                const int field = EntryTags::exchangeFieldForTag(stored);
                if (field < 0 || tag == EntryTags::Call || tag == EntryTags::SentReport)
                    continue;
                const QString value = guesses.value(tag, fallbackValue(rules, tag, station, index, mode));
                q.receivedExchange.setText(Exchange::Field(field), value);
            }
            qsos << q;
            ++index;
        }
        return qsos;
    }

    // Replaces the log's QSOs, keeping its own records.
    static void fill(Log& log, const QList<PersistentQso>& qsos)
    {
        LogContents c;
        c.category = log.category();
        c.event = event48h(log);
        c.me = log.me();
        c.summary = log.summary();
        c.operators = log.operators();
        c.qsos = qsos;
        replace(log, c);
    }

    // What a log's score and rules show: differences between two logs are differences of these.
    static QStringList judged(Log& log)
    {
        settle();
        QStringList out;
        const ContestRulesBase* rules = log.contestRules();
        const auto t = log.score()->tables();
        const QString all = QStringLiteral("ALL");
        out << QStringLiteral("total %1, %2 QSOs, %3 points, bonus %4")
                   .arg(t->totalScore)
                   .arg(t->qsos.value(all).value(all))
                   .arg(t->points.value(all).value(all))
                   .arg(t->bonusPoints);
        for (const QString& kind : rules->contestMultTypeNames())
            out << QStringLiteral("%1 multipliers %2").arg(kind).arg(t->mults.value(all).value(all).value(kind));
        out << QStringLiteral("dupes %1, suspects %2").arg(t->dupes.value(all)).arg(t->suspects.value(all));
        for (const PersistentQso& q : log.persistentQsos())
            out << QStringLiteral("%1 flags %2 points %3")
                       .arg(q.receivedExchange.call())
                       .arg(q.flags, 0, 16)
                       .arg(rules->qsoPoints(q));
        out << QStringLiteral("sends \"%1\" %2 tip \"%3\" info \"%4\" serial %5")
                   .arg(rules->sentExchangeDescription(),
                        QStringList([&] {
                            QStringList tags;
                            for (int tag : rules->activeSentExchangeFieldTags())
                                tags << QString::number(tag);
                            return tags;
                        }())
                            .join(u','),
                        rules->sentInfoTip(), rules->sentInfoString())
                   .arg(rules->hasSentSerial());
        // The QSO lines the contest writes for its QSOs (the header names the log's own records).
        for (const QString& line : CabrilloWriter::constructCabrilloContent(log).split(u'\n'))
            if (line.startsWith(QLatin1String("QSO:")) || line.startsWith(QLatin1String("X-QSO:")))
                out << line;
        return out;
    }

    static QString difference(const QStringList& want, const QStringList& got)
    {
        for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i)
            if (want.value(i) != got.value(i))
                return QStringLiteral("want: %1\n got: %2").arg(want.value(i), got.value(i));
        return {};
    }

    bool importText(Log& log, const QString& text)
    {
        const QString file = logs.filePath(QStringLiteral("owncall.cbr"));
        EXPECT_TRUE(writeBytes(file, text.toUtf8()));
        const bool ok = CabrilloImport::importCabrilloFileAtPath(log, file);
        settle();
        return ok;
    }
};

TEST_F(OwnCallChangeTest, ALogGivenAnotherCallScoresAsALogMadeWithThatCall)
{
    const QStringList names = ContestInformation::allContestNames();
    EXPECT_EQ(names.size(), 271);
    QStringList problems;
    QStringList callDecides; // contests whose score the call changes
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // The reference: made with call B and holding the QSOs from the start.
        auto reference = madeWith(kCallB, QStringLiteral("b.ql-binary"), name);
        ASSERT_TRUE(reference);
        const QList<PersistentQso> qsos = workedQsos(*reference->contestRules(), reference->category().sentExchange);
        fill(*reference, qsos);
        const QStringList want = judged(*reference);
        const QString cls = rulesClassName(*reference->contestRules());

        // Made with call A, then given call B by the log settings.
        auto changed = madeWith(kCallA, QStringLiteral("a.ql-binary"), name);
        ASSERT_TRUE(changed);
        fill(*changed, qsos);
        const QStringList withA = judged(*changed);
        const Exchange sentA = changed->category().sentExchange;
        if (withA.constFirst() != want.constFirst())
            callDecides << name;
        ContestCategory category = changed->category();
        category.sentExchange = reference->category().sentExchange;
        LogSettingsController settings(changed.get());
        ASSERT_TRUE(settings.changeCategory(category));
        settings.sheetDidEnd();
        if (const QString d = difference(want, judged(*changed)); !d.isEmpty())
            problems << QStringLiteral("%1 (%2), call set by the log settings:\n%3").arg(name, cls, d);
        // And given call A again in its sent exchange (the sent-exchange editor's way), it scores
        // as it did with A.
        {
            QLError error;
            ASSERT_TRUE(changed->setCategorySentExchange(sentA, &error));
        }
        if (const QString d = difference(withA, judged(*changed)); !d.isEmpty())
            problems << QStringLiteral("%1 (%2), call set again by the sent exchange:\n%3").arg(name, cls, d);

        // A file whose CALLSIGN line names call B, read into a log made with A and into one
        // made with B.
        const QString file = CabrilloWriter::constructCabrilloContent(*reference);
        changed.reset();
        auto importedIntoA = madeWith(kCallA, QStringLiteral("c.ql-binary"), name);
        auto importedIntoB = madeWith(kCallB, QStringLiteral("d.ql-binary"), name);
        ASSERT_TRUE(importedIntoA && importedIntoB);
        for (Log* log : {importedIntoA.get(), importedIntoB.get()}) {
            QLError error;
            ASSERT_TRUE(log->setContestEvent(reference->contestEvent(), &error));
        }
        const bool readA = importText(*importedIntoA, file);
        const bool readB = importText(*importedIntoB, file);
        if (!readA || !readB) {
            problems << QStringLiteral("%1 (%2): the file was not read").arg(name, cls);
        } else if (importedIntoA->category().sentExchange.call() != kCallB) {
            problems << QStringLiteral("%1 (%2): the file's call was not taken").arg(name, cls);
        } else if (const QString d = difference(judged(*importedIntoB), judged(*importedIntoA)); !d.isEmpty()) {
            problems << QStringLiteral("%1 (%2), call set by the file's CALLSIGN line:\n%3").arg(name, cls, d);
        }
        importedIntoA.reset();
        importedIntoB.reset();
        reference.reset();
        for (const QString& f : QDir(logs.path()).entryList(QDir::Files))
            QFile::remove(logs.filePath(f));
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " contests differ:\n"
                                    << problems.join(QStringLiteral("\n\n")).toStdString();
    // The table tells calls apart: the contests whose points or sides follow the own country.
    EXPECT_TRUE(callDecides.contains(QStringLiteral("CQ 160m Contest CW")));
    EXPECT_TRUE(callDecides.contains(QStringLiteral("ARRL 160 Meter Contest")));
    EXPECT_GE(callDecides.size(), 50) << callDecides.join(u'\n').toStdString();
}

} // namespace
