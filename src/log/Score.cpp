#include "log/Score.h"

#include <cmath>
#include <QPointer>

#include "log/Log.h"
#include "log/LogRules.h"
#include "model/Bands.h"
#include "model/TransientQso.h"
#include "platform/Dispatch.h"

namespace {

const QString kAll = QStringLiteral("ALL");

std::function<void()>& panelHook()
{
    static std::function<void()> hook;
    return hook;
}

int kindIndex(const QString& name)
{
    return int(LogRules::multiplierKindNames().indexOf(name));
}

} // namespace

Score::Score() : m_tables(std::make_shared<const ScoreTables>())
{
    queue();
}

Score::~Score() = default;

SerialQueue& Score::queue()
{
    static SerialQueue* q = new SerialQueue(QStringLiteral("Score Queue"));
    return *q;
}

void Score::setScorePanelHook(std::function<void()> hook)
{
    panelHook() = std::move(hook);
}

QString Score::formatGrouped(qint64 value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return value < 0 ? u'-' + digits : digits;
}

void Score::configure(const LogRules& rules)
{
    ScoreTables t;
    QStringList bands;
    for (uint b : rules.contestBands())
        bands.append(Bands::bandNameForBand(b));
    bands.append(kAll);
    QStringList modes = rules.contestQsoModeNames();
    modes.append(kAll);
    for (const QString& b : bands) {
        t.qsos[b];
        t.points[b];
        for (const QString& m : modes)
            t.mults[b][m];
    }
    m_tables = std::make_shared<const ScoreTables>(t);
}

void Score::update(const Log& log)
{
    if (!log.logIsStable() || !log.contestEvent().startDate.isValid() || log.isMerging() ||
        !log.contestRules())
        return;
    ScoreSnapshot s;
    s.rules = log.sharedRules();
    const QList<PersistentQso>& qsos = log.persistentQsos();
    s.qsos.assign(qsos.cbegin(), qsos.cend());
    s.event = log.contestEvent();
    s.isWaedc = log.isWAEDCContest();
    s.qtcCount = s.isWaedc ? const_cast<Log&>(log).qtcCount() : 0;
    s.categoryPower = log.category().power;
    s.categoryStation = log.category().station;
    s.logsQsoModeNames = log.logsQsoModeNames();
    update(std::move(s));
}

void Score::update(ScoreSnapshot snapshot)
{
    snapshot.base = *m_tables;
    QPointer<Score> self(this);
    queue().async([self, snapshot = std::move(snapshot)]() {
        auto result = std::make_shared<const ScoreTables>(recount(snapshot));
        Dispatch::onMain([self, result]() {
            if (!self)
                return;
            self->m_tables = result;
            for (const QString& line : result->diagnostics)
                qInfo("%s", qPrintable(line));
            emit self->updated();
            if (panelHook())
                panelHook()();
        });
    });
}

ScoreTables Score::recount(const ScoreSnapshot& s)
{
    ScoreTables t = s.base;
    t.diagnostics.clear();
    const LogRules& rules = *s.rules;
    const QList<uint> bandNumbers = rules.contestBands();
    QStringList bands;
    for (uint b : bandNumbers)
        bands.append(Bands::bandNameForBand(b));
    const QStringList modes = rules.contestQsoModeNames();
    const QStringList kinds = rules.contestMultTypeNames();

    // 1. QSOs of the contest period, split.
    const QDateTime start = s.event.startDate;
    const QDateTime end = s.event.endDate();
    QList<const PersistentQso*> counted, dupes, suspects, outside;
    for (const PersistentQso& q : s.qsos) {
        if (s.event.duration > 0 && (q.timeStamp < start || q.timeStamp > end))
            outside.append(&q);
        if (q.isDuplicateQso())
            dupes.append(&q);
        if (q.isSuspectQso())
            suspects.append(&q);
        if (!q.isDuplicateQso() && !q.isSuspectQso())
            counted.append(&q);
    }
    // 2. Bonus.
    {
        QList<const QsoRecord*> list;
        list.reserve(counted.size());
        for (const PersistentQso* q : counted)
            list.append(q);
        t.bonusPoints = rules.bonusPoints(list);
    }
    // 3. Per band and mode.
    const int nb = int(bands.size()), nm = int(modes.size()), nk = int(kinds.size());
    std::vector<qint64> qc(nb * nm, 0), pc(nb * nm, 0), mc(nb * nm * (nk ? nk : 1), 0);
    std::vector<qint64> dc(nb, 0), sc(nb, 0);
    QHash<uint, int> bandIndex;
    for (int i = 0; i < nb; ++i)
        bandIndex.insert(bandNumbers.at(i), i);
    QHash<QString, int> modeIndex;
    for (int i = 0; i < nm; ++i)
        modeIndex.insert(modes.at(i), i);
    std::vector<quint32> kindFlags;
    for (const QString& k : kinds)
        kindFlags.push_back(QsoFlag::multFlag(kindIndex(k)));
    for (const PersistentQso* q : dupes)
        if (bandIndex.contains(q->band))
            dc[bandIndex.value(q->band)]++;
    for (const PersistentQso* q : suspects)
        if (bandIndex.contains(q->band))
            sc[bandIndex.value(q->band)]++;
    std::vector<qint64> oc(nb, 0);
    qint64 oAll = 0;
    for (const PersistentQso* q : outside) {
        oAll++;
        if (bandIndex.contains(q->band))
            oc[bandIndex.value(q->band)]++;
    }
    for (int b = 0; b < nb; ++b)
        t.outsidePeriod[bands[b]] = oc[b];
    t.outsidePeriod[kAll] = oAll;
    for (const PersistentQso* q : counted) {
        const int b = bandIndex.value(q->band, -1);
        const int m = modeIndex.value(q->mode, -1);
        if (b < 0 || m < 0)
            continue;
        qc[b * nm + m]++;
        const int p = rules.qsoPoints(*q);
        pc[b * nm + m] += p < 0 ? 0 : p;
        for (int k = 0; k < nk; ++k)
            if (q->flags & kindFlags[k])
                mc[(b * nm + m) * nk + k]++;
    }
    qint64 dAll = 0, sAll = 0;
    for (int b = 0; b < nb; ++b) {
        t.dupes[bands[b]] = dc[b];
        t.suspects[bands[b]] = sc[b];
        dAll += dc[b];
        sAll += sc[b];
        for (int m = 0; m < nm; ++m) {
            t.qsos[bands[b]][modes[m]] = qc[b * nm + m];
            t.points[bands[b]][modes[m]] = pc[b * nm + m];
            for (int k = 0; k < nk; ++k)
                t.mults[bands[b]][modes[m]][kinds[k]] = mc[(b * nm + m) * nk + k];
        }
    }
    // 4. Sums.
    t.dupes[kAll] = dAll;
    t.suspects[kAll] = sAll;
    // 5. QSO and point sums.
    qint64 qAllAll = 0, pAllAll = 0;
    for (int m = 0; m < nm; ++m) {
        qint64 qs = 0, ps = 0;
        for (int b = 0; b < nb; ++b) {
            qs += qc[b * nm + m];
            ps += pc[b * nm + m];
        }
        t.qsos[kAll][modes[m]] = qs;
        t.points[kAll][modes[m]] = ps;
    }
    for (int b = 0; b < nb; ++b) {
        qint64 qs = 0, ps = 0;
        for (int m = 0; m < nm; ++m) {
            qs += qc[b * nm + m];
            ps += pc[b * nm + m];
        }
        t.qsos[bands[b]][kAll] = qs;
        t.points[bands[b]][kAll] = ps;
        qAllAll += qs;
        pAllAll += ps;
    }
    t.qsos[kAll][kAll] = qAllAll;
    t.points[kAll][kAll] = pAllAll;
    // 6. Multiplier sums.
    auto& M = t.mults;
    for (int m = 0; m < nm; ++m)
        for (int k = 0; k < nk; ++k) {
            qint64 sum = 0;
            for (int b = 0; b < nb; ++b)
                sum += mc[(b * nm + m) * nk + k];
            M[kAll][modes[m]][kinds[k]] = sum;
        }
    for (int k = 0; k < nk; ++k) {
        qint64 sum = 0;
        for (int m = 0; m < nm; ++m)
            sum += M[kAll][modes[m]][kinds[k]];
        M[kAll][kAll][kinds[k]] = sum;
    }
    auto sumKinds = [&](const QString& band, const QString& mode) {
        qint64 sum = 0;
        for (const QString& k : kinds)
            sum += M[band][mode][k];
        return sum;
    };
    M[kAll][kAll][kAll] = sumKinds(kAll, kAll);
    for (int b = 0; b < nb; ++b)
        for (int k = 0; k < nk; ++k) {
            qint64 sum = 0;
            for (int m = 0; m < nm; ++m)
                sum += mc[(b * nm + m) * nk + k];
            M[bands[b]][kAll][kinds[k]] = sum;
        }
    for (int m = 0; m < nm; ++m) {
        qint64 sum = 0;
        for (int b = 0; b < nb; ++b) {
            const qint64 v = sumKinds(bands[b], modes[m]);
            M[bands[b]][modes[m]][kAll] = v;
            sum += v;
        }
        M[kAll][modes[m]][kAll] = sum;
    }
    for (int b = 0; b < nb; ++b)
        M[bands[b]][kAll][kAll] = sumKinds(bands[b], kAll);

    const QString modeKey = s.logsQsoModeNames.size() == 1 ? s.logsQsoModeNames.first() : kAll;
    // 7. Contest rules of their own.
    {
        ScoreCounts counts{M, t.qsos, bands, kinds, modeKey, s.categoryStation, {}};
        counts.forEachCounted = [&counted](const std::function<void(const TransientQso&)>& visit) {
            for (const PersistentQso* q : counted)
                visit(toTransientQso(*q));
        };
        rules.adjustScoreMultipliers(counts);
    }
    // 8. Limits.
    auto limit = [&](int max, const QString& kind) {
        if (max >= 1 && M[kAll][kAll].value(kind) > max) {
            M[kAll][kAll][kind] = max;
            M[kAll][kAll][kAll] = sumKinds(kAll, kAll);
        }
    };
    limit(rules.countryMultiplierLimit(), QStringLiteral("Country"));
    limit(rules.regionMultiplierLimit(), QStringLiteral("Region"));

    // Total and texts.
    qint64 total = 0;
    const qint64 q = s.qtcCount;
    const QString B = formatGrouped(t.bonusPoints);
    if (!rules.hasMultipliers()) {
        const double factor = rules.pointsFactorWithoutMultipliers();
        const qint64 points = t.points[kAll].value(modeKey);
        total = (factor == 1.0 ? points : qint64(std::trunc(double(points) * factor))) + t.bonusPoints;
    } else {
        double factor = 1.0;
        const QHash<QString, double> power = rules.powerMultipliers();
        if (!power.isEmpty()) {
            if (power.contains(s.categoryPower)) {
                factor = float(power.value(s.categoryPower));
            } else {
                t.diagnostics.append(
                    QStringLiteral("Warning: unknown category power \"%1\"; power factor 1 used")
                        .arg(s.categoryPower));
            }
        }
        const qint64 n = s.isWaedc ? M[kAll][kAll][kAll] : M[kAll][modeKey][kAll];
        if (rules.scoreIsInsideOut()) {
            qint64 sum = 0;
            for (const QString& m : modes) {
                qint64 modeScore = 0;
                for (const QString& b : bands)
                    modeScore = qint64(double(modeScore) +
                                       double(t.points[b].value(m)) * double(M[b][m][kAll]) * factor);
                t.diagnostics.append(QStringLiteral("%1 mode score = %2").arg(m).arg(modeScore));
                sum += modeScore;
            }
            total = t.bonusPoints + sum;
        } else {
            const qint64 product = (q + t.points[kAll].value(modeKey)) * n;
            total = qint64(std::trunc(double(product) * factor + double(t.bonusPoints)));
        }
    }
    if (total < 0)
        total = 0;
    t.totalScore = quint64(total);
    const QString T = formatGrouped(total);
    if (!rules.hasMultipliers()) {
        t.informationString = t.bonusPoints < 1 ? QStringLiteral("Score: %1").arg(T)
                                                : QStringLiteral("Score: %1  Bonus: %2").arg(T, B);
    } else {
        const qint64 n = s.isWaedc ? M[kAll][kAll][kAll] : M[kAll][modeKey][kAll];
        const qint64 qs = t.qsos[kAll].value(modeKey);
        const QString perMult = (qs >= 1 && n != 0)
                                    ? QStringLiteral("1 mult = %1 Qs").arg(double(qs) / double(n), 0, 'f', 1)
                                    : QString();
        if (q != 0)
            t.informationString = QStringLiteral("Score: %1  QTCs: %2").arg(T).arg(q);
        else if (t.bonusPoints >= 1)
            t.informationString = QStringLiteral("Score: %1  Bonus: %2").arg(T, B);
        else
            t.informationString = QStringLiteral("Score: %1  %2").arg(T, perMult);
    }
    t.scoreString = T;
    return t;
}
