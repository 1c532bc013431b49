/*
 * Runs one QTC series at a time from opening to storing, and works out which stations still have
 * quota left. The entrant's side decides the direction: inside Europe the log receives QTCs,
 * outside it sends them. newQtcSeries fills the open series, setQtcSent marks what went out, and
 * endQtcSeries or abandonQtcSeries closes it. Counts come from the stored series, cached by the
 * log's generation number, plus the open one. Whenever a series is closed or deleted, the list of
 * used-up stations is rebuilt and handed to the log.
 */
#include "log/QtcSeriesController.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <QtDebug>

#include "contest/CallCheck.h"
#include "contest/RulesServices.h"
#include "log/Log.h"
#include "platform/Clock.h"

bool QtcEligibility::canDoQtcs(const QString& call) const
{
    // Every test says no on its own; the cheap ones go first (a rescore asks for every QSO).
    if (call.isEmpty() || canNotDoQtcsCalls.contains(call))
        return false;
    const auto countries = RulesServices::countries();
    const MultiplierInfoPtr info = countries ? countries->infoForCall(call, 1) : nullptr;
    // A call the country lookup cannot place counts as outside Europe, so an entrant outside
    // Europe gets no for it, while one in Europe goes on to the validity check.
    const bool callIsInEurope = info && info->continent == u"EU";
    if (callIsInEurope == entrantIsInEurope)
        return false;
    return CallCheck::isValidCall(call);
}

namespace {
// The serial's leading digits as a number ("12A" is 12, "A12" is 0).
qint64 leadingNumber(const QString& serial)
{
    qint64 n = 0;
    for (const QChar c : serial) {
        // isDigit also accepts digits of other scripts, for which subtracting '0' below would give
        // a wrong value.
        if (!c.isDigit() || c.unicode() > 127)
            break;
        // Stops before the next digit could overflow and keeps the number read so far.
        if (n > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}
} // namespace

QtcSeriesController::QtcSeriesController(Log& log)
    : m_log(log), m_eligibility(std::make_shared<QtcEligibility>())
{
    // Must be set before the list is built, since the side selects which call and which count are
    // used. A log without rules counts as outside Europe.
    m_entrantIsInEurope = log.contestRules() && log.contestRules()->isInside();
    buildCanNotDoQTCsList();
}

void QtcSeriesController::setTransmitRadio(std::function<quint64()> frequency, std::function<QString()> modeName)
{
    m_frequency = std::move(frequency);
    m_modeName = std::move(modeName);
}

void QtcSeriesController::p_recount() const
{
    // The counts are rebuilt only when the log's series generation has moved, so the quota
    // functions can call this every time.
    if (m_countedGeneration == m_log.qtcSeriesGeneration())
        return;
    m_countedGeneration = m_log.qtcSeriesGeneration();
    m_sentTo.clear();
    m_receivedFrom.clear();
    m_reported.clear();
    for (const QtcSeriesRecord& s : m_log.storedQtcSeries()) {
        m_sentTo[s.receivedByCall] += s.qtcs.size();
        m_receivedFrom[s.sentByCall] += s.qtcs.size();
        for (const QtcRecord& r : s.qtcs)
            if (!r.qsoIdentifier.isNull())
                m_reported.insert(r.qsoIdentifier);
    }
}

qint64 QtcSeriesController::p_openCountFor(const QString QtcSeriesRecord::*field, const QString& call) const
{
    // The field pointer picks the sender's or the receiver's call, so one function serves both
    // directions. With 6 stored and 3 open QTCs for a station, the quota of 10 leaves 1.
    return m_open && (*m_open).*field == call ? m_open->qtcs.size() : 0;
}

qint64 QtcSeriesController::neededQtcCountForReceiver(const QString& call) const
{
    p_recount();
    const qint64 total = m_sentTo.value(call) + p_openCountFor(&QtcSeriesRecord::receivedByCall, call);
    return std::max<qint64>(0, kQuota - total);
}

qint64 QtcSeriesController::neededQtcCountForSender(const QString& call) const
{
    p_recount();
    const qint64 total = m_receivedFrom.value(call) + p_openCountFor(&QtcSeriesRecord::sentByCall, call);
    return std::max<qint64>(0, kQuota - total);
}

qint64 QtcSeriesController::unsentQtcsCount() const
{
    p_recount();
    // The QSOs no stored QTC reports, kept until the QSO list or the stored series change.
    const auto key = std::make_tuple(m_log.qsoEpoch(), m_log.qsoCount(), m_log.qtcSeriesGeneration());
    if (key != m_unreportedKey) {
        m_unreportedKey = key;
        m_unreported.clear();
        for (const PersistentQso& q : m_log.persistentQsos())
            if (!q.isDuplicateQso() && !q.isSuspectQso() && !m_reported.contains(q.identifier))
                m_unreported.insert(q.identifier);
    }
    // The open series is subtracted on each call instead of being part of the cached set, as
    // opening or refilling it does not change the cache key. With 25 unreported QSOs and 10 of
    // them in the open series, the result is 15.
    qint64 n = m_unreported.size();
    if (m_open)
        for (const QtcRecord& r : m_open->qtcs)
            if (!r.qsoIdentifier.isNull() && m_unreported.contains(r.qsoIdentifier))
                --n;
    return n;
}

void QtcSeriesController::newQtcSeries(const QString& his, const TransientQso* line)
{
    // Comes first so that the old series' QSOs lose their flags and its QTCs no longer count
    // against the quota read below.
    if (m_open)
        abandonQtcSeries();
    const QString mine = m_log.category().sentExchange.call();
    QtcSeriesRecord s;
    s.receivedByCall = m_entrantIsInEurope ? mine : his;
    s.sentByCall = m_entrantIsInEurope ? his : mine;
    if (m_entrantIsInEurope) {
        s.seriesNumber = 0; // the operator types the number the sender announces
    } else {
        // One above the highest number sent so far: a deleted series leaves its number unused.
        qint64 highest = 0;
        for (const QtcSeriesRecord& stored : m_log.storedQtcSeries())
            highest = std::max(highest, stored.seriesNumber);
        // Stored numbers 1, 2 and 5 give 6.
        s.seriesNumber = highest + 1;
    }
    m_open = s;
    m_open->seriesCount = m_entrantIsInEurope ? neededQtcCountForSender(his) : neededQtcCountForReceiver(his);
    m_open->timeStamp = Clock::shared().now();
    // Without a radio of its own the series takes the transmit-focus entry line's frequency and
    // mode, which follow the transmit radio.
    m_open->frequency = m_frequency ? m_frequency() : line ? line->transmitFrequency() : 0;
    m_open->mode = m_modeName ? m_modeName() : line ? line->mode() : QString();
    if (m_entrantIsInEurope)
        populateReceivedSeriesQtcsSet();
    else
        populateSentSeriesQtcsSet();
}

void QtcSeriesController::populateSentSeriesQtcsSet()
{
    if (!m_open)
        return;
    for (const QtcRecord& r : std::as_const(m_open->qtcs))
        if (!r.qsoIdentifier.isNull())
            m_log.setQsoDidQtc(r.qsoIdentifier, false);
    m_open->qtcs.clear();
    // seriesCount is the wanted number on entry and the number actually found on return, which is
    // lower when the log has too few usable QSOs.
    const qint64 n = m_open->seriesCount;
    if (n <= 0) {
        qWarning("populateSentSeriesQtcsSet got request for zero QTCs");
        m_open->seriesCount = 0;
        return;
    }
    p_recount();
    const QString receiver = m_open->receivedByCall;
    QList<QtcRecord> picked;
    QList<int> indexes;
    const QList<PersistentQso>& qsos = m_log.persistentQsos();
    for (int i = 0; i < qsos.size(); ++i) {
        const PersistentQso& q = qsos.at(i);
        if (picked.size() >= n)
            break;
        // Takes QSOs in list order, and never reports to a station its own QSO with this log.
        if (q.isDuplicateQso() || q.isSuspectQso() || m_reported.contains(q.identifier) ||
            q.receivedExchange.call() == receiver)
            continue;
        QtcRecord r;
        r.qsoIdentifier = q.identifier;
        const QTime t = q.timeStamp.toUTC().time();
        // The time as one number: 14:05 UTC is 1405 and 00:07 is 7.
        r.qsoHourMinute = t.hour() * 100 + t.minute();
        r.qsoCall = q.receivedExchange.call();
        r.qsoSerial = leadingNumber(q.receivedExchange.serial());
        picked.append(r);
        indexes.append(i);
    }
    m_open->seriesCount = picked.size();
    m_open->qtcs = picked;
    // The flags start out false; setQtcSent raises them one by one, and endQtcSeries keeps only
    // the QTCs whose flag is up.
    for (int i : std::as_const(indexes))
        m_log.setQsoDidQtcAt(i, false);
}

void QtcSeriesController::populateReceivedSeriesQtcsSet()
{
    if (!m_open)
        return;
    m_open->qtcs.clear();
    // Blank rows for the operator to fill. They already count towards the sender's quota while the
    // series is open, and their null identifiers keep them away from the QSO flags.
    for (qint64 i = 0; i < m_open->seriesCount; ++i)
        m_open->qtcs.append(QtcRecord{0, QUuid(), QStringLiteral(""), std::nullopt, std::nullopt});
}

void QtcSeriesController::buildCanNotDoQTCsList()
{
    // A fresh object each time rather than a change to the published one, so a reader still
    // holding the old one keeps a consistent answer.
    auto eligibility = std::make_shared<QtcEligibility>();
    eligibility->entrantIsInEurope = m_entrantIsInEurope;
    QList<const QtcSeriesRecord*> series;
    for (const QtcSeriesRecord& s : m_log.storedQtcSeries())
        series.append(&s);
    if (m_open)
        series.append(&*m_open);
    for (const QtcSeriesRecord* s : std::as_const(series)) {
        const QString& call = m_entrantIsInEurope ? s->sentByCall : s->receivedByCall;
        const qint64 left =
            m_entrantIsInEurope ? neededQtcCountForSender(call) : neededQtcCountForReceiver(call);
        if (left == 0) {
            eligibility->canNotDoQtcsCalls.insert(call);
            m_log.refusedQtcCallSet().insert(call);
        }
    }
    m_eligibility = eligibility;
    m_log.setQtcEligibility(m_eligibility);
}

void QtcSeriesController::setQtcSent(int index, bool sent)
{
    if (!m_open || index < 0 || index >= m_open->qtcs.size())
        return;
    const QUuid id = m_open->qtcs.at(index).qsoIdentifier;
    if (!id.isNull())
        m_log.setQsoDidQtc(id, sent);
}

bool QtcSeriesController::endQtcSeries(QLError* error)
{
    if (!m_open)
        return true;
    // Works on a copy, so a failed store leaves the open series and its flags as they were and the
    // call can be repeated.
    QtcSeriesRecord s = *m_open;
    if (!m_entrantIsInEurope) {
        // Only a sent series is filtered; received QTCs have no QSO in this log and would all be
        // removed.
        QSet<QUuid> done;
        for (const PersistentQso& q : m_log.persistentQsos())
            if (q.didQtc())
                done.insert(q.identifier);
        s.qtcs.erase(std::remove_if(s.qtcs.begin(), s.qtcs.end(),
                                    [&done](const QtcRecord& r) { return !done.contains(r.qsoIdentifier); }),
                     s.qtcs.end());
    }
    if (!m_log.storeQtcSeries(s, error))
        return false;
    // The QTCs left out (never transmitted) free their QSOs.
    for (const QtcRecord& r : std::as_const(m_open->qtcs))
        if (!r.qsoIdentifier.isNull() &&
            std::none_of(s.qtcs.cbegin(), s.qtcs.cend(),
                         [&r](const QtcRecord& kept) { return kept.qsoIdentifier == r.qsoIdentifier; }))
            m_log.setQsoDidQtc(r.qsoIdentifier, false);
    // Must come before the rebuild: the QTCs are now stored, and with the series still open they
    // would count twice, so that 6 would read as 12 and use up the quota.
    m_open.reset();
    buildCanNotDoQTCsList();
    return true;
}

void QtcSeriesController::abandonQtcSeries()
{
    if (!m_open)
        return;
    // The flags go first because the QSO identifiers are held only in the open series, which the
    // reset destroys.
    for (const QtcRecord& r : std::as_const(m_open->qtcs))
        if (!r.qsoIdentifier.isNull())
            m_log.setQsoDidQtc(r.qsoIdentifier, false);
    m_open.reset();
    buildCanNotDoQTCsList();
}

bool QtcSeriesController::deleteStoredSeries(qint64 rowId, QLError* error)
{
    if (!m_log.deleteQtcSeries(rowId, error))
        return false;
    buildCanNotDoQTCsList();
    return true;
}
