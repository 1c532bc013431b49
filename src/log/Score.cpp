/*
 * Counts a log's QSOs into per-band, per-mode and per-multiplier cells and turns those into the
 * score tables and texts that are shown. The calling thread first reduces each QSO to a small row,
 * so that the work handed to the score queue does not touch the log. That work adds rows to the
 * counters, builds new tables and sends them back to the main thread, which swaps them in and
 * announces them. A whole count starts fresh counters; a later logging adds just its new rows to
 * the same counters, which relies on the queue running its work in order.
 */
#include "log/Score.h"

#include <cmath>
#include <QPointer>

#include "log/Log.h"
#include "log/LogContestRules.h"
#include "contest/RulesJudgingPass.h"
#include "model/Bands.h"
#include "model/TransientQso.h"
#include "platform/Dispatch.h"

namespace {

const QString kAll = QStringLiteral("ALL");

std::function<void()>& panelHook()
{
    // One hook serves every Score; while none is set it is an empty function, which
    // publishFromQueue tests for before calling.
    static std::function<void()> hook;
    return hook;
}

int kindIndex(const QString& name)
{
    // Gives -1 for a name that is not among the kind names.
    return int(ContestRulesBase::multiplierKindNames().indexOf(name));
}

} // namespace

Score::Score() : m_tables(std::make_shared<const ScoreTables>())
{
    // Makes the shared queue when the first Score is built instead of when the first count is
    // asked for.
    queue();
}

Score::~Score() = default;

SerialQueue& Score::queue()
{
    // Allocated once and never deleted, so no destructor runs for it at exit, whatever other
    // statics are being torn down by then.
    static SerialQueue* q = new SerialQueue(QStringLiteral("Score Queue"));
    return *q;
}

void Score::setScorePanelHook(std::function<void()> hook)
{
    panelHook() = std::move(hook);
}

QString Score::formatGrouped(qint64 value)
{
    // Commas go in from the right, so an insertion does not shift the places still to come:
    // 1234567 becomes 1234,567 and then 1,234,567. The loop stops before place 0, so 123 gets no
    // leading comma. The sign is put back last and so is not counted as a digit.
    QString digits = QString::number(value < 0 ? -value : value);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return value < 0 ? u'-' + digits : digits;
}

void Score::configure(const ContestRulesBase& rules)
{
    // Starts from empty tables instead of the current ones: tablesFromCounts overwrites cells but
    // removes none, so this is what drops the rows of bands and modes the new rules do not have.
    ScoreTables t;
    QStringList bands;
    for (uint b : LogContestRules::bands(rules))
        bands.append(Bands::bandNameForBand(b));
    bands.append(kAll);
    QStringList modes = rules.contestQsoModeNames();
    modes.append(kAll);
    for (const QString& b : bands) {
        // Indexing alone creates the empty row, so a reader finds every band and mode, and ALL,
        // before the first count is done.
        t.qsos[b];
        t.points[b];
        for (const QString& m : modes)
            t.mults[b][m];
    }
    m_tables = std::make_shared<const ScoreTables>(t);
}

// The contest's bands, modes and kinds, and the indexes of the first two.
struct Score::Layout {
    // A band's place in this list is its index in every counter array, and the names in bands
    // follow the same order. ALL has no place here; its rows are summed in tablesFromCounts.
    QList<uint> bandNumbers;
    QStringList bands, modes, kinds;
    QHash<uint, int> bandIndex;
    QHash<QString, int> modeIndex;
    // One flag bit pattern per entry of kinds, in the same order; ScoreCounters::add tests a row's
    // flags against them.
    std::vector<quint32> kindFlags;

    explicit Layout(const ContestRulesBase& rules)
        : bandNumbers(LogContestRules::bands(rules)), modes(rules.contestQsoModeNames()),
          kinds(rules.contestMultTypeNames())
    {
        for (uint b : bandNumbers)
            bands.append(Bands::bandNameForBand(b));
        for (int i = 0; i < bandNumbers.size(); ++i)
            bandIndex.insert(bandNumbers.at(i), i);
        for (int i = 0; i < modes.size(); ++i)
            modeIndex.insert(modes.at(i), i);
        for (const QString& k : kinds)
            kindFlags.push_back(QsoFlag::multFlag(kindIndex(k)));
    }
    void resetCounters(ScoreCounters& c) const { c.reset(int(bands.size()), int(modes.size()), kindFlags); }
    // Whether this layout places rows as the rules with these bands, modes and kinds would.
    bool hasShape(const QList<uint>& otherBands, const QStringList& otherModes, const QStringList& otherKinds) const
    {
        // Order matters as much as content: the same bands in another order would put new rows
        // into the wrong cells of the kept counters.
        return bandNumbers == otherBands && modes == otherModes && kinds == otherKinds;
    }
};

// What tablesFromCounts needs besides the counters, copied before the work is queued. Sharing
// ownership of the rules keeps them alive until that work has run, even if the log has moved on to
// others.
struct Score::Settings {
    std::shared_ptr<const ContestRulesBase> rules;
    qint64 qtcCount = 0;
    bool isWaedc = false;
    QString categoryPower, categoryStation;
    QStringList logsQsoModeNames;
    ScoreTables base;
};

// The running counters, held both by the Score and by the queued work. The Score only passes the
// pointer on; the counters themselves are read and changed inside the work given to
// publishFromQueue.
struct Score::Counted {
    ScoreCounters counters;
};

// Sizes the flat arrays: a band and mode share cell b * nm + m, and each cell of mults holds nk
// neighbouring kinds. Everything counted before is discarded.
void ScoreCounters::reset(int bands, int modes, std::vector<quint32> flags)
{
    nb = bands;
    nm = modes;
    // Has to be read before the flags are moved away on the next step.
    nk = int(flags.size());
    kindFlags = std::move(flags);
    qsos.assign(size_t(nb * nm), 0);
    points.assign(size_t(nb * nm), 0);
    mults.assign(size_t(nb * nm * (nk ? nk : 1)), 0);
    dupes.assign(size_t(nb), 0);
    suspects.assign(size_t(nb), 0);
    outside.assign(size_t(nb), 0);
    outsideAll = 0;
    counted.clear();
}

void ScoreCounters::add(const ScoreRow& r)
{
    const int b = r.band, m = r.mode;
    // Being outside the event does not end the count: such a row still goes on to the cells below.
    // The overall figure also takes rows whose band is not in the contest, so it can exceed the
    // sum over the bands.
    if (r.outside) {
        outsideAll++;
        if (b >= 0)
            outside[size_t(b)]++;
    }
    const bool dupe = r.flags & QsoFlag::Duplicate, suspect = r.flags & QsoFlag::Suspect;
    // A row that is both duplicate and suspect is counted under both headings.
    if (dupe && b >= 0)
        dupes[size_t(b)]++;
    if (suspect && b >= 0)
        suspects[size_t(b)]++;
    // Duplicates, suspects and rows with an unknown band or mode (-1) stop here, before the index
    // is made, as a negative one would fall outside the arrays.
    if (dupe || suspect || b < 0 || m < 0)
        return;
    // With 3 modes, band 2 and mode 1 give cell 2 * 3 + 1 = 7; with 2 kinds, kind 1 of that cell
    // is at 7 * 2 + 1 = 15 in mults.
    const size_t cell = size_t(b * nm + m);
    qsos[cell]++;
    // Negative points count as zero, while the QSO itself is still counted.
    points[cell] += r.points < 0 ? 0 : r.points;
    for (int k = 0; k < nk; ++k)
        if (r.flags & kindFlags[size_t(k)])
            mults[cell * size_t(nk) + size_t(k)]++;
}

namespace {
// The event's start and end, for the test of every QSO's time against them: two valid times
// compare by their instants, so a valid QSO time is compared as a number.
struct EventBounds {
    bool timed = false;
    bool plain = false;
    qint64 start = 0, end = 0;
    QDateTime startDate, endDate;

    explicit EventBounds(const ContestEvent& event) : timed(event.duration > 0)
    {
        // An event without a positive duration has no bounds, and no QSO is outside it.
        if (!timed)
            return;
        startDate = event.startDate;
        endDate = event.endDate();
        plain = startDate.isValid() && endDate.isValid();
        if (plain) {
            start = startDate.toMSecsSinceEpoch();
            end = endDate.toMSecsSinceEpoch();
        }
    }
    bool outside(const QDateTime& t) const
    {
        if (!timed)
            return false;
        if (plain && t.isValid()) {
            const qint64 at = t.toMSecsSinceEpoch();
            // Both ends belong to the event: a QSO at exactly the start or the end is inside.
            return at < start || at > end;
        }
        return t < startDate || t > endDate;
    }
};

// The index of a QSO's mode: a log's QSOs nearly all share one mode, whose index is kept.
class ModeIndexMemo {
public:
    explicit ModeIndexMemo(const QHash<QString, int>& index) : m_index(index) {}
    int operator()(const QString& mode)
    {
        // Comparing the sizes first settles most changes of mode cheaply. The taken flag is needed
        // for the first call, when an empty mode would otherwise match the empty initial one
        // without being looked up.
        if (!m_taken || mode.size() != m_mode.size() || mode != m_mode) {
            m_value = m_index.value(mode, -1);
            m_mode = mode;
            m_taken = true;
        }
        return m_value;
    }

private:
    // Held by reference, so the index must outlive the memo.
    const QHash<QString, int>& m_index;
    QString m_mode;
    int m_value = -1;
    bool m_taken = false;
};

// Reduces one QSO to what ScoreCounters::add reads. A band or mode the contest does not have
// becomes -1, which add keeps out of the cells.
ScoreRow projectRow(const ContestRulesBase& rules, const TransientQso& q, const EventBounds& bounds,
                    const QHash<uint, int>& bandIndex, ModeIndexMemo& modeIndex)
{
    ScoreRow r;
    r.flags = q.flags;
    r.band = qint16(bandIndex.value(q.band(), -1));
    r.mode = qint16(modeIndex(q.mode()));
    r.outside = bounds.outside(q.timeStamp);
    // Points are asked of the rules only for rows that add will count; the others never have their
    // points read.
    const bool counted = !q.isDuplicateQso() && !q.isSuspectQso();
    if (counted && r.band >= 0 && r.mode >= 0)
        r.points = rules.qsoPoints(q);
    return r;
}
} // namespace

// The form for a single QSO: it works out the event bounds and a fresh mode memo on each call,
// which the loops over a log do once beforehand.
ScoreRow Score::projectQso(const ContestRulesBase& rules, const TransientQso& q, const ContestEvent& event,
                           const QHash<uint, int>& bandIndex, const QHash<QString, int>& modeIndex)
{
    ModeIndexMemo modes(modeIndex);
    return projectRow(rules, q, EventBounds(event), bandIndex, modes);
}

// Leaves base unset; each caller fills it from the current tables before queueing its work.
Score::Settings Score::settingsOf(const Log& log)
{
    Settings s;
    s.rules = log.sharedRules();
    s.isWaedc = log.isWAEDCContest();
    s.qtcCount = s.isWaedc ? const_cast<Log&>(log).qtcCount() : 0;
    s.categoryPower = log.category().power;
    s.categoryStation = log.category().station;
    s.logsQsoModeNames = log.logsQsoModeNames();
    return s;
}

// Tells whether the kept counters still describe the first m_countedRows rows of the log. The
// event's start and duration are compared because the outside counts depend on them, and the rules
// because the points do. The rules pointer is only compared, never followed. A log that has grown
// still passes; one that has shrunk does not.
bool Score::p_countsCover(const Log& log) const
{
    return m_countedValid && m_counted && log.sharedRules().get() == m_countedRules &&
           log.qsoEpoch() == m_countedEpoch && log.persistentQsos().size() >= m_countedRows &&
           log.contestEvent().startDate == m_countedStart && log.contestEvent().duration == m_countedDuration;
}

void Score::update(const Log& log)
{
    // An unready log leaves the last tables and counts as they are, and nothing is announced.
    if (!log.logIsStable() || !log.contestEvent().startDate.isValid() || log.isMerging() ||
        !log.contestRules())
        return;
    Settings settings = settingsOf(log);
    // Reads m_tables without a lock. The main thread is where it gets replaced, so this must be
    // called there too.
    settings.base = *m_tables;
    const ContestRulesBase& rules = *settings.rules;
    auto layout = std::make_shared<const Layout>(rules);
    const ContestEvent event = log.contestEvent();
    const QList<PersistentQso>& qsos = log.persistentQsos();
    // The projection: a few bytes a QSO, and the records themselves only for rules that read them.
    auto rows = std::make_shared<std::vector<ScoreRow>>();
    rows->reserve(size_t(qsos.size()));
    auto counted = std::make_shared<std::vector<TransientQso>>();
    const bool keepRecords = rules.scoreReadsCountedQsos();
    const EventBounds bounds(event);
    const RulesJudgingPass pass(rules);
    ModeIndexMemo modes(layout->modeIndex);
    for (const PersistentQso& q : qsos) {
        rows->push_back(projectRow(rules, q, bounds, layout->bandIndex, modes));
        if (keepRecords && !q.isDuplicateQso() && !q.isSuspectQso())
            counted->push_back(q);
    }
    // A new object instead of a reset of the old one: work still queued may hold the earlier
    // counters and goes on with those.
    auto state = std::make_shared<Counted>();
    m_wholeLogCounts++;
    m_counted = state;
    m_countedValid = true;
    // This and the fields after it describe the counters as they will be once the queued work has
    // run. A logging that follows at once can rely on them because its own work comes after this
    // one.
    m_countedRules = settings.rules.get();
    m_countedStart = event.startDate;
    m_countedDuration = event.duration;
    m_countedEpoch = log.qsoEpoch();
    m_countedRows = qsos.size();
    m_countedLayout = layout;
    // The rows and records are held by shared pointers, so copying the closure copies no lists,
    // and the records can still be moved out although the closure is not mutable.
    publishFromQueue([state, layout, rows, counted, settings = std::move(settings)]() {
        ScoreCounters& c = state->counters;
        layout->resetCounters(c);
        for (const ScoreRow& r : *rows)
            c.add(r);
        c.counted = std::move(*counted);
        return tablesFromCounts(c, settings, *layout);
    });
}

void Score::updateAfterLogging(const Log& log)
{
    if (!log.logIsStable() || !log.contestEvent().startDate.isValid() || log.isMerging() ||
        !log.contestRules())
        return;
    if (!p_countsCover(log)) {
        update(log);
        return;
    }
    Settings settings = settingsOf(log);
    settings.base = *m_tables;
    const ContestRulesBase& rules = *settings.rules;
    // Rules whose bands, modes or kinds of multiplier changed since the counts were made are
    // counted again whole: the kept counts have no place for rows of another shape. Otherwise
    // the new rows are placed with the counts' own layout.
    if (!m_countedLayout || !m_countedLayout->hasShape(LogContestRules::bands(rules), rules.contestQsoModeNames(),
                                                       rules.contestMultTypeNames())) {
        // Costs a full count, but also renews the layout, so the next logging can add its rows
        // again.
        update(log);
        return;
    }
    const std::shared_ptr<const Layout> layout = m_countedLayout;
    const ContestEvent event = log.contestEvent();
    const QList<PersistentQso>& qsos = log.persistentQsos();
    std::vector<ScoreRow> rows;
    std::vector<TransientQso> counted;
    const bool keepRecords = rules.scoreReadsCountedQsos();
    const EventBounds bounds(event);
    ModeIndexMemo modes(layout->modeIndex);
    // With 500 rows counted and 501 in the log, only the row at index 500 is projected.
    for (qsizetype i = m_countedRows; i < qsos.size(); ++i) {
        const PersistentQso& q = qsos.at(i);
        rows.push_back(projectRow(rules, q, bounds, layout->bandIndex, modes));
        if (keepRecords && !q.isDuplicateQso() && !q.isSuspectQso())
            counted.push_back(q);
    }
    // Moved on before the work runs, so that another logging in the meantime does not send the
    // same rows twice.
    m_countedRows = qsos.size();
    std::shared_ptr<Counted> state = m_counted;
    // Adding a few rows to the counts costs less than waking the queue's thread: with the queue
    // idle it is done here, while the disk writes the QSO. Not for rules that read every counted
    // QSO (a bonus over the whole log): their pass stays on the queue.
    publishFromQueue(
        [state, layout, rows = std::move(rows), counted = std::move(counted),
         settings = std::move(settings)]() mutable {
            ScoreCounters& c = state->counters;
            for (const ScoreRow& r : rows)
                c.add(r);
            for (TransientQso& q : counted)
                c.counted.push_back(std::move(q));
            return tablesFromCounts(c, settings, *layout);
        },
        !keepRecords);
}

void Score::update(ScoreSnapshot snapshot)
{
    snapshot.base = *m_tables;
    // The tables will now come from a snapshot and not from the kept counters, so the next logging
    // has to count its log whole.
    m_countedValid = false;
    m_wholeLogCounts++;
    publishFromQueue([snapshot = std::move(snapshot)]() { return recount(snapshot); });
}

// Runs the work on the queue, or in place when allowed and the queue is idle, then delivers the
// tables on the main thread. A Score destroyed in the meantime simply drops the result.
void Score::publishFromQueue(std::function<ScoreTables()> work, bool mayRunHere)
{
    QPointer<Score> self(this);
    auto count = [self, work = std::move(work)]() {
        auto result = std::make_shared<const ScoreTables>(work());
        Dispatch::onMain([self, result]() {
            if (!self)
                return;
            // The set is replaced whole, never edited, so whoever still holds the former pointer
            // keeps a consistent set. It comes before the signal and the hook so that both find
            // the new tables.
            self->m_tables = result;
            for (const QString& line : result->diagnostics)
                qInfo("%s", qPrintable(line));
            emit self->updated();
            if (panelHook())
                panelHook()();
        });
    };
    if (mayRunHere)
        queue().asyncOrHere(std::move(count));
    else
        queue().async(std::move(count));
}

// Counts a snapshot from nothing. Unlike update for a log, the projection happens here too, inside
// the queued work, and the counters are thrown away afterwards.
ScoreTables Score::recount(const ScoreSnapshot& s)
{
    const ContestRulesBase& rules = *s.rules;
    const Layout layout(rules);
    ScoreCounters c;
    layout.resetCounters(c);
    const EventBounds bounds(s.event);
    ModeIndexMemo modes(layout.modeIndex);
    for (const PersistentQso& q : s.qsos) {
        c.add(projectRow(rules, q, bounds, layout.bandIndex, modes));
        if (!q.isDuplicateQso() && !q.isSuspectQso())
            c.counted.push_back(q);
    }
    Settings settings;
    settings.rules = s.rules;
    settings.qtcCount = s.qtcCount;
    settings.isWaedc = s.isWaedc;
    settings.categoryPower = s.categoryPower;
    settings.categoryStation = s.categoryStation;
    settings.logsQsoModeNames = s.logsQsoModeNames;
    settings.base = s.base;
    return tablesFromCounts(c, settings, layout);
}

namespace {

// The tables start as the last ones and share their maps: a count is written only where it
// differs, so that the maps of counts a logging leaves alone stay shared (nothing copied,
// nothing to free). A write or read of a missing count adds it, as operator[] does.
using Counts = ScoreTables::Counts;
using ModeCounts = QMap<QString, Counts>;
using BandCounts = QMap<QString, ModeCounts>;

// The counts at map[a] (or map[a][b]) when they are there, without adding them.
const Counts* countsAt(const ModeCounts& map, const QString& a)
{
    // The pointer leads into the map itself and holds only until the map is next changed.
    const auto it = map.constFind(a);
    return it != map.cend() ? &*it : nullptr;
}

const Counts* countsAt(const BandCounts& map, const QString& a, const QString& b)
{
    const auto it = map.constFind(a);
    return it != map.cend() ? countsAt(*it, b) : nullptr;
}

// Whether the counts hold `value` at `key` already.
bool holds(const Counts* counts, const QString& key, qint64 value)
{
    // A missing count is not the same as zero: put then writes the zero, so the key exists for
    // readers.
    if (!counts)
        return false;
    const auto at = counts->constFind(key);
    return at != counts->cend() && *at == value;
}

void put(Counts& map, const QString& key, qint64 value)
{
    if (!holds(&std::as_const(map), key, value))
        map[key] = value;
}

void put(ModeCounts& map, const QString& a, const QString& key, qint64 value)
{
    if (!holds(countsAt(std::as_const(map), a), key, value))
        map[a][key] = value;
}

void put(BandCounts& map, const QString& a, const QString& b, const QString& key, qint64 value)
{
    if (!holds(countsAt(std::as_const(map), a, b), key, value))
        map[a][b][key] = value;
}

qint64 get(BandCounts& map, const QString& a, const QString& b, const QString& key)
{
    if (const Counts* counts = countsAt(std::as_const(map), a, b)) {
        const auto at = counts->constFind(key);
        if (at != counts->cend())
            return *at;
    }
    return map[a][b][key];
}

// map[a].value(key): the row is added when missing, the count is not.
qint64 valueIn(ModeCounts& map, const QString& a, const QString& key)
{
    if (const Counts* counts = countsAt(std::as_const(map), a))
        return counts->value(key);
    return map[a].value(key);
}

qint64 valueIn(BandCounts& map, const QString& a, const QString& b, const QString& key)
{
    if (const Counts* counts = countsAt(std::as_const(map), a, b))
        return counts->value(key);
    return map[a][b].value(key);
}

} // namespace

ScoreTables Score::tablesFromCounts(const ScoreCounters& c, const Settings& s, const Layout& layout)
{
    // Copies the maps' handles, not their contents. An older base affects only how much can stay
    // shared, since each cell of the layout is compared and set again below.
    ScoreTables t = s.base;
    // Without this, messages from the last tables would be printed again with each new set.
    t.diagnostics.clear();
    const ContestRulesBase& rules = *s.rules;
    const QStringList& bands = layout.bands;
    const QStringList& modes = layout.modes;
    const QStringList& kinds = layout.kinds;
    // Bonus, from the counted QSOs.
    {
        // Pointers into the counters' own records, valid for this call. The list is empty when the
        // caller kept no records for these rules.
        QList<const TransientQso*> list;
        list.reserve(qsizetype(c.counted.size()));
        for (const TransientQso& q : c.counted)
            list.append(&q);
        t.bonusPoints = rules.bonusPoints(list);
    }
    // Per band and mode.
    const int nb = c.nb, nm = c.nm, nk = c.nk;
    const std::vector<qint64>&qc = c.qsos, &pc = c.points, &mc = c.mults, &dc = c.dupes, &sc = c.suspects;
    for (int b = 0; b < nb; ++b)
        put(t.outsidePeriod, bands[b], c.outside[size_t(b)]);
    put(t.outsidePeriod, kAll, c.outsideAll);
    qint64 dAll = 0, sAll = 0;
    for (int b = 0; b < nb; ++b) {
        put(t.dupes, bands[b], dc[b]);
        put(t.suspects, bands[b], sc[b]);
        dAll += dc[b];
        sAll += sc[b];
        for (int m = 0; m < nm; ++m) {
            put(t.qsos, bands[b], modes[m], qc[b * nm + m]);
            put(t.points, bands[b], modes[m], pc[b * nm + m]);
            for (int k = 0; k < nk; ++k)
                put(t.mults, bands[b], modes[m], kinds[k], mc[(b * nm + m) * nk + k]);
        }
    }
    // 4. Sums.
    put(t.dupes, kAll, dAll);
    put(t.suspects, kAll, sAll);
    // 5. QSO and point sums.
    qint64 qAllAll = 0, pAllAll = 0;
    // The ALL rows are summed from the raw counters and not from the tables: first over the bands
    // for each mode, then over the modes for each band, and the second pass also gives the grand
    // totals.
    for (int m = 0; m < nm; ++m) {
        qint64 qs = 0, ps = 0;
        for (int b = 0; b < nb; ++b) {
            qs += qc[b * nm + m];
            ps += pc[b * nm + m];
        }
        put(t.qsos, kAll, modes[m], qs);
        put(t.points, kAll, modes[m], ps);
    }
    for (int b = 0; b < nb; ++b) {
        qint64 qs = 0, ps = 0;
        for (int m = 0; m < nm; ++m) {
            qs += qc[b * nm + m];
            ps += pc[b * nm + m];
        }
        put(t.qsos, bands[b], kAll, qs);
        put(t.points, bands[b], kAll, ps);
        qAllAll += qs;
        pAllAll += ps;
    }
    put(t.qsos, kAll, kAll, qAllAll);
    put(t.points, kAll, kAll, pAllAll);
    // 6. Multiplier sums.
    auto& M = t.mults;
    for (int m = 0; m < nm; ++m)
        for (int k = 0; k < nk; ++k) {
            qint64 sum = 0;
            for (int b = 0; b < nb; ++b)
                sum += mc[(b * nm + m) * nk + k];
            put(M, kAll, modes[m], kinds[k], sum);
        }
    for (int k = 0; k < nk; ++k) {
        qint64 sum = 0;
        // Reads the ALL-band rows written by the loop before, so it has to follow it.
        for (int m = 0; m < nm; ++m)
            sum += get(M, kAll, modes[m], kinds[k]);
        put(M, kAll, kAll, kinds[k], sum);
    }
    // Adds up the kinds stored for a band and mode, so those cells must be in the table before it
    // is called. It leaves out the ALL kind, which is not in kinds.
    auto sumKinds = [&](const QString& band, const QString& mode) {
        qint64 sum = 0;
        for (const QString& k : kinds)
            sum += get(M, band, mode, k);
        return sum;
    };
    put(M, kAll, kAll, kAll, sumKinds(kAll, kAll));
    for (int b = 0; b < nb; ++b)
        for (int k = 0; k < nk; ++k) {
            qint64 sum = 0;
            for (int m = 0; m < nm; ++m)
                sum += mc[(b * nm + m) * nk + k];
            put(M, bands[b], kAll, kinds[k], sum);
        }
    for (int m = 0; m < nm; ++m) {
        qint64 sum = 0;
        for (int b = 0; b < nb; ++b) {
            const qint64 v = sumKinds(bands[b], modes[m]);
            put(M, bands[b], modes[m], kAll, v);
            sum += v;
        }
        put(M, kAll, modes[m], kAll, sum);
    }
    // Needs the per-kind sums over modes that were stored for each band above.
    for (int b = 0; b < nb; ++b)
        put(M, bands[b], kAll, kAll, sumKinds(bands[b], kAll));

    // A log in a single mode is scored from that mode's row, one in several modes from the ALL
    // row.
    const QString modeKey = s.logsQsoModeNames.size() == 1 ? s.logsQsoModeNames.first() : kAll;
    // 7. Contest rules of their own.
    {
        ScoreCounts counts{M, t.qsos, bands, kinds, modeKey, s.categoryStation, {}};
        // Captures the counters by reference, so the visitor must not be kept beyond this call.
        counts.forEachCounted = [&c](const std::function<void(const TransientQso&)>& visit) {
            for (const TransientQso& q : c.counted)
                visit(q);
        };
        // Comes after the sums and before the limits and the total, so that these read the
        // multipliers as the rules leave them.
        rules.adjustScoreMultipliers(counts);
    }
    // 8. Limits.
    auto limit = [&](int max, const QString& kind) {
        // A limit below 1 means none. With a limit of 60, 72 countries and 10 regions as the only
        // kinds, the country count becomes 60 and the overall count falls from 82 to 70.
        if (max >= 1 && valueIn(M, kAll, kAll, kind) > max) {
            put(M, kAll, kAll, kind, max);
            put(M, kAll, kAll, kAll, sumKinds(kAll, kAll));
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
        const qint64 points = valueIn(t.points, kAll, modeKey);
        // A factor of 1 stays in whole numbers. Otherwise the product is cut before the bonus is
        // added: 101 points at 0.5 give 50, and a bonus of 10 makes 60.
        total = (factor == 1.0 ? points : qint64(std::trunc(double(points) * factor))) + t.bonusPoints;
    } else {
        double factor = 1.0;
        const QHash<QString, double> power = rules.powerMultipliers();
        if (!power.isEmpty()) {
            if (power.contains(s.categoryPower)) {
                // Goes through single precision, which leaves 1.5 exact but turns 1.2 into about
                // 1.20000005; the total is cut to a whole number, so this can show in its last
                // digit.
                factor = float(power.value(s.categoryPower));
            } else {
                t.diagnostics.append(
                    QStringLiteral("Warning: unknown category power \"%1\"; power factor 1 used")
                        .arg(s.categoryPower));
            }
        }
        const qint64 n = s.isWaedc ? get(M, kAll, kAll, kAll) : get(M, kAll, modeKey, kAll);
        // Here each band's points are multiplied by that band's own multipliers and the products
        // are added, instead of multiplying the two overall sums.
        if (rules.scoreIsInsideOut()) {
            qint64 sum = 0;
            for (const QString& m : modes) {
                qint64 modeScore = 0;
                for (const QString& b : bands)
                    modeScore = qint64(double(modeScore) +
                                       double(valueIn(t.points, b, m)) * double(get(M, b, m, kAll)) * factor);
                t.diagnostics.append(QStringLiteral("%1 mode score = %2").arg(m).arg(modeScore));
                sum += modeScore;
            }
            total = t.bonusPoints + sum;
        } else {
            // QTCs count like points: 10 QTCs and 200 points with 30 multipliers give 6300, and a
            // factor of 1.5 makes 9450. The bonus is added after the factor and is not multiplied.
            const qint64 product = (q + valueIn(t.points, kAll, modeKey)) * n;
            total = qint64(std::trunc(double(product) * factor + double(t.bonusPoints)));
        }
    }
    // Has to precede the conversion to unsigned, which would turn a negative total into a huge
    // score.
    if (total < 0)
        total = 0;
    t.totalScore = quint64(total);
    const QString T = formatGrouped(total);
    if (!rules.hasMultipliers()) {
        t.informationString = t.bonusPoints < 1 ? QStringLiteral("Score: %1").arg(T)
                                                : QStringLiteral("Score: %1  Bonus: %2").arg(T, B);
    } else {
        const qint64 n = s.isWaedc ? get(M, kAll, kAll, kAll) : get(M, kAll, modeKey, kAll);
        const qint64 qs = valueIn(t.qsos, kAll, modeKey);
        // Average number of QSOs behind each multiplier: 240 QSOs and 40 multipliers give 6.0. It
        // stays empty without QSOs or multipliers, which also avoids dividing by zero.
        const QString perMult = (qs >= 1 && n != 0)
                                    ? QStringLiteral("1 mult = %1 Qs").arg(double(qs) / double(n), 0, 'f', 1)
                                    : QString();
        // There is room for one extra figure: QTCs come first, then a bonus, and the QSOs per
        // multiplier appear only when there is neither.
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
