/*
 * Runs the partial check for the entry lines and keeps the pane and the filter that result.
 * doCheckPartials() takes a snapshot, matches it on the radio's serial queue, and posts first the
 * highlight and then the pane back to the main thread. A cancel token for each radio, shared by
 * these blocks, lets a newer check silence an older one. Panes and filters are stored under the
 * line's address, so p_watchLine() must see a line before anything is stored for it.
 */
#include "entry/PartialCheckController.h"

#include "entry/OperatingPosition.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include "entry/EntryHost.h"
#include "entry/ExchangeArchiver.h"
#include "entry/Partials.h"
#include "entry/QsoEntryController.h"
#include "entry/TextAdornments.h"
#include "log/Log.h"
#include "platform/AppInfo.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcPartialCheck, "ql.partialcheck")

namespace {
// Pads the cells without giving a text layout a place to break the line.
constexpr char16_t kNoBreakSpace = u'\u00a0';
// One place for an opening mark or a blank, then eleven for the call.
constexpr int kCellWidth = 12;

bool flag(const char* key, bool fallback)
{
    const QVariant v = UserDefaults::standard().value(QString::fromLatin1(key));
    return v.isValid() ? v.toBool() : fallback;
}

Log* logOf(QsoEntryController* line)
{
    // A line finds its log through its QObject parent. Without a line, or with a parent of another
    // kind, the result is null and the sources below answer with empty sets.
    auto* position = line ? qobject_cast<OperatingPosition*>(line->parent()) : nullptr;
    return position ? &position->log() : nullptr;
}

bool forceWhite()
{
    return flag("ForceZeroPointAndHighlightBackgroundCallColorToWhite", false);
}

bool workedOrZeroPoint(const TransientQso& q)
{
    const int state = TextAdornments::neededStateForQso(q);
    return state == 2 || state == 6;
}
} // namespace

QString PartialPaneContent::plainText() const
{
    QString out;
    for (const PartialPaneCell& c : cells) {
        out += c.text;
        if (c.lineFeedAfter)
            out += u'\n';
    }
    return out;
}

// ---------------------------------------------------------------- sources

QSet<QString> PartialCheckSources::workedCalls(QsoEntryController* line) const
{
    const Log* log = logOf(line);
    return log ? log->workedSets().workedCalls : QSet<QString>();
}

QSet<QString> PartialCheckSources::spottedCalls(QsoEntryController* line) const
{
    const Log* log = logOf(line);
    return log ? log->spottedCallsSnapshot() : QSet<QString>();
}

CallSetPtr PartialCheckSources::historyCalls() const
{
    return ExchangeArchiver::sharedExchangeArchiver().callSet();
}

// ---------------------------------------------------------------- controller

PartialCheckController::PartialCheckController(QObject* parent)
    : QObject(parent), m_sources(std::make_shared<PartialCheckSources>())
{
}

PartialCheckController::~PartialCheckController()
{
    // The tokens are set before the queues go, so a block that has not started yet returns at its
    // first test and the wait below stays short.
    for (Pending& p : m_pending)
        if (p.cancelled)
            p.cancelled->store(true);
    for (auto& q : m_queues)
        q.reset(); // waits for work already running
}

void PartialCheckController::setSources(std::shared_ptr<PartialCheckSources> sources)
{
    // Null brings back the default sources, so snapshotFor() can use m_sources without a test.
    m_sources = sources ? std::move(sources) : std::make_shared<PartialCheckSources>();
}

SerialQueue& PartialCheckController::p_queue(int radio)
{
    auto& q = m_queues[radio];
    // A queue is made on first use. With one for each radio, a slow check on the run line does not
    // hold up the pounce line.
    if (!q)
        q = std::make_unique<SerialQueue>(
            QString::fromLatin1(AppInfo::bundleIdentifier) +
            (radio == 0 ? QStringLiteral(".PartialsRunQueue") : QStringLiteral(".PartialsPounceQueue")));
    return *q;
}

void PartialCheckController::waitForIdle()
{
    for (auto& q : m_queues)
        if (q)
            q->waitForIdle();
}

PartialCheckSnapshot PartialCheckController::snapshotFor(const QString& call, QsoEntryController* line) const
{
    PartialCheckSnapshot s;
    s.call = call;
    s.cw = line->qso().mode() == QLatin1String("CW");
    s.workedCalls = m_sources->workedCalls(line);
    s.spottedCalls = m_sources->spottedCalls(line);
    s.historyCalls = m_sources->historyCalls();
    // Without shared partials the database stays null, and both matching modes then skip that
    // source.
    if (Partials::sharedPartials())
        s.database = Partials::scpCallsSet();
    return s;
}

void PartialCheckController::doCheckPartials(const QString& call, QsoEntryController* line)
{
    if (!line)
        return;
    // A radio number other than 1 counts as 0, which keeps the index into the two slots valid.
    const int radio = line->radio() == 1 ? 1 : 0;
    Pending& pending = m_pending[radio];
    // The older check is cancelled before the early returns below, so it cannot fill the pane
    // after the call has been shortened or while the line is committing.
    if (pending.cancelled) {
        pending.cancelled->store(true);
        pending.cancelled.reset();
    }
    if (line->host() && line->host()->isCommitingQso())
        return;
    // "K1" clears the filter and the pane, "K1A" starts a check.
    if (call.size() < 3) {
        p_setFilter(QString(), line);
        clearPartialPaneForEntryBox(line);
        return;
    }
    // Atomic because the main thread sets it while the queue's block reads it.
    auto token = std::make_shared<std::atomic<bool>>(false);
    pending.cancelled = token;
    if (flag("AutomaticallySearch", false))
        p_setFilter(call, line);

    PartialCheckSnapshot snapshot = snapshotFor(call, line);
    // Both pointers turn null if the line or the controller goes away while the check is under
    // way. The queue's block just passes them on; they are tested and used on the main thread.
    QPointer<QsoEntryController> target(line);
    QPointer<PartialCheckController> self(this);
    p_queue(radio).async([snapshot = std::move(snapshot), token, target, self, radio] {
        if (token->load())
            return;
        const bool fuzzy = flag("UseFuzzyCallMatching", false);
        const PartialSources sources = PartialSources::from(snapshot);
        // Whether the call is known takes a few set lookups, so the field is coloured without
        // waiting for the matching.
        const bool exact = sources.isKnown(snapshot.call);
        Dispatch::onMain([token, target, self, exact] {
            if (!token->load() && self && target)
                self->highlightCall(exact, target);
        });
        QElapsedTimer timer;
        timer.start();
        QList<FuzzyMatch> list =
            fuzzy ? PartialCheck::fuzzyMatches(snapshot, FuzzySettings::current(snapshot.cw))
                  : PartialCheck::containsMatches(snapshot);
        if (!fuzzy)
            qCDebug(lcPartialCheck, "Contains match to %s took %f seconds", qUtf8Printable(snapshot.call),
                    timer.nsecsElapsed() / 1e9);
        if (token->load())
            return;
        // The cells are built in this block and not on the queue, because they read the line, its
        // host and the shared looks.
        Dispatch::onMain([token, target, self, radio, fuzzy, list = std::move(list), call = snapshot.call] {
            // The token is read again because a newer check may have begun between the posting and
            // the running of this block.
            if (token->load() || !self || !target)
                return;
            self->p_setPane(target,
                            fuzzy ? self->fuzzyPane(list, call, target) : self->containsPane(list, target));
            // Receivers of the pane signals may have started another check by now; its token must
            // stay in the slot.
            if (self->m_pending[radio].cancelled == token)
                self->m_pending[radio].cancelled.reset();
        });
    });
}

void PartialCheckController::clearPartialPaneForEntryBox(QsoEntryController* line)
{
    if (!line)
        return;
    // An empty pane is left as it is, so no signals go out and the field's colour is not reset.
    if (paneForLine(line).isEmpty())
        return;
    p_setPane(line, {});
    line->changeCallFieldBackgroundColor(QColor(), true);
}

const PartialPaneContent& PartialCheckController::paneForLine(const QsoEntryController* line) const
{
    // Lets the function return a reference for an unknown line too. A reference into the hash
    // holds just until the panes change.
    static const PartialPaneContent none;
    const auto it = m_linePanes.constFind(line);
    return it == m_linePanes.constEnd() ? none : *it;
}

QString PartialCheckController::qsosFilterForLine(const QsoEntryController* line) const
{
    return m_lineFilters.value(line);
}

void PartialCheckController::p_setFilter(const QString& filter, QsoEntryController* line)
{
    const auto it = m_lineFilters.constFind(line);
    // QString compares null and empty as equal, so isNull() is compared as well to tell a cleared
    // filter from an empty one.
    const bool same = it != m_lineFilters.constEnd() && *it == filter && it->isNull() == filter.isNull();
    // Set even when the line's own filter is unchanged, since another line may have set the shared
    // one in between.
    m_filter = filter;
    if (same)
        return;
    p_watchLine(line);
    m_lineFilters.insert(line, filter);
    emit qsosFilterChanged(filter);
    emit qsosFilterChangedForLine(line, filter);
}

void PartialCheckController::p_setPane(QsoEntryController* line, PartialPaneContent content)
{
    const int radio = line->radio() == 1 ? 1 : 0;
    p_watchLine(line);
    // The radio's slot takes a copy and the line's entry then takes the content itself; the other
    // way round the slot would get a moved-from value. The signals follow both, so receivers read
    // the new pane.
    m_panes[radio] = content;
    m_linePanes.insert(line, std::move(content));
    emit paneChanged(radio);
    emit linePaneChanged(line);
}

void PartialCheckController::p_watchLine(QsoEntryController* line)
{
    // The set of watched lines keeps the destroyed signal from being connected once more with each
    // new pane or filter.
    if (!line || m_watchedLines.contains(line))
        return;
    m_watchedLines.insert(line);
    connect(line, &QObject::destroyed, this, &PartialCheckController::p_forgetLine);
}

// Without this, a later line created at the same address would inherit the old pane and filter and
// would not be watched.
void PartialCheckController::p_forgetLine(QObject* line)
{
    // Only the address is used: the line is being destroyed.
    m_linePanes.remove(line);
    m_lineFilters.remove(line);
    m_watchedLines.remove(line);
}

void PartialCheckController::highlightCall(bool exact, QsoEntryController* line) const
{
    const TextAdornments& looks = TextAdornments::sharedTextAdornments();
    if (exact) {
        line->changeCallFieldBackgroundColor(looks.entryFieldHighlightBackgroundColor(), false);
        // A copy, so that the host's flags do not end up in the line's own QSO.
        TransientQso q = line->qso();
        if (line->host())
            line->host()->updateQsoFlags(q);
        if (workedOrZeroPoint(q) && forceWhite())
            line->changeCallFieldTextColor(QColor(Qt::white));
    } else {
        line->changeCallFieldBackgroundColor(QColor(), true);
    }
}

TransientQso PartialCheckController::p_flaggedCopy(const QString& call, QsoEntryController* line) const
{
    TransientQso copy = line->qso();
    // The exchange received so far belongs to the typed call, so it is dropped for another
    // candidate. The test has to come before setCall(), which would make the two calls equal.
    if (copy.receivedExchange.call() != call)
        copy.receivedExchange.setInfo(QString());
    copy.receivedExchange.setCall(call);
    if (line->host())
        line->host()->updateQsoFlags(copy);
    return copy;
}

// ---------------------------------------------------------------- cells

PartialPaneCell PartialCheckController::p_containsCell(const FuzzyMatch& r, QsoEntryController* line) const
{
    const TextAdornments& looks = TextAdornments::sharedTextAdornments();
    const QString call = r.call.size() >= kCellWidth ? r.call.left(11) : r.call;
    // Contains mode can set both flags for one record; the log is tested first, so its round
    // brackets win.
    QString text = r.isInLog       ? u'(' + call + u')'
                   : r.isInArchive ? u'[' + call + u']'
                                   : QString(kNoBreakSpace) + call + QString(kNoBreakSpace);
    while (text.size() < kCellWidth)
        text += kNoBreakSpace;
    // "(K1ABC)" is padded from 7 to 12 places. A call of eleven characters with both marks makes
    // 13, so the closing mark is cut off.
    text.truncate(kCellWidth);
    PartialPaneCell cell;
    cell.text = text;
    const TransientQso copy = p_flaggedCopy(r.call, line);
    cell.font = looks.fontForQso(copy, 2);
    cell.color = looks.colorForQso(copy);
    if ((r.isInLog || r.isInArchive) && workedOrZeroPoint(copy) && forceWhite()) {
        cell.color = QColor(Qt::white);
        cell.background = looks.entryFieldHighlightBackgroundColor();
        // One bit for each of the cell's twelve characters.
        cell.backgroundMask = 0x0fff;
    }
    return cell;
}

PartialPaneContent PartialCheckController::containsPane(const QList<FuzzyMatch>& list,
                                                        QsoEntryController* line) const
{
    PartialPaneContent content;
    // A blank in front moves a single match to the right-hand place of its row.
    if (list.size() == 1) {
        const TextAdornments& looks = TextAdornments::sharedTextAdornments();
        PartialPaneCell blank;
        blank.text = QString(kCellWidth, u' ');
        blank.font = looks.qsoEntryFont();
        blank.color = looks.zeroPointQsoColor();
        content.cells.append(blank);
    }
    for (qsizetype i = 0; i < list.size() && i < PartialCheck::kPlaces; ++i) {
        PartialPaneCell cell = p_containsCell(list[i], line);
        // The cells stand in rows of two, so the line feed comes after the second, fourth and
        // sixth.
        cell.lineFeedAfter = i == 1 || i == 3 || i == 5;
        content.cells.append(cell);
    }
    return content;
}

PartialPaneCell PartialCheckController::p_fuzzyCell(const FuzzyMatch& r, const QString& typed,
                                                    DruxFuzzyMatcher* matcher, QsoEntryController* line) const
{
    const TextAdornments& looks = TextAdornments::sharedTextAdornments();
    PartialPaneCell cell;
    QString name = r.call.left(11);
    while (name.size() < 11)
        name += kNoBreakSpace;
    const qsizetype length = r.call.size();
    quint16 marks = 0; // positions in the 11-character name
    if (!r.isFiller() && length >= 3 && flag("FuzzyMatchShowMatched", true)) {
        const int k = int(std::min<qsizetype>(length, 11));
        // The k lowest bits stand for the call's own characters, without the padding: five
        // characters give 31.
        const quint16 first = quint16((1u << k) - 1);
        if (r.isExact) {
            // Moved up by one because the cell's text starts with the mark: 31 becomes 62.
            cell.backgroundMask = quint16(first << 1);
            cell.background = looks.entryFieldHighlightBackgroundColor();
        } else {
            quint8 buffer[18];
            matcher->markMatched(typed, r.call, buffer);
            quint16 matched = 0;
            for (int i = 0; i < 10; ++i)
                if (buffer[i])
                    matched |= quint16(1u << i);
            // The option underlines what did not match instead. For a call of four characters
            // first is 15; if the last three match, matched is 14, which leaves 1, and the shift
            // to 2 puts the line under the call's first character.
            marks = flag("UnderlineUnmatchedKnownCharacters", false) ? quint16(first & ~matched) : matched;
            cell.underlineMask = quint16(marks << 1);
            cell.underlineColor = looks.partialMatchUnderlineColor();
        }
    }
    QString text = QString(kNoBreakSpace) + name;
    if (r.isInLog || r.isInArchive) {
        text[0] = r.isInLog ? u'(' : u'[';
        // The closing mark goes right behind the call, at index 6 for K1ABC. A call of eleven
        // characters or more leaves no place for it.
        if (length + 1 < kCellWidth)
            text[length + 1] = r.isInLog ? u')' : u']';
    }
    cell.text = text;
    // A filler stands for no call, so it returns before the host is asked for flags.
    if (r.isFiller()) {
        cell.font = looks.qsoEntryFont();
        return cell;
    }
    const TransientQso copy = p_flaggedCopy(r.call, line);
    cell.font = looks.fontForQso(copy, 2);
    cell.color = looks.colorForQso(copy);
    if (r.isExact && workedOrZeroPoint(copy) && forceWhite())
        cell.color = QColor(Qt::white);
    return cell;
}

PartialPaneContent PartialCheckController::fuzzyPane(const QList<FuzzyMatch>& list, const QString& typed,
                                                     QsoEntryController* line) const
{
    PartialPaneContent content;
    DruxFuzzyMatcher matcher;
    // Ranks in the order the cells are laid out: the rows read 8 4, 7 3, 6 2 and 5 1, so the best
    // match ends up at the bottom right.
    static const int order[] = {8, 4, 7, 3, 6, 2, 5, 1};
    for (int i = 0; i < 8; ++i) {
        const int place = order[i] - 1;
        // A list with fewer than eight records is filled up here, so the layout keeps its eight
        // cells.
        const FuzzyMatch r = place < list.size() ? list[place] : FuzzyMatch();
        PartialPaneCell cell = p_fuzzyCell(r, typed, &matcher, line);
        cell.lineFeedAfter = i == 1 || i == 3 || i == 5;
        content.cells.append(cell);
    }
    return content;
}
