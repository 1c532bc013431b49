// What the multi-operator network changes in the log: the peers' QSOs, their changes and
// deletions, and a merged log. A QSO is the same QSO on every station because it keeps the
// identifier the logging station gave it; every look-up here is by that identifier.
#include <algorithm>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUuid>

#include "log/CurrentLogActions.h"
#include "log/Log.h"
#include "log/Score.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace {
QList<int> indexesOf(const QList<PersistentQso>& qsos, const QUuid& identifier)
{
    QList<int> found;
    if (identifier.isNull())
        return found;
    for (int i = 0; i < qsos.size(); ++i)
        if (qsos.at(i).identifier == identifier)
            found.append(i);
    return found;
}

// The received call of a rover QSO matches stored calls as the log's search does: the whole
// call, letters in any case (so K1ABC marks K1ABC, not K1ABCD).
bool sameCall(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

bool Log::addPeerQso(const TransientQso& q, QLError* error, bool typeAheadActive)
{
    // A QSO sent twice (or again after a reconnect) is one QSO: it updates the held one.
    if (!q.identifier.isNull() && !indexesOf(m_qsos, q.identifier).isEmpty()) {
        if (changePeerQso(q))
            return true;
        return failWith(error, QStringLiteral("QSO not added:"),
                        QStringLiteral("The log holds more than one QSO with its identifier."));
    }
    PersistentQso p;
    p.copyFromQso(q);
    if (p.identifier.isNull())
        p.identifier = QUuid::createUuid();

    // The stored QSOs of a rover's call take the rover mark with it, in the same change.
    QList<int> roverMarks;
    const QString call = p.receivedExchange.call();
    if (p.isRover() && !call.isEmpty())
        for (int i = 0; i < m_qsos.size(); ++i)
            if (!m_qsos.at(i).isRover() && sameCall(m_qsos.at(i).receivedExchange.call(), call))
                roverMarks.append(i);
    QList<PersistentQso> marked;
    for (int i : std::as_const(roverMarks)) {
        PersistentQso r = m_qsos.at(i);
        r.setIsRover(true);
        marked.append(r);
    }
    // An operator this log does not know joins its operators.
    bool newOperator = false;
    if (!p.operatorCall.isEmpty()) {
        newOperator = true;
        for (const Operator& o : m_store.loadOperators())
            if (o.call == p.operatorCall) {
                newOperator = false;
                break;
            }
    }
    // A QSO at the log's end (as peers' QSOs come in real time) is judged as one logged here:
    // its flags and note before it is stored, then the worked sets, check sheets, time and score
    // take it. One earlier than the log's last QSO may change the judgement of those after it:
    // the whole log is judged again.
    const bool atEnd = m_qsos.isEmpty() || !(p.timeStamp < m_qsos.constLast().timeStamp);
    const bool judgeHere = atEnd && m_rules;
    const quint32 peerRoverMark = p.flags & QsoFlag::Rover;
    std::optional<QString> dupeKey;
    if (judgeHere) {
        p_identifyRover(p);
        updateQsoFlags(p, &dupeKey);
        p_suspectTests(p);
        if (p.isSuspectQso())
            p.clearFlag(QsoFlag::Duplicate | QsoFlag::AnyMultiplier);
        p.notes = setGeneratedNote(p.notes, p_generatedNoteText(p));
    }
    const PersistentQso judged = p; // as the worked sets take it, before the peer's rover mark
    p.flags |= peerRoverMark;
    if (!p_commitChange(
            [&](QLError* e) {
                if (!m_store.insertQso(p, e))
                    return false;
                for (const PersistentQso& r : std::as_const(marked))
                    if (!m_store.updateQso(r, e))
                        return false;
                return !newOperator || m_store.addOperator(Operator{p.operatorCall}, e);
            },
            error))
        return false;

    for (const PersistentQso& r : std::as_const(marked)) {
        const int index = p_indexOfRow(r.rowId);
        if (index >= 0)
            p_replaceQso(index, r);
    }
    if (judgeHere) {
        if (!judged.isSuspectQso()) {
            m_rules->updateOtherMultipliers(judged);
            emit exchangeLearnt(judged);
            p_updateHashes(judged, dupeKey);
            m_env.window->updateChecksheets(judged, false);
        }
        if (!m_context.stationNames.contains(p.stationName))
            m_stationNamesDirty = true;
        p_insertSorted(p);
        m_timeTracker.didCommitQso(p.timeStamp);
        m_env.window->updatePassInformation(p);
        if (p.isRover() && !call.isEmpty())
            m_context.sets.roverCalls.insert(call);
        if (isWAEDCContest())
            p_fillQtcSnapshot();
        p_publish();
        p_completeLogging();
    } else {
        p_insertSorted(p);
        m_timeTracker.didCommitQso(p.timeStamp);
        rescoreLog();
        if (p.isRover() && !call.isEmpty()) {
            m_context.sets.roverCalls.insert(call);
            p_publish();
        }
    }
    if (newOperator)
        CurrentLogActions::configureOperatorsMenu(this);

    // Saving, as for every change of the document.
    if (m_deferDocumentSaves) {
        m_documentSavePending = true;
    } else if (typeAheadActive) {
        // The keyer is sending what the operator typed ahead: the save waits.
        Clock::shared().singleShot(5.0, this, [this] { saveDocument(); });
    } else {
        saveDocument();
    }
    emit qsosChanged();
    return true;
}

bool Log::changePeerQso(const TransientQso& q)
{
    const QList<int> found = indexesOf(m_qsos, q.identifier);
    if (found.size() != 1) {
        qWarning("%s Failed to find QSO to change", "changePeerQso");
        return false;
    }
    const int i = found.first();
    PersistentQso row = m_qsos.at(i);
    row.copyFromQso(q);
    row.unreadFlags = QVariant();
    QLError error;
    if (!p_commitChange([&](QLError* e) { return m_store.updateQso(row, e); }, &error)) {
        p_reportFailure(error);
        return false;
    }
    p_replaceQso(i, row);
    saveDocument();
    // Whatever the log's size: a change left unscored would leave flags and score wrong.
    rescoreLog();
    emit qsosChanged();
    return true;
}

int Log::deleteQsos(const QList<TransientQso>& qsos)
{
    QSet<QUuid> wanted;
    for (const TransientQso& q : qsos)
        if (!q.identifier.isNull())
            wanted.insert(q.identifier);
    QList<int> indexes;
    for (int i = 0; i < m_qsos.size(); ++i)
        if (wanted.contains(m_qsos.at(i).identifier))
            indexes.append(i);
    if (indexes.isEmpty())
        return 0;
    // The next serial steps back when a deleted QSO carried the last one sent, as a deletion
    // here does.
    Summary s = m_summary;
    for (int i : std::as_const(indexes)) {
        bool isNumber = false;
        const qint64 serial = m_qsos.at(i).sentExchange.serial().toLongLong(&isNumber);
        if (isNumber && serial + 1 == s.nextSerialNumber)
            s.nextSerialNumber = serial;
    }
    QLError error;
    if (!p_commitChange(
            [&](QLError* e) {
                for (int i : std::as_const(indexes))
                    if (!m_store.deleteQso(m_qsos.at(i).rowId, e))
                        return false;
                return m_store.writeSummary(s, e);
            },
            &error)) {
        p_reportFailure(error);
        return 0;
    }
    m_summary = s;
    p_removeQsos(indexes);
    updatePreviousSentSerials();
    saveDocument();
    rescoreLog();
    emit qsosChanged();
    return int(indexes.size());
}

std::optional<Log::ReplaceCounts> Log::replaceAllQsos(const QList<TransientQso>& qsos, QLError* error)
{
    QHash<QUuid, int> held;
    held.reserve(m_qsos.size());
    for (int i = 0; i < m_qsos.size(); ++i)
        held.insert(m_qsos.at(i).identifier, i);
    ReplaceCounts counts;
    QList<std::pair<int, PersistentQso>> updates;
    QList<PersistentQso> added;
    QSet<QUuid> seen;
    for (const TransientQso& q : qsos) {
        if (q.identifier.isNull() || seen.contains(q.identifier))
            continue; // a list holding an identifier twice applies it once
        seen.insert(q.identifier);
        const auto it = held.constFind(q.identifier);
        if (it == held.constEnd()) {
            PersistentQso p;
            p.copyFromQso(q);
            added.append(p);
            continue;
        }
        PersistentQso row = m_qsos.at(*it);
        row.copyFromQso(q);
        row.unreadFlags = QVariant();
        updates.append({*it, row});
    }
    counts.replaced = int(updates.size());
    counts.added = int(added.size());
    counts.kept = int(m_qsos.size()) - counts.replaced;
    if (!p_commitChange(
            [&](QLError* e) {
                for (const auto& [index, row] : std::as_const(updates))
                    if (!m_store.updateQso(row, e))
                        return false;
                for (PersistentQso& p : added)
                    if (!m_store.insertQso(p, e))
                        return false;
                return true;
            },
            error))
        return std::nullopt;
    for (const auto& [index, row] : std::as_const(updates))
        m_qsos[index] = row;
    m_qsos.append(added);
    std::stable_sort(m_qsos.begin(), m_qsos.end(),
                     [](const PersistentQso& a, const PersistentQso& b) { return a.timeStamp < b.timeStamp; });
    ++m_qsoEpoch;
    emit qsosReset();
    saveDocument();
    rescoreLog();
    emit qsosChanged();
    return counts;
}

QString Log::backUpFile(QLError* error)
{
    const QFileInfo file(m_store.path());
    const QString stamp = Clock::shared().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = file.absolutePath() + u'/' + file.completeBaseName() + QStringLiteral(" backup ") + stamp +
                   u'.' + file.suffix();
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = file.absolutePath() + u'/' + file.completeBaseName() + QStringLiteral(" backup ") + stamp +
               QStringLiteral(" %1.").arg(n) + file.suffix();
    if (!m_store.backupTo(path, error))
        return {};
    return path;
}
