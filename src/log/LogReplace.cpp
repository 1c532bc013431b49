// A whole-log replacement in one change of the store (the Cabrillo import).
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>
#include <QPointer>
#include <QtEndian>
#include <QRandomGenerator>
#ifdef Q_OS_LINUX
#include <sys/random.h>
#endif

#include "log/Log.h"
#include "log/LogContents.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace {
// Fills `words` with the system's random bits. On Linux they come from the kernel in one call:
// the processor's random instruction, which QRandomGenerator::system() asks four bytes at a
// time, is slow under some hypervisors, and a large import needs four words an identifier.
void fillSystemRandom(quint32* words, qsizetype count)
{
#ifdef Q_OS_LINUX
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    size_t left = size_t(count) * sizeof(quint32);
    while (left > 0) {
        const ssize_t got = ::getrandom(bytes, left, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
        bytes += got;
        left -= size_t(got);
    }
    if (left == 0)
        return;
    // Whole words are still to fill: the generator fills them (a short read ends on any byte).
    const qsizetype done = (size_t(count) * sizeof(quint32) - left) / sizeof(quint32);
    QRandomGenerator::system()->fillRange(words + done, count - done);
#else
    QRandomGenerator::system()->fillRange(words, count);
#endif
}

// Sorts keys (pairs of 64-bit numbers, high first) ascending: by the high numbers a byte at a
// time, least significant first, each pass stable; random high numbers are all different, so
// that is the order but for a tie, which the comparison sort then puts right.
template <typename Key>
void sortKeys(std::vector<Key>& keys)
{
    constexpr qsizetype kByRadixFrom = 256; // fewer keys are sorted by comparison at once
    if (qsizetype(keys.size()) >= kByRadixFrom) {
        std::vector<Key> other(keys.size());
        for (int shift = 0; shift < 64; shift += 8) {
            std::array<size_t, 257> starts{};
            for (const Key& key : keys)
                ++starts[((key.high >> shift) & 0xff) + 1];
            for (size_t b = 1; b < starts.size(); ++b)
                starts[b] += starts[b - 1];
            for (const Key& key : keys)
                other[starts[(key.high >> shift) & 0xff]++] = key;
            keys.swap(other);
        }
    }
    if (!std::is_sorted(keys.begin(), keys.end()))
        std::sort(keys.begin(), keys.end());
}

// n new random identifiers (version 4, RFC 4122 variant), as QUuid::createUuid() makes them,
// from one draw of the system's random generator rather than one draw each, in ascending order.
// They share their variant, so QUuid's order is the order of their 16 bytes; each identifier is
// sorted as the two big-endian 64-bit numbers its bytes make, which is that order, compared in
// two steps rather than sixteen.
QList<QUuid> ascendingRandomIdentifiers(qsizetype n)
{
    QList<QUuid> out;
    if (n <= 0)
        return out;
    struct Key {
        quint64 high, low;
        bool operator<(const Key& o) const { return high != o.high ? high < o.high : low < o.low; }
    };
    std::vector<Key> all(static_cast<size_t>(n));
    fillSystemRandom(reinterpret_cast<quint32*>(all.data()), qsizetype(all.size()) * 4);
    for (Key& key : all) {
        std::array<unsigned char, 16> bytes;
        std::memcpy(bytes.data(), &key, bytes.size());
        bytes[6] = (bytes[6] & 0x0f) | 0x40; // version 4: random
        bytes[8] = (bytes[8] & 0x3f) | 0x80; // the RFC 4122 variant
        key.high = qFromBigEndian<quint64>(bytes.data());
        key.low = qFromBigEndian<quint64>(bytes.data() + 8);
    }
    sortKeys(all);
    out.reserve(n);
    for (const Key& key : all) {
        std::array<unsigned char, 16> bytes;
        qToBigEndian(key.high, bytes.data());
        qToBigEndian(key.low, bytes.data() + 8);
        out << QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
    return out;
}
} // namespace

void Log::orderReplacedQsos(QList<PersistentQso>& qsos)
{
    // An imported file is normally in time order already: no sort (and no copies) then.
    const auto earlier = [](const PersistentQso& a, const PersistentQso& b) { return a.timeStamp < b.timeStamp; };
    if (!std::is_sorted(qsos.cbegin(), qsos.cend(), earlier))
        std::stable_sort(qsos.begin(), qsos.end(), earlier);
    // QSOs without an identifier get new ones, random as ever, handed out in ascending order
    // down the list: the store's identifier index then grows at its end, page after page, not
    // at random places all over a file the size of the log.
    qsizetype missing = 0;
    for (PersistentQso& q : qsos) {
        q.rowId = 0;
        missing += q.identifier.isNull() ? 1 : 0;
    }
    const QList<QUuid> fresh = ascendingRandomIdentifiers(missing);
    qsizetype next = 0;
    for (PersistentQso& q : qsos)
        if (q.identifier.isNull())
            q.identifier = fresh.at(next++);
}

void Log::p_takeReplacedContents(const LogContents& contents, QList<PersistentQso> qsos, bool wae)
{
    m_rules->reset();
    m_category = contents.category;
    m_event = contents.event;
    m_me = contents.me;
    m_summary = contents.summary;
    m_qsos = std::move(qsos);
    ++m_qsoEpoch;
    emit qsosReset();
    m_previousRunSentSerial.clear();
    m_previousPounceSentSerial.clear();
    m_refusedQtcCalls.clear();
    if (wae)
        p_openQtcRecords();
    m_stationNamesDirty = true;
    UserDefaults::standard().setBool(QStringLiteral("DoNotSuspectTimeStamp"), false);
    emit contentsReplaced();
    p_publish();
}

bool Log::replaceContents(LogContents contents, QLError* error)
{
    // Taken over, not copied: a large import holds its QSO list once.
    QList<PersistentQso> qsos = std::move(contents.qsos);
    orderReplacedQsos(qsos);
    const bool wae = isWAEDCContest();
    const bool wasStable = m_logIsStable;
    m_logIsStable = false;
    const bool ok = p_commitChange(
        [&](QLError* e) {
            if (!m_store.deleteAllQsos(e) || (wae && !m_store.deleteAllQtcSeries(e)) ||
                !m_store.writeSummary(contents.summary, e) || !m_store.writeCategory(contents.category, e) ||
                !m_store.writeMe(contents.me, e) || !m_store.writeContestEvent(contents.event, e) ||
                !m_store.deleteAllOperators(e))
                return false;
            for (const Operator& op : contents.operators)
                if (!m_store.addOperator(op, e))
                    return false;
            if (wae)
                for (QtcSeriesRecord& series : contents.qtcSeries)
                    if (!m_store.insertQtcSeries(series, e))
                        return false;
            return m_store.insertQsos(qsos, e);
        },
        error);
    if (!ok) {
        m_logIsStable = wasStable;
        return false;
    }
    p_takeReplacedContents(contents, std::move(qsos), wae);
    m_logIsStable = true;
    emit qsosChanged();
    return true;
}

void Log::replaceContentsInBackground(LogContents contents, std::function<void(bool, const QLError&)> done)
{
    if (isWAEDCContest() || !m_store.isOpen()) {
        QLError error;
        const bool ok = replaceContents(std::move(contents), &error);
        if (ok)
            rescoreLog();
        done(ok, error);
        return;
    }
    QList<PersistentQso> qsos = std::move(contents.qsos);
    orderReplacedQsos(qsos);
    // Numbered as SQLite numbers the rows of an emptied table: every row has its id at once, so
    // an edit made while the file is written finds it.
    for (qsizetype i = 0; i < qsos.size(); ++i)
        qsos[i].rowId = i + 1;
    m_logIsStable = false;
    p_takeReplacedContents(contents, std::move(qsos), false);
    // The rescore's flags, notes and event repairs go to the file with the rows.
    m_storeWritesHeld = true;
    rescoreLog();
    m_storeWritesHeld = false;
    emit qsosChanged();

    // The worker reads the list the log holds (shared, not copied) and the records as they are now.
    m_store.changeInBackground(
        [rows = m_qsos, event = m_event, summary = m_summary, category = m_category, me = m_me,
         operators = contents.operators](LogStore& store, QLError* e) {
            if (!store.deleteAllQsos(e) || !store.writeSummary(summary, e) || !store.writeCategory(category, e) ||
                !store.writeMe(me, e) || !store.writeContestEvent(event, e) || !store.deleteAllOperators(e))
                return false;
            for (const Operator& op : operators)
                if (!store.addOperator(op, e))
                    return false;
            return store.insertQsosWithRowIds(rows, e);
        },
        [self = QPointer<Log>(this), done = std::move(done)](bool ok, const QLError& error) {
            if (self && !ok)
                self->p_reloadFromStore();
            done(ok, error);
        });
}

void Log::p_reloadFromStore()
{
    QLError error;
    if (!p_loadRecords(&error)) {
        p_reportFailure(error);
        return;
    }
    m_rules->reset();
    m_previousRunSentSerial.clear();
    m_previousPounceSentSerial.clear();
    emit contentsReplaced();
    updatePreviousSentSerials();
    p_openQtcRecords();
    rescoreLog();
    emit qsosChanged();
}
