#pragma once
// The contest test kit: what a contest definition's tests need to judge QSOs, score a small
// log and compare Cabrillo lines. Header-only; include it from a test of any folder.
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "contest/ContestRulesBase.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "contest/regions/Oblasts.h"
#include "log/Score.h"
#include "log/LogContestRules.h"
#include "log/Log.h"
#include "model/TransientQso.h"
#include "log/PersistentQso.h"
#include "model/Countries.h"
#include "model/TransientQso.h"
#include "support/TestSources.h"

namespace ContestKit {

// The log as the rules read it. Everything is a plain field a test sets.
class FakeLog : public RulesLogContext {
public:
    QString sentCall = QStringLiteral("W1XYZ");
    QString sentInfo;
    QString sentGrid;
    QString band = QStringLiteral("All");
    // The log's mode category: "Mixed" takes the modes of its rules (when set), any other the
    // names below.
    QString categoryMode = QStringLiteral("Mixed");
    std::weak_ptr<const ContestRulesBase> rules;
    QStringList modeNames{QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK")};
    QStringList stations;
    QSet<QString> workedCalls, roverCalls;
    QString power = QStringLiteral("High");
    QString soapboxText;
    QDateTime eventStart;
    QHash<quint64, QSet<QString>> squares; // by band number
    QList<LoggedQtcSeries> series;

    QString categorySentCall() const override { return sentCall; }
    QString categorySentInfo() const override { return sentInfo; }
    QString categorySentGrid() const override { return sentGrid; }
    QString categoryBand() const override { return band; }
    QStringList logsQsoModeNames() const override
    {
        if (categoryMode == QLatin1String("Mixed")) {
            if (const auto r = rules.lock())
                return r->contestQsoModeNames();
        }
        return modeNames;
    }
    QStringList stationNames() const override { return stations; }
    bool isWorkedCall(const QString& call) const override { return workedCalls.contains(call); }
    bool isRoverCall(const QString& call) const override { return roverCalls.contains(call); }
    QString categoryPower() const override { return power; }
    QString soapbox() const override { return soapboxText; }
    QDateTime contestStartDate() const override { return eventStart; }
    QHash<quint64, QSet<QString>> workedGridSquares() const override { return squares; }
    QList<LoggedQtcSeries> qtcSeries() const override { return series; }
    // The log's QSOs, for the last-QSO frequency of a QTC series.
    QList<TransientQso> qsos;
    quint64 lastQsoFrequencyWith(const QString& call, const QDateTime& atOrBefore) const override
    {
        for (auto it = qsos.crbegin(); it != qsos.crend(); ++it)
            if (it->receivedExchange.call().toUpper() == call && it->timeStamp <= atOrBefore)
                return it->transmitFrequency();
        return 0;
    }
};

// Installs a country database for the rules: the hand-made fixture of this folder by default,
// or any cty-format file (such as the shared cty.dat). Restores the previous one at the end.
class KitCountries {
public:
    static QString fixturePath() { return testSourceFolder() + QStringLiteral("/contest/kit/cty_fixture.dat"); }
    static QString sharedCtyPath() { return QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat"); }

    explicit KitCountries(const QString& path = fixturePath()) : m_countries(std::make_unique<Countries>())
    {
        m_loaded = m_countries->loadDatabaseFromPath(path);
        m_previous = RulesServices::countries();
        RulesServices::setCountries(std::make_shared<CountryFileLookup>(m_countries.get()));
    }
    ~KitCountries() { RulesServices::setCountries(m_previous); }
    bool loaded() const { return m_loaded; }
    const Countries& countries() const { return *m_countries; }

private:
    std::unique_ptr<Countries> m_countries;
    std::shared_ptr<const CountryLookup> m_previous;
    bool m_loaded = false;
};

// Fills the program's shared Russian and Ukrainian oblast tables from a country file with
// oblast lines (by default the kit's small oblast_fixture.dat); empties them again at the end,
// as a test process without a country file has them.
class KitOblasts {
public:
    static QString fixturePath() { return testSourceFolder() + QStringLiteral("/contest/kit/oblast_fixture.dat"); }
    explicit KitOblasts(const QString& path = fixturePath())
    {
        m_countries.setOblastSinks(&Oblasts::sharedOblasts(), &UkrainianOblasts::sharedUkrainianOblasts());
        m_loaded = m_countries.loadDatabaseFromPath(path);
    }
    ~KitOblasts()
    {
        for (OblastTable* table : {static_cast<OblastTable*>(&Oblasts::sharedOblasts()),
                                   static_cast<OblastTable*>(&UkrainianOblasts::sharedUkrainianOblasts())}) {
            table->reset();
            table->finishLoad();
        }
    }
    bool loaded() const { return m_loaded; }

private:
    Countries m_countries;
    bool m_loaded = false;
};

// The exchange history: texts by call and key, infos by call and info kind.
class FakeHistory : public ExchangeHistoryLookup {
public:
    QHash<QString, QString> texts;  // "CALL|Key"
    QHash<QString, QString> infos;  // "CALL|InfoKind"
    void setInfo(const QString& call, const QString& kind, const QString& info) { infos.insert(call + '|' + kind, info); }
    QString storedText(const QString& call, const QString& key) const override
    {
        return texts.value(call + '|' + key, QString());
    }
    std::optional<QString> storedInfo(const QString& call, const QString& kind) const override
    {
        const auto it = infos.constFind(call + '|' + kind);
        if (it == infos.cend())
            return std::nullopt;
        return *it;
    }
};

// Builds QSOs: band in metres (or a frequency in Hz), mode, call and received fields.
class QsoBuilder {
public:
    QsoBuilder(const QString& call = {}) { m_qso.receivedExchange.setCall(call); at(QDateTime(QDate(2026, 11, 7), QTime(21, 1), Qt::UTC)); band(20); }
    QsoBuilder& call(const QString& c) { m_qso.receivedExchange.setCall(c); return *this; }
    QsoBuilder& band(int metres)
    {
        static const QHash<int, quint64> hz{{160, 1830000}, {80, 3530000}, {40, 7030000}, {20, 14035000},
                                             {15, 21035000}, {10, 28035000}, {6, 50100000}};
        m_qso.setTransmitFrequency(hz.value(metres, quint64(metres)));
        return *this;
    }
    QsoBuilder& frequency(quint64 hz) { m_qso.setTransmitFrequency(hz); return *this; }
    QsoBuilder& mode(const QString& m) { m_qso.setMode(m); return *this; }
    QsoBuilder& at(const QDateTime& t) { m_qso.timeStamp = t; return *this; }
    QsoBuilder& received(Exchange::Field f, const QString& v) { m_qso.receivedExchange.setText(f, v); return *this; }
    QsoBuilder& sent(Exchange::Field f, const QString& v) { m_qso.sentExchange.setText(f, v); return *this; }
    QsoBuilder& info(const QString& v) { return received(Exchange::Info, v); }
    QsoBuilder& zone(const QString& v) { return received(Exchange::Zone, v); }
    QsoBuilder& serial(const QString& v) { return received(Exchange::Serial, v); }
    QsoBuilder& station(const QString& name) { m_qso.stationName = name; return *this; }
    QsoBuilder& sentCall(const QString& c) { return sent(Exchange::Call, c); }
    TransientQso build() const { return m_qso; }
    operator TransientQso() const { return m_qso; }

private:
    TransientQso m_qso;
};

// A rules object of the catalogue's class for a contest name.
inline std::shared_ptr<ContestRulesBase> rulesFor(const QString& className, const QString& contestName, RulesLogContext* log)
{
    const auto cls = RulesRegistry::classNamed(className);
    return cls ? cls->create(log, contestName) : nullptr;
}

// The result of scoring a small log through the log's flag rules and the score engine.
struct ScoredLog {
    qint64 qsos = 0;
    qint64 points = 0;
    QMap<QString, qint64> multipliers;  // per kind ("Country", "Zone", ...)
    qint64 multiplierTotal = 0;
    quint64 total = 0;
    QString information; // the score line ("Score: 72  1 mult = 1.0 Qs")
    QList<TransientQso> judged;  // every QSO with the flags the log gave it
};

// Judges QSOs in order as the log does (validity, dupes, multipliers, suspects) and totals them.
inline ScoredLog scoreLog(const std::shared_ptr<ContestRulesBase>& rules, const QString& className,
                          const QList<TransientQso>& qsos)
{
    (void)className;
    const std::shared_ptr<ContestRulesBase>& made = rules;
    FlagContext context;
    QList<PersistentQso> stored;
    ScoredLog result;
    for (const TransientQso& t : qsos) {
        TransientQso q = t;
        Log::updateQsoFlags(q, *made, context);
        if (!q.isSuspectQso()) {
            made->updateOtherMultipliers(q);
            context.sets.workedCalls.insert(q.receivedExchange.call());
            const QString key = made->qsoHash(q);
            if (!key.isEmpty())
                context.sets.uniqueQso.insert(key);
            for (int kind = 0; kind < QsoFlag::kMultKindCount; ++kind) {
                if (!q.testFlag(QsoFlag::multFlag(kind)))
                    continue;
                const QString k = made->multiplierHash(kind, q);
                if (!k.isEmpty())
                    context.sets.mults[kind].insert(k);
            }
        }
        PersistentQso p;
        p.copyFromQso(q);
        p.flags = q.flags;
        stored.append(p);
        result.judged.append(q);
    }
    Score score;
    score.configure(*made);
    ScoreSnapshot snapshot;
    snapshot.rules = made;
    snapshot.qsos.assign(stored.cbegin(), stored.cend());
    snapshot.base = *score.tables();
    if (rules->log())
        snapshot.categoryPower = rules->log()->categoryPower();
    // As the log does: a WAE log's QTCs count as QSO points, its multipliers over every mode.
    snapshot.isWaedc = made->isWAEDC();
    if (snapshot.isWaedc && rules->log()) {
        for (const LoggedQtcSeries& series : rules->log()->qtcSeries())
            snapshot.qtcCount += series.qtcs.size();
    }
    const ScoreTables t = Score::recount(snapshot);
    const QString all = QStringLiteral("ALL");
    result.qsos = t.qsos.value(all).value(all);
    result.points = t.points.value(all).value(all);
    for (const QString& kind : made->contestMultTypeNames()) {
        result.multipliers.insert(kind, t.mults.value(all).value(all).value(kind));
        result.multiplierTotal += t.mults.value(all).value(all).value(kind);
    }
    result.total = t.totalScore;
    result.information = t.informationString;
    return result;
}

// Blanks and control characters made visible for messages.
inline QString visible(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char(' '))
            out += QChar(0x00B7);
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// Empty when the lines match; otherwise the first differing column (counted from 1) with both
// lines shown, blanks visible.
inline QString goldenDifference(const QString& expected, const QString& actual)
{
    if (expected == actual)
        return {};
    qsizetype column = 0;
    while (column < expected.size() && column < actual.size() && expected.at(column) == actual.at(column))
        ++column;
    return QStringLiteral("first difference at column %1\nexpected: %2\nactual:   %3\n          %4^")
        .arg(column + 1)
        .arg(visible(expected), visible(actual), QString(visible(expected.left(column)).size(), QLatin1Char(' ')));
}

// Reads a golden file of this folder (one expected text per file).
inline QString goldenFile(const QString& name)
{
    QFile file(testSourceFolder() + QStringLiteral("/contest/kit/golden/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace ContestKit
