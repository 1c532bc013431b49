#pragma once
#include <QMutex>
// One contest in one file: the stored QSOs and records, the worked sets and the
// flags they give, logging, rescoring, deletion and corrections. The entry lines and the
// focus belong to the log's operating position (src/entry), which listens to the log's
// signals. Main thread only; other threads read published copies.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "contest/RulesJudgingPass.h"
#include "contest/RulesLogContext.h"
#include "model/TransientQso.h"
#include "log/KeySet.h"
#include "log/LearntQsos.h"
#include "log/LogRecords.h"
#include "log/LogRegionCounts.h"
#include "log/LogContestRules.h"
#include "log/LogStore.h"
#include "log/LogTrackers.h"
#include "log/PersistentQso.h"
#include "log/QtcEligibility.h"

struct QLError;
class QLLocation;
struct LogContents;
class Score;
class Log;
class QtcSeriesController;

// The multi-operator network as the log uses it.
class LogPeers {
public:
    virtual ~LogPeers() = default;
    virtual bool hasConnectedPeers() const { return false; }
    virtual void broadcastAddQso(const TransientQso&) {}
    virtual void broadcastDeleteQsos(const QList<TransientQso>&) {}
    virtual void broadcastChangeQso(const TransientQso&) {}
};

// What the log needs from the application.
struct LogEnvironment {
    LogRulesFactory rulesFactory; // null: the contest catalogue
    std::function<QString()> stationName;
    std::function<QString()> selectedOperatorCall;
    std::function<bool()> practiceEnabled; // whether the contest simulator runs; no when unset
    std::function<void(qint64)> transmitRadioFocusDidChange; // the transmitting radio's hook
    std::shared_ptr<LogPeers> peers;
    std::shared_ptr<LogWindowHooks> window;
};

// The worked sets; values, so a copy is a consistent view.
struct WorkedSets {
    QSet<QString> workedCalls;
    // The calls worked since workedCalls was last published whole (see Log::p_publish).
    QSet<QString> recentCalls;
    // Whether call was worked: the log's own calls hold every one; a published copy holds those
    // worked since it was last published whole among the recent calls.
    bool hasWorkedCall(const QString& call) const
    {
        return workedCalls.contains(call) || recentCalls.contains(call);
    }
    KeySet uniqueQso;
    KeySet mults[QsoFlag::kMultKindCount];
    QSet<QString> roverCalls;
    QHash<quint64, QSet<QString>> gridSquares; // by band: first four characters of the received grid
};

// What flag computation reads, published whole after every change.
struct FlagContext {
    WorkedSets sets;
    QString categoryMode;
    QString sentInfo;
    QString sentCall, sentGrid, categoryBand;
    QString categoryPower, soapbox;
    QList<LoggedQtcSeries> qtcSeries;
    QStringList logsQsoModeNames;
    QStringList stationNames;
    ContestEvent event;
    // Bands on which every region of the contest's list has been worked: no region multiplier there.
    QSet<uint> bandsWithEveryRegionWorked;
    // A WAE log's answer to which stations can do QTCs; none in every other log.
    std::shared_ptr<const QtcEligibility> qtcEligibility;
};

class Log : public QObject, public RulesLogContext {
    Q_OBJECT
public:
    static constexpr const char* kFileSuffix = "ql-binary";

    explicit Log(LogEnvironment env, QObject* parent = nullptr);
    ~Log() override;

    // A new log for the contest, written to path at once. Null with the error filled on failure.
    static std::unique_ptr<Log> createNew(const QString& path, const QString& contestName, LogEnvironment env,
                                          QLError* error);
    // Opens a log file; nothing is written unless the file is a healthy log.
    static std::unique_ptr<Log> openFile(const QString& path, LogEnvironment env, QLError* error);
    // Returns once the memory of every log closed so far is freed (a closed log frees its QSOs
    // and worked sets on a thread of its own).
    static void waitForReleases();
    void close();
    // The close question ("ConfirmCloseLog"); false keeps the log open.
    bool canClose();

    QString filePath() const { return m_store.path(); }
    LogStore& store() { return m_store; }

    // Records.
    const ContestCategory& category() const { return m_category; }
    const ContestEvent& contestEvent() const { return m_event; }
    const Me& me() const { return m_me; }
    const Summary& summary() const { return m_summary; }
    const QList<MorseMessage>& messages() const { return m_messages; }
    QList<Operator> operators() const { return m_store.loadOperators(); }
    qint64 qtcCount() const { return m_store.qtcCount(); }
    bool setContestEvent(const ContestEvent& e, QLError* error);
    bool setCategorySentExchange(const Exchange& e, QLError* error);
    bool setSummary(const Summary& s, QLError* error);
    bool setCategoryMode(const QString& mode, QLError* error); // LogSentExchange.cpp
    // Replaces QSOs, records and operators in one change, as the log is emptied first (serials,
    // entry lines and QTC series start afresh). On failure nothing changes. No rescore.
    bool replaceContents(LogContents contents, QLError* error);
    // The same for a large import, rescore included: the log takes the QSOs and records and is
    // rescored at once, and the file is written on a worker thread (LogStore::changeInBackground)
    // while the program goes on; done runs on the main thread when the file holds them. Should
    // that write fail, the log is read back from its file, which holds what it held. A WAE log
    // (whose QTC series go too) is replaced in this turn.
    void replaceContentsInBackground(LogContents contents, std::function<void(bool ok, const QLError& error)> done);
    // The QSOs of a replace put in time order, those without an identifier given new ones; a
    // replace does it (again) itself, any thread may do it before.
    static void orderReplacedQsos(QList<PersistentQso>& qsos);
    // Edits of the log settings sheet (LogSettingsEdits.cpp).
    bool setCategory(const ContestCategory& c, QLError* error);
    bool setOperators(const QList<Operator>& operators, QLError* error);

    ContestRulesBase* contestRules() const { return m_rules.get(); }
    std::shared_ptr<const ContestRulesBase> sharedRules() const { return m_rules; }
    void replaceContestRules(const QString& contestName);
    bool isWAEDCContest() const { return m_rules && m_rules->isWAEDC(); }
    bool isTestLog() const;
    // Whether the contest's region multipliers are sections (ARRL 160, the field days, Sweepstakes).
    bool hasSectionMultipliers() const { return m_rules && m_rules->hasSectionMultipliers(); }
    QStringList logsQsoModeNames() const override;

    // Stored QSOs in time order (the log's own list; a copy is cheap and consistent).
    const QList<PersistentQso>& persistentQsos() const { return m_qsos; }
    // Changes whenever the QSO list changes other than by QSOs added at its end: the rows a
    // reader saw stay as they were while it holds.
    quint64 qsoEpoch() const { return m_qsoEpoch; }
    int qsoCount() const { return int(m_qsos.size()); }
    const PersistentQso* mostRecentQso() const { return m_qsos.isEmpty() ? nullptr : &m_qsos.last(); }
    QList<PersistentQso> qsosForMyStation() const;
    // The QSOs that count for the score: inside the contest period and outside its mandatory
    // off periods, each once ("DoNotSuspectTimeStamp" and general logging count them all).
    QList<PersistentQso> qsosWithinOnPeriod() const;
    // This station's latest QSO on a side (0 run, 1 pounce; in two-transmitter operation the radio).
    const PersistentQso* previousQso(qint64 side) const;
    quint64 hashOfQSOs() const;

    // Flags and worked sets.
    // `dupeKey`, when given, receives the QSO's dupe key as the judgement computed it (left empty
    // when the judgement took several keys), so that the worked sets need not compute it again.
    // `answers`, when given, receives what the rules answered of the QSO's multipliers.
    void updateQsoFlags(TransientQso& q, std::optional<QString>* dupeKey = nullptr,
                        RulesJudgingPass::MultiplierAnswers* answers = nullptr) const;
    static void updateQsoFlags(TransientQso& q, const ContestRulesBase& rules, const FlagContext& context,
                               std::optional<QString>* dupeKey = nullptr,
                               RulesJudgingPass::MultiplierAnswers* answers = nullptr);
    static bool isDuplicate(const TransientQso& q, const ContestRulesBase& rules, const FlagContext& context,
                            std::optional<QString>* dupeKey = nullptr);
    const WorkedSets& workedSets() const { return m_context.sets; }
    std::shared_ptr<const FlagContext> publishedContext() const { return std::atomic_load(&m_published); }
    QSet<QString>& refusedQtcCallSet() { return m_refusedQtcCalls; }

    // QTC records (LogQtc.cpp). The stored series with their QTCs in send order, as last read.
    const QList<QtcSeriesRecord>& storedQtcSeries() const { return m_qtcSeries; }
    // Changes whenever the stored series change.
    quint64 qtcSeriesGeneration() const { return m_qtcSeriesGeneration; }
    // Reads the series afresh; when the store cannot list them, shows the log's alert and
    // holds none.
    const QList<QtcSeriesRecord>& fetchQtcSeries();
    // Stores a series with its QTCs and the did-QTC flags of the QSOs they report, in one
    // change. False with the error filled when nothing was stored.
    bool storeQtcSeries(QtcSeriesRecord& series, QLError* error);
    // Deletes a stored series and its QTCs; their QSOs lose the did-QTC flag.
    bool deleteQtcSeries(qint64 rowId, QLError* error);
    // The did-QTC flag of a QSO, in memory (stored with the change that ends its series).
    bool setQsoDidQtc(const QUuid& identifier, bool did);
    void setQsoDidQtcAt(int index, bool did); // by position in persistentQsos()
    // A WAE log's QTC controller (made when the log opens); null otherwise.
    QtcSeriesController* qtcSeriesController() const { return m_qtcController.get(); }
    void setQtcEligibility(std::shared_ptr<const QtcEligibility> eligibility);
    // The spotted calls from any thread: additions and copies are serialised by one lock.
    void addCallToSpottedSet(const QString& call);
    QSet<QString> spottedCallsSnapshot() const;

    // Logging. A QSO of an entry line is logged by the operating position, which hands the
    // line's QSO to logQso and wipes the line after.
    // Stores the QSO of a line (the pounce side's when pounce): the log's sent exchange with the
    // line's report and typed serial (else the next serial), flags, operator, station, now; a
    // county line as one QSO per county. Announced and published; the score follows in
    // completeLogging. False with the error filled when nothing was stored (all rolled back).
    // Returns once the QSOs are on the disk and told to the peers.
    bool logQso(const TransientQso& entry, bool pounce, QLError* error);
    // The same, returning while the disk still writes the commit: the caller's own work runs
    // meanwhile, and finishLogging (which completeLogging ends with) ends the flush and only
    // then tells the peers. Nothing may tell the operator before that.
    bool logQsoWhileFlushing(const TransientQso& entry, bool pounce, QLError* error);
    // Ends the flush of the QSOs logged last, reports a failure of the disk, then tells
    // the peers; at once when nothing waits. False when the disk refused the QSOs.
    bool finishLogging();
    // After a line was wiped: the log window, the table, the score and the rates; returns
    // once the QSOs are on the disk.
    void completeLogging();
    void setCommitingQso(bool commiting) { m_commitingQso = commiting; }
    static QStringList expand7qpStraddlers(const QString& info);
    static QString setGeneratedNote(const QString& notes, const QString& text);

    // Rescoring, deletion, corrections.
    void rescoreLog();
    bool deleteSelectedQsos(const QList<qint64>& rowIds);
    bool deleteQso(qint64 rowId); // gives the serial back when it was the last issued; rescores
    void truncateLog();
    bool doTruncateLog();
    // Whether correctLastQso has a QSO of this station (any in partner mode) to correct.
    bool hasQsoToCorrect() const;
    // Corrects this station's last QSO (on the side of the keyboard focus in two-transmitter
    // operation) with the entry's values; wipeEntry runs once the change is stored.
    bool correctLastQsoWithEntry(const TransientQso& entry, qint64 keyboardFocus,
                                 const std::function<void()>& wipeEntry);
    // The rover box of a table row: every QSO with that row's call is marked or unmarked, sent
    // to the peers, and the call joins or leaves the rover calls. No rescore.
    bool changeIsRover(qint64 rowId, bool isRover);
    // The operator choice of a table row: that QSO's operator, stored and sent to the peers.
    bool changeOperator(qint64 rowId, const QString& call);
    // An edit of one stored QSO (the log table): stored, sent to the peers when asked, and the
    // whole log rescored whatever its size. False with the error filled when it was not stored.
    bool changeQso(const PersistentQso& edited, bool broadcast, QLError* error);
    QString previousRunSentSerial() const { return m_previousRunSentSerial; }
    QString previousPounceSentSerial() const { return m_previousPounceSentSerial; }
    void updatePreviousSentSerials();

    // The network's changes (LogNetwork.cpp). Every look-up is by the QSO's identifier, which
    // is the same on every station.
    // A peer's QSO, stored with the peer's identifier and flag word (refused when an exchange
    // text holds "^"); one whose identifier the log holds already updates that QSO instead.
    // The worked sets, check sheets, time and score take it; a rover QSO marks the stored QSOs
    // of its call; an unknown operator joins the log's operators. The save follows at once,
    // 5 s later while the keyer's type-ahead runs, or is left pending while saves are deferred.
    bool addPeerQso(const TransientQso& q, QLError* error, bool typeAheadActive = false);
    // A peer's changed QSO overwrites the one stored QSO with its identifier; the log is
    // rescored. False (and "changePeerQso Failed to find QSO to change" in the system log)
    // when the log holds it not exactly once.
    bool changePeerQso(const TransientQso& q);
    // Deletes every stored QSO with each identifier (unknown ones are passed over), then
    // saves and rescores. The number deleted.
    int deleteQsos(const QList<TransientQso>& qsos);
    // A merged log from a peer, applied by identifier: held QSOs take the merged values,
    // missing ones are added, QSOs only this log holds are kept. Saved and rescored.
    struct ReplaceCounts {
        int replaced = 0;
        int added = 0;
        int kept = 0;
    };
    std::optional<ReplaceCounts> replaceAllQsos(const QList<TransientQso>& qsos, QLError* error);
    // A consistent copy of the log file beside it, named with the time; its path, or empty
    // with the error filled.
    QString backUpFile(QLError* error);
    // Adds the QSOs whose identifier the log does not hold (one without an identifier gets a
    // fresh one), in one change; a QSO already held stays as it is. Saves and rescores once when
    // anything was added. The number added (0 when the change could not be stored: alert shown).
    int mergeQsos(const QList<TransientQso>& qsos); // LogMerge.cpp

    const LogEnvironment& environment() const { return m_env; }

    // State.
    bool logIsStable() const { return m_logIsStable; }
    // Every change is written when it is made; these keep the document machinery's view of it.
    bool logIsSaving() const { return m_logIsSaving; }
    bool deferDocumentSaves() const { return m_deferDocumentSaves; }
    void setDeferDocumentSaves(bool defer) { m_deferDocumentSaves = defer; }
    bool documentSavePending() const { return m_documentSavePending; }
    void setDocumentSavePending(bool pending) { m_documentSavePending = pending; }
    // A save of the document (held back while saves are deferred): the store is checked
    // to be open and "documentSaved" is emitted.
    void saveDocument();
    bool isMerging() const { return m_merging; }
    void setMerging(bool m) { m_merging = m; }
    bool commitingQso() const { return m_commitingQso; }
    Score* score() const { return m_score.get(); }
    // The log's one audio recorder (none without microphone access): told of every stored QSO
    // and every correction, and closed with the log.
    void setRecorder(std::shared_ptr<LogRecorder> recorder) { m_recorder = std::move(recorder); }
    LogRecorder* recorder() const { return m_recorder.get(); }
    TimeTracker& timeTracker() { return m_timeTracker; }
    RateTracker& rateTracker() { return m_rateTracker; }
    LogWindowHooks& window() const { return *m_env.window; }

    static QList<MorseMessage> defaultMessages();

    // Cabrillo from the contest's rules: the "QSO:" lines of the stored QSOs in time order, and the
    // CALLSIGN and CATEGORY lines of the category record.
    QString cabrilloQsoLines() const;
    QString cabrilloCategoryLines() const;

    // Sent exchange, message template and prompt (LogSentExchange.cpp).
    void p_configureSentExchange();
    void updateMorseMessageExchangeTemplate();
    void updateSentGrid(const QLLocation& location);
    QString sentCall() const { return m_category.sentExchange.call(); }
    QString partnerPrompt() const;
    void setPartnerPrompt(const QString& call);
    // Messages of the log (LogMessages.cpp). Lookups take the CW number; data records are the
    // number plus 100, voice records plus 200. A part index gives a detached copy holding that
    // word of the content. A missing record writes a diagnostic and gives nothing.
    std::optional<MorseMessage> morseMessage(qint64 n, std::optional<int> partIndex = {}) const;
    std::optional<MorseMessage> dataMessage(qint64 n, std::optional<int> partIndex = {}) const;
    std::optional<MorseMessage> voiceSynthMessage(qint64 n, std::optional<int> partIndex = {}) const;
    // The stored record numbered exactly `number`, or null (no diagnostic).
    const MorseMessage* messageRecord(qint64 number) const;
    QString messageLabel(qint64 number) const;
    QString messageContent(qint64 number) const;
    // Edits a record; stored at once. A missing record is left alone (false).
    bool setMessageLabel(qint64 number, const QString& label);
    bool setMessageContent(qint64 number, const QString& content);
    void updateMessagesMenuTitles();
    void bumpCQCount();
    void resetCQCounter();

    // What the rules read of their log; safe on any thread.
    QString categorySentCall() const override;
    QString categorySentInfo() const override;
    QString categorySentGrid() const override;
    QString categoryBand() const override;
    QStringList stationNames() const override;
    bool isWorkedCall(const QString& call) const override;
    bool isRoverCall(const QString& call) const override;
    QString categoryPower() const override;
    QString soapbox() const override;
    QDateTime contestStartDate() const override;
    QHash<quint64, QSet<QString>> workedGridSquares() const override;
    QList<LoggedQtcSeries> qtcSeries() const override;
    quint64 lastQsoFrequencyWith(const QString& call, const QDateTime& atOrBefore) const override;

signals:
    void messageChanged(qint64 number); // a label or content of a message record
    void messagesMenuTitlesChanged();
    // The QSO list, change by change: each is sent once the list holds the change, and a
    // position is an index of persistentQsos() at that moment.
    void qsoInserted(int index);           // a new QSO, now at index
    void qsoChanged(int index);            // the QSO at index was edited, corrected or rescored
    void qsosRemoved(int first, int last); // the QSOs that were at first..last are gone
    void qsosReset();                      // a new list: opening, emptying or replacing the log
    // After a logging, an edit, a deletion, a peer's QSO or a replacement, once it is all done.
    void qsosChanged();
    void documentSaved();
    // What the log tells its operating position.
    void rulesChanged();         // new contest rules (the QSOs are rescored after)
    void sentExchangeChanged();  // the category's sent exchange was stored anew
    void contentsReplaced();     // the log holds new records and QSOs (a replace, a reread of its file)
    void truncated();            // every QSO deleted, the serials start afresh
    // A QSO that counts, judged as a peer sent it or by a rescore whose rules read the exchange
    // history while judging: the history may learn it.
    void exchangeLearnt(const TransientQso& q);
    // The QSOs a rescore judged to count, in order, that were not told one by one above: the
    // history may learn them.
    void exchangesLearnt(const LearntQsos& counted);
    // A new sent grid gave the messages' sent-info template this text (the editor shows it).
    void sentInfoTemplateChanged(const QString& sentInfoTemplate);

private:
    bool p_open(const QString& path, QLError* error);
    bool p_repairMessages(QLError* error);
    bool p_updateMessage(qint64 number, const std::function<void(MorseMessage&)>& edit);
    void p_indexMessages();
    std::optional<MorseMessage> p_lookup(const char* name, qint64 number, std::optional<int> part) const;
    bool p_loadRecords(QLError* error);
    void p_configureContestRules(const QString& name, bool fallBack);
    void p_afterOpen();
    void p_openQtcRecords();
    // The replace's steps (LogReplace.cpp): the records taken in memory; the log read again
    // from its file.
    void p_takeReplacedContents(const LogContents& contents, QList<PersistentQso> qsos, bool wae);
    void p_reloadFromStore();
    void p_fillQtcSnapshot();
    void p_publish();
    QStringList p_logsQsoModeNames() const;

public:
    // Publishes the worked sets and the record values flag computation reads (done after every change).
    void publishFlagContext() { p_publish(); }

private:
    // Marks a rover. With marked (a QSO being logged) the stored QSOs of its call are marked
    // too and those newly marked added to it; without (a rescore) only q is judged, so that an
    // edit of one QSO marks no other.
    void p_identifyRover(TransientQso& q, QList<int>* marked = nullptr);
    // Flags and stores one record of a QSO being logged (moved into rows once stored), and hands
    // back its dupe key for p_countStored.
    bool p_storeOne(PersistentQso&& record, QList<PersistentQso>& rows, QStringList& peerNotes, QLError* error,
                    std::optional<std::optional<QString>>& uncountedDupeKey);
    // What a stored record adds to the worked sets, the rules' other multipliers and the stations.
    void p_countStored(const PersistentQso& record, const std::optional<QString>& dupeKey);
    void p_suspectTests(TransientQso& q) const;
    void p_updateHashes(const TransientQso& q, const std::optional<QString>& dupeKey = std::nullopt);
    void p_clearSets();
    QString p_generatedNoteText(const TransientQso& q) const;
    int p_insertSorted(const PersistentQso& q); // after the QSOs of the same time; announced
    int p_indexOfRow(qint64 rowId) const;
    void p_replaceQso(int index, const PersistentQso& q); // announced
    void p_removeQsos(QList<int> indexes);                // announced, one run of positions at a time
    void p_completeLogging();

public:
    // A failed change: a status line and the error alert.
    void reportFailure(const QLError& error) { p_reportFailure(error); }

private:
    void p_reportFailure(const QLError& error);
    bool p_commitChange(const std::function<bool(QLError*)>& change, QLError* error);
    bool p_wipeStoredQso(qint64 rowId, QLError* error);

    LogEnvironment m_env;
    LogStore m_store;
    ContestCategory m_category;
    ContestEvent m_event;
    Me m_me;
    Summary m_summary;
    QList<MorseMessage> m_messages;
    QHash<qint64, int> m_messageIndex; // number -> position in m_messages
    std::shared_ptr<ContestRulesBase> m_rules;
    QList<PersistentQso> m_qsos;
    FlagContext m_context;
    std::shared_ptr<const FlagContext> m_published;
    // The worked calls as last published whole, and whether the sets were rebuilt since.
    QSet<QString> m_publishedCalls;
    bool m_callsRebuilt = false;
    QSet<QString> m_refusedQtcCalls, m_spottedCalls;
    QList<QtcSeriesRecord> m_qtcSeries;
    quint64 m_qtcSeriesGeneration = 0;
    std::shared_ptr<QtcSeriesController> m_qtcController;
    mutable QMutex m_spottedMutex;
    std::unique_ptr<Score> m_score;
    quint64 m_qsoEpoch = 0;
    std::shared_ptr<LogRecorder> m_recorder;
    RegionWorkedCounts m_regionCounts;
    TimeTracker m_timeTracker;
    RateTracker m_rateTracker;
    QString m_previousRunSentSerial, m_previousPounceSentSerial;
    bool m_logIsStable = false;
    bool m_storeWritesHeld = false; // a rescore before a replace written in the background
    bool m_merging = false;
    // hashOfQSOs of the list as it was at an epoch and count: QSOs added at the end since are
    // folded in; any other change of the list moves the epoch and starts it afresh.
    struct HashCache {
        bool valid = false;
        quint64 epoch = 0;
        qsizetype count = 0;
        quint64 value = 0;
    };
    mutable HashCache m_hashCache;
    bool m_commitingQso = false;
    // A logged QSO whose commit the disk still flushes, and its records for the peers.
    bool m_flushing = false;
    QList<TransientQso> m_flushedForPeers;
    bool m_stationNamesDirty = true;
    bool m_logIsSaving = false;
    bool m_deferDocumentSaves = false;
    bool m_documentSavePending = false;
    QString m_partnerPrompt;
    mutable QMutex m_partnerPromptMutex;
};
