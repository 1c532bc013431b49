#include "log/Log.h"
#include "log/LogPracticeJudge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <QDir>
#include <QFileInfo>

#include "contest/RulesJudgingPass.h"
#include "contest/RulesServices.h"
#include "log/Score.h"
#include "log/LogContestPeriod.h"
#include "model/QLConstants.h"
#include "model/QsoWalk.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

namespace {

const QString kGeneralLogging = QStringLiteral("General Logging");
const QStringList kFirstCountyCodes = {"ORAVT", "ORLVT", "WALME", "WASME", "WASRI", "WASVT"};

UserDefaults& defaults()
{
    return UserDefaults::standard();
}

// The category mode of a contest's QSO modes: the one mode's, or "Mixed".
// A log's category mode for its rules: the rules' one QSO mode; with several, the catalogue's
// mode for the entry when it is one of them (a CW entry of rules that take CW and SSB); else
// "Mixed".
QString categoryModeFor(const ContestRulesBase& rules)
{
    const QStringList qsoModes = rules.contestQsoModeNames();
    if (qsoModes.size() == 1)
        return QLConstants::cabrilloModeNameFromQsoModeName(qsoModes.first());
    const ContestEventTemplatePtr entry = rules.contestEventTemplate();
    const QString catalogue = entry ? entry->categoryMode() : QString();
    if (!catalogue.isEmpty() &&
        qsoModes.contains(QLConstants::qsoModeNameFromCabrilloCategoryModeName(catalogue)))
        return catalogue;
    return QStringLiteral("Mixed");
}

std::shared_ptr<ContestRulesBase> makeRules(const LogEnvironment& env, RulesLogContext* log, const QString& name)
{
    std::shared_ptr<ContestRulesBase> rules =
        env.rulesFactory ? env.rulesFactory(log, name) : LogContestRules::fromCatalogue(log, name);
    if (!rules && name == kGeneralLogging)
        rules = LogContestRules::generalLogging(log);
    return rules;
}

// Where a closed log's lists are freed.
SerialQueue& releaseQueue()
{
    static SerialQueue* queue = new SerialQueue(QStringLiteral("Log Release Queue"));
    return *queue;
}

} // namespace

Log::Log(LogEnvironment env, QObject* parent) : QObject(parent), m_env(std::move(env))
{
    if (!m_env.window)
        m_env.window = std::make_shared<LogWindowHooks>();
    if (!m_env.peers)
        m_env.peers = std::make_shared<LogPeers>();
    m_score = std::make_unique<Score>();
    m_published = std::make_shared<const FlagContext>();
    m_rateTracker.setLog(this);
}

Log::~Log()
{
    close();
    // The QSOs and worked sets of a large log are freed off the main thread: closing it
    // returns at once.
    std::shared_ptr<const FlagContext> published = std::atomic_exchange(&m_published, std::make_shared<const FlagContext>());
    releaseQueue().async([qsos = std::move(m_qsos), sets = std::move(m_context.sets),
                          calls = std::move(m_publishedCalls), published = std::move(published)] {});
}

void Log::waitForReleases()
{
    releaseQueue().waitForIdle();
}

QList<MorseMessage> Log::defaultMessages()
{
    static const QHash<int, QString> dataMessages = {{94, "{1"},
                                                     {95, "{5 {2"},
                                                     {96, "{3"},
                                                     {97, "{4"},
                                                     {98, "R {2"},
                                                     {99, ""},
                                                     {101, "}CQ TEST ~ ~ CQ "},
                                                     {102, "599 # # "},
                                                     {103, "73 ~ CQ }"},
                                                     {104, "~ ~ "},
                                                     {105, "}* "},
                                                     {106, "CALL CALL "},
                                                     {107, "NR NR NR "},
                                                     {108, "AGN AGN "},
                                                     {109, "TU "},
                                                     {110, "QRL "},
                                                     {111, "R NW * & "},
                                                     {112, "USR 1 "},
                                                     {113, "USR 2 "},
                                                     {114, "USR 3 "},
                                                     {115, "USR 4 "},
                                                     {116, "USR 5 "}};
    QList<MorseMessage> out;
    auto label = [](int n) { return defaults().string(QStringLiteral("Message%1Label").arg(n)); };
    for (int n = -6; n <= 16; ++n) {
        if (n == 0)
            out.append({0, QStringLiteral("CQ Counter"), QStringLiteral("0")});
        else
            out.append({n, label(n), defaults().string(QStringLiteral("Message%1").arg(n))});
    }
    for (int n = 94; n <= 116; ++n)
        if (n != 100)
            out.append({n, label(n - 100), dataMessages.value(n)});
    for (int n = 194; n <= 216; ++n)
        if (n != 200)
            out.append({n, label(n - 200), defaults().string(QStringLiteral("Message%1").arg(n))});
    return out;
}

std::unique_ptr<Log> Log::createNew(const QString& path, const QString& contestName, LogEnvironment env,
                                    QLError* error)
{
    auto log = std::make_unique<Log>(std::move(env));
    log->m_logIsStable = false;
    log->p_configureContestRules(contestName, true);
    const ContestRulesBase& rules = *log->m_rules;

    Summary summary;
    summary.contestName = contestName;
    summary.nextSerialNumber = 1;
    summary.soapbox = defaults().string(QStringLiteral("InitialSoapbox"));
    summary.certificate = defaults().boolean(QStringLiteral("Certificate"));

    ContestEvent event = LogContestRules::contestEventFor(rules, Clock::shared().now());

    ContestCategory c;
    c.assisted = defaults().string(QStringLiteral("CategoryAssisted"));
    c.band = LogContestRules::bands(rules).size() == 1 ? event.categoryBand : QStringLiteral("All");
    c.mode = categoryModeFor(rules);
    c.hostCall = defaults().string(QStringLiteral("MyCall"));
    c.operatorType = defaults().string(QStringLiteral("CategoryOperator"));
    c.overlay = defaults().string(QStringLiteral("CategoryOverlay"));
    c.power = defaults().string(QStringLiteral("CategoryPower"));
    c.station = defaults().string(QStringLiteral("CategoryStation"));
    c.time = defaults().string(QStringLiteral("CategoryTime"));
    c.transmitter = defaults().string(QStringLiteral("CategoryTransmitter"));

    Me me;
    me.address = defaults().string(QStringLiteral("MyAddress"));
    me.call = defaults().string(QStringLiteral("MyCall"));
    me.city = defaults().string(QStringLiteral("MyCity"));
    me.clubName = defaults().string(QStringLiteral("MyClubName"));
    me.country = defaults().string(QStringLiteral("MyCountry"));
    me.email = defaults().string(QStringLiteral("MyEmail"));
    me.location = defaults().string(QStringLiteral("MyAdministrativeRegionCode"));
    me.name = defaults().string(QStringLiteral("MyName"));
    me.postalCode = defaults().string(QStringLiteral("MyPostalCode"));
    me.state = defaults().string(QStringLiteral("MyState"));

    const QList<Operator> operators = {{defaults().string(QStringLiteral("MyCall"))}};
    if (!log->m_store.create(path, c, event, me, summary, defaultMessages(), operators, error))
        return nullptr;
    if (!log->p_loadRecords(error))
        return nullptr;
    log->p_configureSentExchange();
    log->p_afterOpen();
    return log;
}

std::unique_ptr<Log> Log::openFile(const QString& path, LogEnvironment env, QLError* error)
{
    if (!LogStore::checkFile(path, error))
        return nullptr;
    auto log = std::make_unique<Log>(std::move(env));
    if (!log->p_open(path, error))
        return nullptr;
    return log;
}

bool Log::p_open(const QString& path, QLError* error)
{
    m_logIsStable = false;
    if (!m_store.open(path, error))
        return false;
    if (!p_loadRecords(error)) {
        m_store.close();
        return false;
    }
    // The rules read the stored category and event as they are made.
    p_publish();
    if (!(m_rules = makeRules(m_env, this, m_summary.contestName))) {
        p_configureContestRules(kGeneralLogging, true);
        Alert alert;
        alert.messageText = QStringLiteral("Error opening log named %1").arg(QFileInfo(path).fileName());
        alert.informativeText =
            QStringLiteral(
                "The contest name %1 is unknown, probably because the wording or capitalization of the "
                "name has changed. All QSO information has been loaded, and the contest rules have been "
                "set to General Logging. You can use File ► Change Log's Contest Rules to update the "
                "contest name in the log.")
                .arg(m_summary.contestName);
        AlertPresenter::shared().runModal(alert);
    } else {
        NotificationCenter::defaultCenter().post(QStringLiteral("ContestRulesDidChange"), this);
    }
    p_afterOpen();
    return true;
}

bool Log::p_loadRecords(QLError* error)
{
    const QString name = QFileInfo(m_store.path()).fileName();
    if (!m_store.loadCategory(m_category) || !m_store.loadContestEvent(m_event) || !m_store.loadMe(m_me) ||
        !m_store.loadSummary(m_summary))
        return failWith(
            error, QStringLiteral("Unable to open the log"),
            QStringLiteral("The log %1 is corrupted. Quit and restart with another log.").arg(name));
    // Every QSO row is read before anything is written: a log whose rows cannot all be read is
    // refused as it is, with no repair made to it.
    QList<PersistentQso> loaded;
    if (!m_store.loadQsos(loaded, error))
        return false;
    // Repairs, each in a change of its own.
    if (!p_repairMessages(error)) // LogMessages.cpp
        return false;
    if (m_store.loadOperators().isEmpty()) {
        qWarning("Unexpected count for Operator entities: 0");
        const Operator op{defaults().string(QStringLiteral("MyCall"))};
        if (!p_commitChange([&](QLError* e) { return m_store.addOperator(op, e); }, error))
            return false;
    }
    if (m_category.band == u"HF" || m_category.band == u"VHF") {
        m_category.band = QStringLiteral("All");
        if (!p_commitChange([&](QLError* e) { return m_store.writeCategory(m_category, e); }, error))
            return false;
    }
    m_qsos = std::move(loaded);
    ++m_qsoEpoch;
    emit qsosReset();
    return true;
}

void Log::p_configureContestRules(const QString& name, bool fallBack)
{
    auto rules = makeRules(m_env, this, name);
    if (!rules && fallBack)
        rules = makeRules(m_env, this, kGeneralLogging);
    if (!rules) {
        qWarning("p_configureContestRules rulesClassForContestName return nil class for name %s",
                 qPrintable(name));
        return;
    }
    m_rules = std::move(rules);
    NotificationCenter::defaultCenter().post(QStringLiteral("ContestRulesDidChange"), this);
}

void Log::p_afterOpen()
{
    m_score->configure(*m_rules);
    updatePreviousSentSerials();
    p_openQtcRecords(); // LogQtc.cpp
    rescoreLog();
}

void Log::close()
{
    finishLogging();
    if (m_recorder) {
        m_recorder->close();
        m_recorder.reset();
    }
    m_timeTracker.stop();
    if (m_store.isOpen()) {
        Score::queue().waitForIdle();
        m_store.close();
    }
}

bool Log::canClose()
{
    if (!defaults().boolean(QStringLiteral("ConfirmCloseLog")))
        return true;
    Alert alert;
    alert.messageText = QStringLiteral("Do you really want to close the log?");
    alert.informativeText = QStringLiteral("You can easily reopen the log using File ▶︎ Open Recent.");
    alert.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    return AlertPresenter::shared().runModal(alert) == 0;
}

bool Log::p_commitChange(const std::function<bool(QLError*)>& change, QLError* error)
{
    // A QSO logged just before is told to the peers (or its failure to the operator) first:
    // a failed flush belongs to that QSO, not to this change.
    finishLogging();
    if (!m_store.begin(error))
        return false;
    if (!change(error)) {
        m_store.rollback();
        return false;
    }
    return m_store.commit(error);
}

bool Log::setContestEvent(const ContestEvent& e, QLError* error)
{
    if (!p_commitChange([&](QLError* err) { return m_store.writeContestEvent(e, err); }, error))
        return false;
    m_event = e;
    p_publish();
    return true;
}

bool Log::setCategorySentExchange(const Exchange& e, QLError* error)
{
    ContestCategory c = m_category;
    const bool newCall = c.sentExchange.call() != e.call();
    c.sentExchange = e;
    if (!p_commitChange([&](QLError* err) { return m_store.writeCategory(c, err); }, error))
        return false;
    m_category = c;
    p_publish();
    // Points, validity and multipliers follow the own call: the log is judged again by the new one.
    if (newCall && !m_qsos.isEmpty())
        rescoreLog();
    emit sentExchangeChanged();
    return true;
}

bool Log::setSummary(const Summary& s, QLError* error)
{
    if (!p_commitChange([&](QLError* err) { return m_store.writeSummary(s, err); }, error))
        return false;
    m_summary = s;
    p_publish();
    return true;
}

void Log::replaceContestRules(const QString& name)
{
    auto rules = makeRules(m_env, this, name);
    if (!rules)
        return;
    m_rules = std::move(rules);
    Summary s = m_summary;
    s.contestName = name;
    ContestCategory c = m_category;
    c.band = LogContestRules::bands(*m_rules).size() == 1 ? m_event.categoryBand : QStringLiteral("All");
    c.mode = categoryModeFor(*m_rules);
    QLError error;
    if (p_commitChange([&](QLError* e) { return m_store.writeSummary(s, e) && m_store.writeCategory(c, e); },
                       &error)) {
        m_summary = s;
        m_category = c;
    } else {
        p_reportFailure(error);
    }
    m_score->configure(*m_rules);
    emit rulesChanged();
    p_openQtcRecords(); // the QTC controller follows the new rules
    rescoreLog();
    NotificationCenter::defaultCenter().post(QStringLiteral("ContestRulesDidChange"), this);
}

bool Log::isTestLog() const
{
    return QFileInfo(m_store.path()).absolutePath().split(u'/').contains(QStringLiteral("Test Logs"));
}

QStringList Log::logsQsoModeNames() const
{
    if (!Dispatch::isMainThread())
        return publishedContext()->logsQsoModeNames;
    return p_logsQsoModeNames();
}

QStringList Log::p_logsQsoModeNames() const
{
    if (m_category.mode == u"Mixed")
        return m_rules ? m_rules->contestQsoModeNames() : QStringList();
    return {QLConstants::qsoModeNameFromCabrilloCategoryModeName(m_category.mode)};
}

// ---- queries ----

QList<PersistentQso> Log::qsosForMyStation() const
{
    const QString station = m_env.stationName ? m_env.stationName() : QString();
    QList<PersistentQso> out;
    for (const PersistentQso& q : m_qsos)
        if (q.stationName == station)
            out.append(q);
    return out;
}

const PersistentQso* Log::previousQso(qint64 side) const
{
    const QString station = m_env.stationName ? m_env.stationName() : QString();
    const bool twoTransmitters = defaults().integer(QStringLiteral("RadioConfiguration")) == 0;
    const bool onPounce = side == 1;
    for (auto it = m_qsos.crbegin(); it != m_qsos.crend(); ++it) {
        const bool onSide = twoTransmitters ? it->isRadio2Qso() : it->isPounceQso();
        if (onSide == onPounce && it->stationName == station)
            return &*it;
    }
    return nullptr;
}

quint64 Log::hashOfQSOs() const
{
    // In time order; QSOs of the same time stamp in identifier order, so two logs holding the
    // same QSOs agree however each came to order its ties.
    quint64 r = 1;
    qsizetype from = 0;
    if (m_hashCache.valid && m_hashCache.epoch == m_qsoEpoch && m_hashCache.count <= m_qsos.size()) {
        // Only QSOs added at the end since: folded in when none shares a time stamp with the
        // QSO before it (a tie may reorder what was folded already).
        bool tie = false;
        for (qsizetype i = std::max<qsizetype>(1, m_hashCache.count); i < m_qsos.size() && !tie; ++i)
            tie = m_qsos.at(i).timeStamp == m_qsos.at(i - 1).timeStamp;
        if (!tie) {
            r = m_hashCache.value;
            for (qsizetype i = m_hashCache.count; i < m_qsos.size(); ++i)
                r = (m_qsos.at(i).qsoHash() + r) * 31u;
            m_hashCache = {true, m_qsoEpoch, m_qsos.size(), r};
            return r;
        }
    }
    QList<const PersistentQso*> tied;
    for (qsizetype i = from; i < m_qsos.size();) {
        qsizetype end = i + 1;
        while (end < m_qsos.size() && m_qsos.at(end).timeStamp == m_qsos.at(i).timeStamp)
            ++end;
        if (end - i == 1) {
            r = (m_qsos.at(i).qsoHash() + r) * 31u;
        } else {
            tied.clear();
            for (qsizetype k = i; k < end; ++k)
                tied.append(&m_qsos.at(k));
            std::sort(tied.begin(), tied.end(), [](const PersistentQso* a, const PersistentQso* b) {
                return a->identifier.toRfc4122() < b->identifier.toRfc4122();
            });
            for (const PersistentQso* q : std::as_const(tied))
                r = (q->qsoHash() + r) * 31u;
        }
        i = end;
    }
    m_hashCache = {true, m_qsoEpoch, m_qsos.size(), r};
    return r;
}

// ---- flags ----

void Log::updateQsoFlags(TransientQso& q, std::optional<QString>* dupeKey,
                         RulesJudgingPass::MultiplierAnswers* answers) const
{
    if (!m_rules)
        return;
    updateQsoFlags(q, *m_rules, m_context, dupeKey, answers);
    // A QSO made while the contest simulator runs is a practice QSO.
    if (m_env.practiceEnabled && m_env.practiceEnabled())
        q.setFlag(QsoFlag::Practice);
}

namespace {
// Whether a QSO whose exchanges hold no straddling counties repeats one counted already.
bool isPlainDuplicate(const TransientQso& q, const ContestRulesBase& rules, const FlagContext& ctx,
                      std::optional<QString>* dupeKey)
{
    QString key = rules.qsoHash(q);
    const bool duplicate = !key.isEmpty() && ctx.sets.uniqueQso.contains(key);
    if (dupeKey)
        *dupeKey = std::move(key);
    return duplicate;
}
} // namespace

bool Log::isDuplicate(const TransientQso& q, const ContestRulesBase& rules, const FlagContext& ctx,
                      std::optional<QString>* dupeKey)
{
    const QString& sent = ctx.sentInfo;
    const QString& received = q.receivedExchange.info();
    if (!sent.contains(u'/') && !received.contains(u'/'))
        return isPlainDuplicate(q, rules, ctx, dupeKey);
    TransientQso copy = q;
    for (const QString& s : expand7qpStraddlers(sent)) {
        for (const QString& r : expand7qpStraddlers(received)) {
            copy.sentExchange.setInfo(s);
            copy.receivedExchange.setInfo(r);
            const QString key = rules.qsoHash(copy);
            if (key.isEmpty() || !ctx.sets.uniqueQso.contains(key))
                return false;
        }
    }
    return true;
}

namespace {
// Log::isDuplicate for a QSO that may change while it is asked: the straddling counties are
// tried in place and the exchanges put back, with no copy of the QSO.
bool isDuplicateInPlace(TransientQso& q, const ContestRulesBase& rules, const FlagContext& ctx,
                        std::optional<QString>* dupeKey)
{
    const QString& sent = ctx.sentInfo;
    if (!sent.contains(u'/') && !q.receivedExchange.info().contains(u'/'))
        return isPlainDuplicate(q, rules, ctx, dupeKey);
    const QString received = q.receivedExchange.info();
    const QString sentBefore = q.sentExchange.info();
    bool duplicate = true;
    for (const QString& s : Log::expand7qpStraddlers(sent)) {
        for (const QString& r : Log::expand7qpStraddlers(received)) {
            q.sentExchange.setInfo(s);
            q.receivedExchange.setInfo(r);
            const QString key = rules.qsoHash(q);
            if (key.isEmpty() || !ctx.sets.uniqueQso.contains(key)) {
                duplicate = false;
                break;
            }
        }
        if (!duplicate)
            break;
    }
    q.sentExchange.setInfo(sentBefore);
    q.receivedExchange.setInfo(received);
    return duplicate;
}
} // namespace

void Log::updateQsoFlags(TransientQso& q, const ContestRulesBase& rules, const FlagContext& ctx,
                         std::optional<QString>* dupeKey, RulesJudgingPass::MultiplierAnswers* answers)
{
    q.clearFlag(QsoFlag::CanDoQtcs | QsoFlag::Practice);
    // A WAE log's QSOs in the category's mode: whether the station can do QTCs.
    if (ctx.qtcEligibility && q.mode() == ctx.categoryMode &&
        ctx.qtcEligibility->canDoQtcs(q.receivedExchange.call()))
        q.setFlag(QsoFlag::CanDoQtcs);
    q.toggleFlag(QsoFlag::Rover, ctx.sets.roverCalls.contains(q.receivedExchange.call()));
    const bool viable = rules.maybeViable(q, nullptr);
    q.toggleFlag(QsoFlag::MaybeViable, viable);
    q.toggleFlag(QsoFlag::Duplicate, isDuplicateInPlace(q, rules, ctx, dupeKey));
    q.toggleFlag(QsoFlag::ZeroPoint, rules.qsoPoints(q) == 0);
    bool suspect = !viable;
    if (!suspect && !rules.loggedZoneMatchesZoneForCall(q))
        suspect = true;
    if (!suspect && LogContestRules::isOutsideContestEvent(rules, q, ctx.event, nullptr))
        suspect = true;
    if (!suspect && q.notes.contains(QLatin1StringView("X-QSO"), Qt::CaseInsensitive))
        suspect = true;
    q.clearFlag(QsoFlag::AnyMultiplier | QsoFlag::AnyPossibleMultiplier);
    // The rules read the QSO's own suspect flag (a suspect QSO has no multiplier codes): it must
    // hold this judgement, not one left from an earlier one.
    q.toggleFlag(QsoFlag::Suspect, suspect);
    if (viable && !suspect && rules.hasMultipliers()) {
        for (int kind = 0; kind < QsoFlag::kMultKindCount; ++kind) {
            const bool couldBe = rules.couldBeMultiplier(kind, q);
            if (answers)
                answers->tookCouldBe(kind, couldBe);
            if (!couldBe)
                continue;
            // Region: on a band with every region worked there is no new one; no code is asked for.
            if (kind == 4 && ctx.bandsWithEveryRegionWorked.contains(q.band()))
                continue;
            const QString code = rules.multiplierCode(kind, q, nullptr);
            if (answers)
                answers->tookCode(kind, code);
            if (!code.isEmpty()) {
                // The key is only looked up: it is built in place.
                RulesKey key;
                rules.makeMultiplierKey(kind, q, code, q.band(), q.mode(), key);
                q.toggleFlag(QsoFlag::multFlag(kind),
                             !key.isEmpty() && !ctx.sets.mults[kind].contains(key.view()));
            } else if (kind == 0) {
                suspect = true;
            } else {
                if (!q.isRover())
                    suspect = true;
                q.setFlag(QsoFlag::possibleMultFlag(kind));
            }
            if (rules.multipliersAreOnePerQso() && q.testFlag(QsoFlag::multFlag(kind)))
                break;
        }
    }
    q.toggleFlag(QsoFlag::Suspect, suspect);
}

void Log::p_suspectTests(TransientQso& q) const
{
    auto fail = [&q]() { q.setFlag(QsoFlag::Suspect); };
    if (!q.isSuspectQso() && !m_rules->isExchangeComplete(q, nullptr))
        fail();
    if (!q.isSuspectQso() && !m_rules->validateMultipliers(q))
        fail();
    if (!q.isSuspectQso() && !m_rules->isValidSentCountyCode(q.sentExchange.info(), nullptr))
        fail();
    if (!q.isSuspectQso() && !m_rules->infoIsValid(q, nullptr))
        fail();
}

void Log::p_updateHashes(const TransientQso& q, const std::optional<QString>& dupeKey)
{
    if (q.isSuspectQso())
        return;
    WorkedSets& s = m_context.sets;
    const qsizetype callsBefore = s.workedCalls.size();
    s.workedCalls.insert(q.receivedExchange.call());
    if (!m_callsRebuilt && s.workedCalls.size() != callsBefore)
        s.recentCalls.insert(q.receivedExchange.call());
    if (q.receivedExchange.grid().size() >= 4)
        s.gridSquares[q.band()].insert(q.receivedExchange.grid().left(4).toUpper());
    if (q.isRover())
        s.roverCalls.insert(q.receivedExchange.call());
    const QString key = dupeKey ? *dupeKey : m_rules->qsoHash(q);
    if (!key.isEmpty())
        s.uniqueQso.insert(key);
    for (int kind = 0; kind < QsoFlag::kMultKindCount; ++kind) {
        if (!q.testFlag(QsoFlag::multFlag(kind)))
            continue;
        const QString k = m_rules->multiplierHash(kind, q);
        if (!k.isEmpty())
            s.mults[kind].insert(k);
    }
    if (m_regionCounts.isActive() && !q.isDuplicateQso() && !m_regionCounts.workedAllOnBand(q.band()) &&
        m_rules->couldBeMultiplier(4, q)) {
        m_regionCounts.add(q.mode(), m_rules->multiplierCode(4, q, nullptr), q.band());
        m_context.bandsWithEveryRegionWorked = m_regionCounts.bandsWithEveryRegionWorked();
    }
}

void Log::p_clearSets()
{
    m_context.sets = WorkedSets();
    // Rebuilt calls are published whole (p_publish), none as calls worked since.
    m_callsRebuilt = true;
    m_regionCounts.configure(m_rules->regionMultiplierCodes(), LogContestRules::bands(*m_rules),
                             m_rules->contestQsoModeNames(), m_rules->multipliersArePerMode());
    m_context.bandsWithEveryRegionWorked.clear();
    m_rules->resetOtherMultipliers();
}

void Log::p_publish()
{
    m_context.categoryMode = m_category.mode;
    m_context.sentInfo = m_category.sentExchange.info();
    m_context.event = m_event;
    m_context.sentCall = m_category.sentExchange.call();
    m_context.sentGrid = m_category.sentExchange.grid();
    m_context.categoryBand = m_category.band;
    m_context.categoryPower = m_category.power;
    m_context.soapbox = m_summary.soapbox;
    m_context.logsQsoModeNames = p_logsQsoModeNames();
    if (m_stationNamesDirty) {
        // Runs of QSOs come from one station, and a few stations take turns: a name among the
        // last few put in the set is not put in again.
        QSet<QString> names;
        std::array<const QString*, 4> recent{};
        size_t next = 0;
        for (const PersistentQso& q : std::as_const(m_qsos)) {
            // Rows read from the file (and an import's) share the text of a name repeated.
            const QString& name = q.stationName;
            if (std::any_of(recent.cbegin(), recent.cend(), [&name](const QString* seen) {
                    return seen && seen->size() == name.size() &&
                           (seen->constData() == name.constData() || *seen == name);
                }))
                continue;
            names.insert(name);
            recent[next] = &name;
            next = (next + 1) % recent.size();
        }
        QStringList sorted(names.begin(), names.end());
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        m_context.stationNames = sorted;
        m_stationNamesDirty = false;
    }
    // Other threads read the worked calls as they were last published whole, with the calls
    // worked since: the log's own set, shared with them, would be copied whole by the next QSO
    // logged. It is published whole again once the calls since are about twice the square root
    // of it (and at once after the sets were rebuilt), so that it is copied once in that many QSOs.
    QSet<QString>& recent = m_context.sets.recentCalls;
    if (m_callsRebuilt ||
        recent.size() >= std::max<qsizetype>(64, qsizetype(2 * std::sqrt(double(m_publishedCalls.size()))))) {
        m_publishedCalls = m_context.sets.workedCalls;
        recent.clear();
        m_callsRebuilt = false;
    }
    auto published = std::make_shared<FlagContext>(m_context);
    published->sets.workedCalls = m_publishedCalls;
    std::atomic_store(&m_published, std::shared_ptr<const FlagContext>(std::move(published)));
    // What the rules derived from the own call follows the call just published.
    if (m_rules)
        m_rules->followLogStation();
}

void Log::p_identifyRover(TransientQso& q, QList<int>* marked)
{
    q.clearFlag(QsoFlag::Rover);
    if (!m_rules->hasRovers())
        return;
    const QString& call = q.receivedExchange.call();
    bool rover = call.endsWith(QStringLiteral("/M")) || call.endsWith(QStringLiteral("/R")) ||
                 q.receivedExchange.info().contains(u'/');
    const QList<int> tags = m_rules->activeQsoEntryFieldTags();
    QString location;
    bool hasLocation = true;
    if (tags.contains(2))
        location = q.receivedExchange.info();
    else if (tags.contains(12))
        location = q.receivedExchange.grid();
    else
        hasLocation = false;
    // A QSO without a location says nothing of where the station is: it neither makes it a
    // rover nor is taken for a move by a later QSO with one.
    if (!rover && hasLocation && !location.isEmpty()) {
        for (const QStringView key : std::as_const(m_context.sets.uniqueQso)) {
            const qsizetype hash = key.indexOf(u'#');
            if (hash < 0 || key.left(hash) != call)
                continue;
            const qsizetype underscore = key.indexOf(u'_');
            if (underscore >= 0 && underscore + 1 < key.size() && key.mid(underscore + 1) != location) {
                rover = true;
                break;
            }
        }
    }
    if (!rover)
        return;
    q.setFlag(QsoFlag::Rover);
    m_context.sets.roverCalls.insert(call);
    if (!marked)
        return;
    for (int i = 0; i < m_qsos.size(); ++i) {
        PersistentQso& p = m_qsos[i];
        if (p.receivedExchange.call() != call || p.isRover())
            continue;
        p.setFlag(QsoFlag::Rover);
        ++m_qsoEpoch;
        marked->append(i);
    }
}

QString Log::setGeneratedNote(const QString& notes, const QString& text)
{
    // Only a leading «…» is the generated note; the operator's own words are never touched.
    QString rest = notes;
    if (rest.startsWith(u'«')) {
        const int end = rest.indexOf(u'»');
        if (end >= 0)
            rest = rest.mid(end + 1);
    }
    if (text.isEmpty())
        return rest;
    return u'«' + text.trimmed() + u'»' + rest;
}

QString Log::p_generatedNoteText(const TransientQso& q) const
{
    if (q.isSuspectQso())
        return {};
    QStringList parts;
    for (int kind = 0; kind < QsoFlag::kMultKindCount; ++kind)
        if (q.testFlag(QsoFlag::multFlag(kind)))
            parts.append(m_rules->multiplierNoteText(kind, q));
    return parts.join(QStringLiteral("; "));
}

QStringList Log::expand7qpStraddlers(const QString& info)
{
    const QStringList parts = info.split(u'/');
    if (parts.size() < 2)
        return parts;
    const QString& first = parts.first();
    if (first.size() != 5 || kFirstCountyCodes.contains(first))
        return parts;
    const QString prefix = first.left(2);
    QStringList out = {first};
    for (int i = 1; i < parts.size(); ++i)
        out.append(parts.at(i).size() == 3 ? prefix + parts.at(i) : parts.at(i));
    return out;
}

// ---- logging ----

int Log::p_insertSorted(const PersistentQso& q)
{
    // A QSO logged now goes after the last one: one comparison instead of a search of the log.
    const auto later = [](const QDateTime& t, const PersistentQso& p) { return t < p.timeStamp; };
    const int index = m_qsos.isEmpty() || !later(q.timeStamp, m_qsos.constLast())
                          ? int(m_qsos.size())
                          : int(std::upper_bound(m_qsos.begin(), m_qsos.end(), q.timeStamp, later) - m_qsos.begin());
    if (index != m_qsos.size())
        ++m_qsoEpoch;
    m_qsos.insert(index, q);
    emit qsoInserted(index);
    return index;
}

void Log::p_replaceQso(int index, const PersistentQso& q)
{
    m_qsos[index] = q;
    ++m_qsoEpoch;
    emit qsoChanged(index);
}

void Log::p_removeQsos(QList<int> indexes)
{
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // From the end, so that the positions still to go stay as they were.
    for (qsizetype start = 0; start < indexes.size();) {
        qsizetype end = start + 1;
        while (end < indexes.size() && indexes.at(end) == indexes.at(end - 1) - 1)
            ++end;
        const int first = indexes.at(end - 1), last = indexes.at(start);
        m_qsos.remove(first, last - first + 1);
        ++m_qsoEpoch;
        emit qsosRemoved(first, last);
        start = end;
    }
}

int Log::p_indexOfRow(qint64 rowId) const
{
    for (int i = int(m_qsos.size()) - 1; i >= 0; --i)
        if (m_qsos.at(i).rowId == rowId)
            return i;
    return -1;
}

bool Log::p_storeOne(PersistentQso&& r, QList<PersistentQso>& rows, QStringList& peerNotes, QLError* error,
                     std::optional<std::optional<QString>>& uncountedDupeKey)
{
    std::optional<QString> dupeKey;
    updateQsoFlags(r, &dupeKey);
    p_suspectTests(r);
    if (r.isSuspectQso())
        r.clearFlag(QsoFlag::AnyMultiplier);
    r.identifier = QUuid::createUuid();
    // The peers get the operator's own notes; the file keeps the generated note before them.
    QString notes = r.notes;
    r.notes = setGeneratedNote(r.notes, p_generatedNoteText(r));
    if (!m_store.insertQso(r, error))
        return false;
    if (m_recorder)
        m_recorder->recordQSO(r);
    uncountedDupeKey = std::move(dupeKey);
    peerNotes.append(std::move(notes));
    rows.append(std::move(r)); // joins the list once the change is committed
    return true;
}

void Log::p_countStored(const PersistentQso& r, const std::optional<QString>& dupeKey)
{
    m_rules->updateOtherMultipliers(r);
    p_updateHashes(r, dupeKey);
    if (!m_context.stationNames.contains(r.stationName))
        m_stationNamesDirty = true;
}

bool Log::logQso(const TransientQso& entry, bool pounce, QLError* failure)
{
    const bool ok = logQsoWhileFlushing(entry, pounce, failure);
    finishLogging();
    return ok;
}

bool Log::logQsoWhileFlushing(const TransientQso& entry, bool pounce, QLError* failure)
{
    finishLogging(); // the QSO before, if its caller did not
    // What a failure rolls back to (the sets are rebuilt by a rescore).
    const Summary summaryBefore = m_summary;
    const QString runBefore = m_previousRunSentSerial, pounceBefore = m_previousPounceSentSerial;

    // What every record of this QSO shares: the log's sent exchange with the line's report and
    // typed serial (else the next one), the radio flags, operator, station and time.
    Exchange sent = m_category.sentExchange;
    sent.setReport(entry.sentExchange.report());
    const QString& typedSerial = entry.sentExchange.serial();
    if (!typedSerial.isEmpty()) {
        sent.setSerial(typedSerial);
    } else {
        sent.setSerial(QString::number(m_summary.nextSerialNumber));
        m_summary.nextSerialNumber += 1;
    }
    (pounce ? m_previousPounceSentSerial : m_previousRunSentSerial) = sent.serial();

    const qint64 config = defaults().integer(QStringLiteral("RadioConfiguration"));
    const bool so2r = config == 0;
    const QString submodeKey = pounce ? QStringLiteral("Radio2Submode") : QStringLiteral("Radio1Submode");
    const bool pounceFlag = so2r ? defaults().integer(submodeKey) == 1 : pounce;
    const QString operatorCall = m_env.selectedOperatorCall ? m_env.selectedOperatorCall() : QString();
    const QString stationName = m_env.stationName ? m_env.stationName() : QString();
    // Each stored record is built once, straight from the line's QSO: a county line and a
    // straddling sent county give one record per county.
    auto build = [&](PersistentQso& r) {
        r.copyFromQso(entry);
        r.sentExchange = sent;
        r.toggleFlag(QsoFlag::SO2R, so2r);
        if (so2r)
            r.toggleFlag(QsoFlag::Radio2, pounce);
        r.toggleFlag(QsoFlag::Pounce, pounceFlag);
        r.operatorCall = operatorCall;
        r.stationName = stationName;
    };
    PersistentQso first;
    build(first);
    QList<int> markedRovers;
    p_identifyRover(first, &markedRovers);
    const bool rover = first.isRover();
    for (int i : std::as_const(markedRovers))
        emit qsoChanged(i);
    const QDateTime now = Clock::shared().now();
    bool firstTaken = false;
    auto nextRecord = [&]() -> PersistentQso {
        if (!firstTaken) {
            firstTaken = true;
            first.timeStamp = now;
            return std::move(first);
        }
        PersistentQso r;
        build(r);
        r.toggleFlag(QsoFlag::Rover, rover);
        r.timeStamp = now;
        return r;
    };

    QLError error;
    QList<PersistentQso> rows;
    QStringList peerNotes;
    // The dupe key of the last record stored, until it is counted: the last of all is counted
    // once the disk writes the commit (a failed commit rebuilds the sets).
    std::optional<std::optional<QString>> uncounted;
    bool ok = m_store.begin(&error);
    // Earlier QSOs this one shows to be a rover's keep their new mark in the file too.
    for (int i : std::as_const(markedRovers))
        ok = ok && m_store.updateQso(m_qsos.at(i), &error);
    // How many records the line makes and how many follow this one (handed on to the peers).
    quint64 total = 1, additional = 0;
    auto store = [&](const QString* sentInfo, const QString* receivedInfo) {
        if (!ok)
            return;
        // The record before is counted before this one is judged.
        if (uncounted)
            p_countStored(rows.constLast(), *std::exchange(uncounted, std::nullopt));
        PersistentQso r = nextRecord();
        if (sentInfo)
            r.sentExchange.setInfo(*sentInfo);
        if (receivedInfo) {
            r.receivedExchange.setInfo(*receivedInfo);
            r.notes.clear();
        }
        r.receivedExchange.totalQSOs = total;
        r.receivedExchange.additionalQSOs = additional;
        if (m_env.practiceEnabled && m_env.practiceEnabled() && LogPracticeJudge::judge())
            LogPracticeJudge::judge()(r, pounce && config != 1 ? 1 : 0);
        ok = p_storeOne(std::move(r), rows, peerNotes, &error, uncounted);
    };
    const QString& received = entry.receivedExchange.info();
    const bool countyLine = !received.isEmpty() && m_rules->infoMightBeCounties() && received.contains(u'/');
    auto logReceived = [&](const QString* sentInfo) {
        if (!countyLine) {
            store(sentInfo, nullptr);
            return;
        }
        const QStringList parts = received.split(u'/');
        const QString prefix = parts.first().size() == 5 ? parts.first().left(2) : QString();
        total = additional = quint64(parts.size());
        for (const QString& part : parts) {
            additional -= 1;
            const QString info = (part.size() == 3 && !prefix.isEmpty()) ? prefix + part : part;
            store(sentInfo, &info);
        }
    };
    if (ok) {
        if (!sent.info().isEmpty()) {
            const QStringList counties = expand7qpStraddlers(sent.info());
            total = additional = quint64(counties.size());
            for (const QString& k : counties) {
                additional -= 1;
                logReceived(&k);
            }
        } else {
            logReceived(nullptr);
        }
    }
    // The disk writes the commit while the work below runs; nothing of it reaches the peers
    // before finishLogging has flushed it to the disk.
    ok = ok && m_store.writeSummary(m_summary, &error) && m_store.commitWithoutWaiting(&error);
    if (!ok) {
        // Nothing of this logging stays: store, sets, serial and entry are as before.
        m_store.rollback();
        m_summary = summaryBefore;
        m_previousRunSentSerial = runBefore;
        m_previousPounceSentSerial = pounceBefore;
        rescoreLog();
        if (failure)
            *failure = error;
        return false;
    }
    if (uncounted)
        p_countStored(rows.constLast(), *uncounted);
    for (const PersistentQso& p : std::as_const(rows)) {
        m_env.window->updatePassInformation(p);
        m_env.window->updateChecksheets(p, false);
        m_timeTracker.didCommitQso(p.timeStamp);
    }
    // The rows join the list, and the table model its rows, while the disk still writes: the
    // windows paint them only once the event loop turns, after completeLogging has waited for
    // the disk, and nothing that reaches another program runs before finishLogging.
    for (const PersistentQso& p : std::as_const(rows))
        p_insertSorted(p);
    p_publish();
    m_flushing = true;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PersistentQso& p = rows.at(i);
        // The peers' copy: the operator's notes and the counts of the line's records.
        TransientQso peer = p;
        peer.notes = peerNotes.at(i);
        peer.receivedExchange.totalQSOs = p.receivedExchange.totalQSOs;
        peer.receivedExchange.additionalQSOs = p.receivedExchange.additionalQSOs;
        m_flushedForPeers.append(std::move(peer));
    }
    emit qsosChanged();
    return true;
}

bool Log::finishLogging()
{
    if (!m_flushing)
        return true;
    m_flushing = false;
    QLError error;
    const bool durable = m_store.waitUntilDurable(&error);
    if (!durable)
        p_reportFailure(error);
    // The peers keep the same log as this one, which holds the QSOs either way.
    const QList<TransientQso> peers = std::exchange(m_flushedForPeers, {});
    for (const TransientQso& peer : peers) {
        m_env.peers->broadcastAddQso(peer);
        if (!peer.receivedExchange.grid().isEmpty())
            NotificationCenter::defaultCenter().post(QStringLiteral("DidLogQsoWithGrid"));
    }
    return durable;
}

void Log::completeLogging()
{
    m_env.window->makeLogWindowKey();
    m_commitingQso = false;
    m_env.window->resetTableFilterAndSortNewestFirst();

    // Only the score and rates may wait for the rate tracker.
    if (m_rateTracker.isUpdatingRates())
        Clock::shared().singleShot(0.2, this, [this] { p_completeLogging(); });
    else
        p_completeLogging();
    // The logging is over once its QSOs are on the disk.
    finishLogging();
}

void Log::p_completeLogging()
{
    // The new score and rates reach the windows together, after the logging.
    const Dispatch::MainBatch publishTogether;
    m_score->updateAfterLogging(*this);
    m_rateTracker.updatePerBandCumulativeRates();
}

void Log::p_reportFailure(const QLError& error)
{
    StatusLog::shared().informUser(error.description + u' ' + error.recoverySuggestion, true);
    AlertPresenter::shared().showError(error);
}

// ---- rescoring, deletion, corrections ----

void Log::rescoreLog()
{
    if (!m_rules)
        return;
    m_logIsStable = false;
    ++m_qsoEpoch; // a rescore counts the whole log again
    // The rules judge every QSO below by the log's records (sent call, category band ...): they
    // read them from what is published, so the records go out first (with the worked sets as
    // they were, for readers on other threads).
    m_stationNamesDirty = true;
    p_publish();
    p_clearSets();
    m_context.sets.workedCalls.reserve(m_qsos.size());
    m_context.sets.uniqueQso.reserve(m_qsos.size());
    // The operating-time class limits the maximum on time, never beyond the event.
    const double maximumOnTime = m_event.maximumOnTime;
    LogContestPeriod::limitMaximumOnTime(m_event, m_category.time);
    const bool limited = m_event.maximumOnTime != maximumOnTime;
    if ((m_timeTracker.reset(m_event, m_rules->mandatoryOffPeriods()) || limited) && m_store.isOpen() &&
        !m_storeWritesHeld) {
        // The limit and the tracker's repairs of the event (no start, no duration...) are kept with the log.
        QLError error;
        if (!p_commitChange([&](QLError* e) { return m_store.writeContestEvent(m_event, e); }, &error))
            qWarning("Contest event repairs not stored: %s", qUtf8Printable(error.description));
    }
    m_env.window->resetSectionHighlighting();
    m_env.window->resetChecksheets();
    m_context.event = m_event;
    m_context.sentInfo = m_category.sentExchange.info();
    m_context.categoryMode = m_category.mode;

    // Whether the rows' times are in order (a log's nearly always are).
    bool timesSorted = true;
    // The rows the rescore changes, announced at the end.
    QList<int> changed;
    // Each row is judged in place (no copy of every record); only its own judgement writes it,
    // so what it held is taken as its turn comes.
    m_qsos.detach();
    // The records were published above and stay as they are until every row is judged.
    std::optional<RulesJudgingPass> pass(std::in_place, *m_rules);
    // What the exchange history learns of the rows that count is handed on once every row is
    // judged; rules that read the history while judging have it taught first, one QSO at a time.
    LearntQsos learnt;
    learnt.places.reserve(m_qsos.size());
    qsizetype taught = 0;
    std::optional<RulesServices::HeldLearning> held(std::in_place, [&] {
        for (; taught < learnt.places.size(); ++taught)
            emit exchangeLearnt(learnt.judgedAt(learnt.places.at(taught), m_qsos));
        learnt.asJudged.clear();
    });
    QsoWalk::prefetchStart(std::as_const(m_qsos), m_qsos.size());
    for (int i = 0; i < m_qsos.size(); ++i) {
        // The exchanges' texts of the rows a few places on are asked of the memory meanwhile.
        QsoWalk::prefetchAhead(std::as_const(m_qsos), i, m_qsos.size());
        PersistentQso& q = m_qsos[i];
        const quint32 flagsBefore = q.flags;
        const QString notesBefore = q.notes;
        p_identifyRover(q);
        std::optional<QString> dupeKey;
        // Its flags are judged, then validated: what the rules answer of its multipliers the
        // first time serves the second.
        RulesJudgingPass::MultiplierAnswers answers;
        updateQsoFlags(q, &dupeKey, &answers);
        // Whether a stored QSO was made in practice stays as it was logged, whenever it is rescored.
        q.toggleFlag(QsoFlag::Practice, (flagsBefore & QsoFlag::Practice) != 0);
        pass->judged(&q, answers);
        p_suspectTests(q);
        pass->judged(nullptr, {});
        // The flags the history learns it with (its notes are still notesBefore).
        std::optional<quint32> flagsLearnt;
        if (q.isSuspectQso()) {
            q.clearFlag(QsoFlag::Duplicate | QsoFlag::AnyMultiplier);
        } else {
            m_rules->updateOtherMultipliers(q);
            learnt.places.append(i);
            flagsLearnt = q.flags;
            p_updateHashes(q, dupeKey);
            m_env.window->updateChecksheets(q, true);
        }
        // Taken again: a listener above may have shared the list, and a write then detaches it.
        PersistentQso& row = m_qsos[i];
        row.notes = setGeneratedNote(row.notes, p_generatedNoteText(row));
        if (i > 0 && timesSorted && row.timeStamp < m_qsos.at(i - 1).timeStamp)
            timesSorted = false;
        if (row.flags != flagsBefore || row.notes != notesBefore) {
            // A row keeps the rover mark it holds: one made when a later QSO of its station was
            // logged, by the rover box or by a peer.
            row.flags |= flagsBefore & QsoFlag::Rover;
            ++m_qsoEpoch;
            // Every row that differs from what it held goes to the store.
            if (row.flags != flagsBefore || row.notes != notesBefore)
                changed.append(i);
        }
        // A row not yet taught to the history that changed since it was judged is kept as judged.
        if (flagsLearnt && taught < learnt.places.size() && (row.flags != *flagsLearnt || row.notes != notesBefore)) {
            TransientQso& judged = learnt.asJudged[i];
            judged = row;
            judged.flags = *flagsLearnt;
            judged.notes = notesBefore;
        }
    }
    held.reset();
    if (taught < learnt.places.size()) {
        learnt.places.remove(0, taught);
        learnt.rows = m_qsos;
        emit exchangesLearnt(learnt);
    }
    // The list is no longer shared from here: a write below would copy it whole.
    learnt = {};
    pass.reset();
    m_env.window->refreshChecksheets();
    p_fillQtcSnapshot(); // LogQtc.cpp
    // The tracker takes the QSOs' times and a WAE log's series times in order: the rows' own
    // when they are in order and no series is added, else a sorted list of them all.
    const bool withSeries = isWAEDCContest() && !m_context.qtcSeries.isEmpty();
    if (timesSorted && !withSeries) {
        for (const PersistentQso& q : std::as_const(m_qsos))
            m_timeTracker.didCommitQso(q.timeStamp);
    } else {
        QList<QDateTime> times;
        times.reserve(m_qsos.size() + m_context.qtcSeries.size());
        for (const PersistentQso& q : std::as_const(m_qsos))
            times.append(q.timeStamp);
        if (withSeries)
            for (const LoggedQtcSeries& s : std::as_const(m_context.qtcSeries))
                times.append(s.timeStamp);
        if (!std::is_sorted(times.begin(), times.end()))
            std::sort(times.begin(), times.end());
        for (const QDateTime& t : times)
            m_timeTracker.didCommitQso(t);
    }
    m_timeTracker.updateLastOffPeriod();
    m_rateTracker.updatePerBandCumulativeRates();
    for (const PersistentQso& q : std::as_const(m_qsos))
        m_env.window->updatePassInformation(q);
    if (!changed.isEmpty() && m_store.isOpen() && !m_storeWritesHeld) {
        QLError error;
        const bool ok = p_commitChange(
            [&](QLError* e) { return m_store.updateQsos(m_qsos, changed, e); },
            &error);
        if (!ok)
            p_reportFailure(error);
    }
    p_publish();
    m_logIsStable = true;
    for (int i : std::as_const(changed))
        emit qsoChanged(i);
    m_score->update(*this);
}

bool Log::deleteSelectedQsos(const QList<qint64>& rowIds)
{
    const QSet<qint64> selected(rowIds.begin(), rowIds.end());
    if (selected.size() >= m_qsos.size()) {
        StatusLog::shared().informUser(QStringLiteral("Use Reset Log if you really want to delete all QSOs."),
                                       true);
        return false;
    }
    // One pass over the list finds every selected QSO (ids no longer in the log are skipped).
    QList<int> indexes;
    QList<TransientQso> deleted;
    indexes.reserve(selected.size());
    deleted.reserve(selected.size());
    for (int i = 0; i < m_qsos.size(); ++i)
        if (selected.contains(m_qsos.at(i).rowId)) {
            indexes.append(i);
            deleted.append(m_qsos.at(i).transientCopy());
        }
    if (indexes.isEmpty())
        return !selected.isEmpty();
    QLError error;
    const bool ok = p_commitChange(
        [&](QLError* e) {
            for (int i : std::as_const(indexes))
                if (!m_store.deleteQso(m_qsos.at(i).rowId, e))
                    return false;
            return true;
        },
        &error);
    if (!ok) {
        p_reportFailure(error);
        return false;
    }
    p_removeQsos(indexes); // from the end, one removal per run of adjacent rows
    saveDocument();
    // Large logs skip the rescore, so that a deletion stays immediate.
    const qint64 threshold = defaults().value(QStringLiteral("AutoRebuildChecksheetsThreshold")).isValid()
                                 ? defaults().integer(QStringLiteral("AutoRebuildChecksheetsThreshold"))
                                 : 1000;
    if (m_qsos.size() < threshold)
        rescoreLog();
    else
        p_publish();
    emit qsosChanged();
    m_env.peers->broadcastDeleteQsos(deleted);
    return true;
}

bool Log::deleteQso(qint64 rowId)
{
    const int i = p_indexOfRow(rowId);
    if (i < 0)
        return false;
    Summary s = m_summary;
    bool isNumber = false;
    const qint64 serial = m_qsos.at(i).sentExchange.serial().toLongLong(&isNumber);
    if (isNumber && serial + 1 == s.nextSerialNumber)
        s.nextSerialNumber = serial;
    QLError error;
    if (!p_commitChange([&](QLError* e) { return m_store.deleteQso(rowId, e) && m_store.writeSummary(s, e); },
                        &error)) {
        p_reportFailure(error);
        return false;
    }
    m_summary = s;
    p_removeQsos({i});
    updatePreviousSentSerials();
    m_env.window->select();
    rescoreLog();
    emit qsosChanged();
    return true;
}

void Log::truncateLog()
{
    Alert alert;
    alert.messageText = QStringLiteral("The Reset command clears your log, sets your serial number to 1 and "
                                       "sets Time Tracker to the next event "
                                       "with end date beyond now. Are you sure you want to do that?");
    alert.buttons = {QStringLiteral("No"), QStringLiteral("Yes")};
    alert.style = Alert::Style::Warning;
    if (AlertPresenter::shared().runModal(alert) == 1)
        doTruncateLog();
}

bool Log::doTruncateLog()
{
    m_logIsStable = false;
    m_rules->reset();
    Summary s = m_summary;
    s.nextSerialNumber = 1;
    const bool wae = isWAEDCContest();
    QLError error;
    if (!p_commitChange(
            [&](QLError* e) {
                return m_store.deleteAllQsos(e) && m_store.writeSummary(s, e) &&
                       (!wae || m_store.deleteAllQtcSeries(e));
            },
            &error)) {
        p_reportFailure(error);
        m_logIsStable = true;
        return false;
    }
    m_previousRunSentSerial.clear();
    m_previousPounceSentSerial.clear();
    m_qsos.clear();
    ++m_qsoEpoch;
    emit qsosReset();
    m_summary = s;
    resetCQCounter(); // LogMessages.cpp
    emit truncated();
    m_rateTracker.updatePerBandCumulativeRates();
    m_refusedQtcCalls.clear();
    if (wae)
        p_openQtcRecords();
    rescoreLog();
    defaults().setBool(QStringLiteral("DoNotSuspectTimeStamp"), false);
    m_logIsStable = true;
    emit qsosChanged();
    return true;
}

void Log::updatePreviousSentSerials()
{
    if (m_qsos.isEmpty())
        return;
    bool run = false, pounce = false;
    for (auto it = m_qsos.crbegin(); it != m_qsos.crend() && !(run && pounce); ++it) {
        const bool isPounceSide = it->isSO2RQso() ? it->isRadio2Qso() : it->isPounceQso();
        if (!isPounceSide && !run) {
            m_previousRunSentSerial = it->sentExchange.serial();
            run = true;
        } else if (isPounceSide && !pounce) {
            m_previousPounceSentSerial = it->sentExchange.serial();
            pounce = true;
        }
    }
}

bool Log::hasQsoToCorrect() const
{
    if (m_qsos.isEmpty())
        return false;
    if (defaults().boolean(QStringLiteral("PartnerMode")))
        return true;
    // Asked after every logging: a look for one QSO of this station, not a copy of them all.
    const QString station = m_env.stationName ? m_env.stationName() : QString();
    return std::any_of(m_qsos.cbegin(), m_qsos.cend(),
                       [&station](const PersistentQso& q) { return q.stationName == station; });
}

bool Log::correctLastQsoWithEntry(const TransientQso& entry, qint64 keyboardFocus,
                                  const std::function<void()>& wipeEntry)
{
    if (m_qsos.isEmpty())
        return false;
    const bool partner = defaults().boolean(QStringLiteral("PartnerMode"));
    const QList<PersistentQso> candidates = partner ? m_qsos : qsosForMyStation();
    if (candidates.isEmpty())
        return false;
    const bool twoTransmitters = defaults().integer(QStringLiteral("RadioConfiguration")) == 0;
    const PersistentQso* target = nullptr;
    for (auto it = candidates.crbegin(); it != candidates.crend(); ++it) {
        if (!twoTransmitters || it->isRadio2Qso() == (keyboardFocus == 1)) {
            target = &*it;
            break;
        }
    }
    if (!target)
        return false;

    QList<PersistentQso> changedQsos;
    const QList<int> tags = m_rules->activeQsoEntryFieldTags();
    const QList<int> sentTags = m_rules->activeSentExchangeFieldTags();
    if (m_rules->hasRovers() && (tags.contains(2) || sentTags.contains(2))) {
        // A county-line group: the QSOs of the newest logging.
        const QDateTime when = candidates.last().timeStamp;
        QList<PersistentQso> group;
        for (const PersistentQso& q : candidates)
            if (q.timeStamp == when)
                group.append(q);
        if (!entry.receivedExchange.call().isEmpty())
            for (PersistentQso& q : group)
                q.receivedExchange.setCall(entry.receivedExchange.call());
        if (!entry.receivedExchange.info().isEmpty()) {
            QStringList sent;
            for (const PersistentQso& q : group)
                if (!sent.contains(q.sentExchange.info()))
                    sent.append(q.sentExchange.info());
            const QStringList received = expand7qpStraddlers(entry.receivedExchange.info());
            if (sent.size() * received.size() == group.size()) {
                for (const QString& s : sent) {
                    int n = 0;
                    for (PersistentQso& q : group)
                        if (q.sentExchange.info() == s && n < received.size())
                            q.receivedExchange.setInfo(received.at(n++));
                }
            } else {
                m_env.window->beep();
            }
        }
        changedQsos = group;
    } else {
        PersistentQso t = *target;
        for (int tag : tags) {
            static const int fieldOfTag[] = {0, 11, 5, 10, 8, 1, 6, 7, 3, 2, -1, -1, 4};
            if (tag < 0 || tag > 12 || fieldOfTag[tag] < 0)
                continue;
            QString value = entry.receivedExchange.text(Exchange::Field(fieldOfTag[tag]));
            if (value.isEmpty())
                continue;
            if (tag == 2)
                value = value.section(u'/', 0, 0);
            t.receivedExchange.setText(Exchange::Field(fieldOfTag[tag]), value);
        }
        const QString defaultReport = entry.mode() == u"SSB" ? QStringLiteral("59") : QStringLiteral("599");
        if (tags.contains(11) && entry.receivedExchange.report() != defaultReport)
            t.receivedExchange.setReport(entry.receivedExchange.report());
        if (sentTags.contains(10) && entry.sentExchange.report() != defaultReport)
            t.sentExchange.setReport(entry.sentExchange.report());
        if (!entry.notes.isEmpty())
            t.notes = entry.notes;
        changedQsos = {t};
    }
    // Corrected QSOs are stored whole: flags that could not be read give way to the log's.
    for (PersistentQso& q : changedQsos)
        q.unreadFlags = QVariant();

    QLError error;
    if (!p_commitChange(
            [&](QLError* err) {
                for (const PersistentQso& q : changedQsos)
                    if (!m_store.updateQso(q, err))
                        return false;
                return true;
            },
            &error)) {
        p_reportFailure(error);
        return false;
    }
    for (const PersistentQso& q : changedQsos) {
        const int i = p_indexOfRow(q.rowId);
        if (i >= 0)
            p_replaceQso(i, q);
    }
    if (wipeEntry)
        wipeEntry();
    for (const PersistentQso& q : changedQsos)
        m_env.peers->broadcastChangeQso(q.transientCopy());
    if (m_recorder && !changedQsos.isEmpty()) {
        const PersistentQso* after = &changedQsos.first();
        for (const PersistentQso& q : std::as_const(changedQsos))
            if (q.rowId == target->rowId)
                after = &q;
        m_recorder->correctQSO(*target, *after);
    }
    rescoreLog();
    emit qsosChanged();
    return true;
}

bool Log::changeIsRover(qint64 rowId, bool isRover)
{
    const int i = p_indexOfRow(rowId);
    if (i < 0)
        return false;
    const QString call = m_qsos.at(i).receivedExchange.call();
    QList<PersistentQso> changed;
    for (const PersistentQso& q : std::as_const(m_qsos)) {
        if (q.receivedExchange.call() != call)
            continue;
        PersistentQso c = q;
        c.toggleFlag(QsoFlag::Rover, isRover);
        c.unreadFlags = QVariant();
        changed.append(c);
    }
    QLError error;
    if (!p_commitChange(
            [&](QLError* err) {
                for (const PersistentQso& q : changed)
                    if (!m_store.updateQso(q, err))
                        return false;
                return true;
            },
            &error)) {
        p_reportFailure(error);
        return false;
    }
    for (const PersistentQso& q : changed) {
        const int index = p_indexOfRow(q.rowId);
        if (index < 0)
            continue;
        p_replaceQso(index, q);
        if (m_env.peers->hasConnectedPeers())
            m_env.peers->broadcastChangeQso(q.transientCopy());
    }
    if (isRover)
        m_context.sets.roverCalls.insert(call);
    else
        m_context.sets.roverCalls.remove(call);
    p_publish();
    return true;
}

bool Log::changeOperator(qint64 rowId, const QString& call)
{
    const int i = p_indexOfRow(rowId);
    if (i < 0)
        return false;
    if (m_qsos.at(i).operatorCall == call)
        return true;
    PersistentQso q = m_qsos.at(i);
    q.operatorCall = call;
    QLError error;
    if (!p_commitChange([&](QLError* e) { return m_store.updateQso(q, e); }, &error)) {
        p_reportFailure(error);
        return false;
    }
    p_replaceQso(i, q);
    if (m_env.peers->hasConnectedPeers())
        m_env.peers->broadcastChangeQso(q.transientCopy());
    emit qsosChanged();
    return true;
}

QList<PersistentQso> Log::qsosWithinOnPeriod() const
{
    const bool countAll = UserDefaults::standard().boolean(QStringLiteral("DoNotSuspectTimeStamp")) || !m_rules || m_rules->countsEveryQso();
    return LogContestPeriod::qsosWithinOnPeriod(
        m_qsos, m_event, m_rules ? m_rules->mandatoryOffPeriods() : QList<MandatoryOffPeriod>{}, countAll);
}

void Log::saveDocument()
{
    if (m_deferDocumentSaves) {
        m_documentSavePending = true;
        return;
    }
    if (!m_store.isOpen())
        return;
    m_logIsSaving = true;
    emit documentSaved();
    m_logIsSaving = false;
}

bool Log::changeQso(const PersistentQso& edited, bool broadcast, QLError* error)
{
    const int i = p_indexOfRow(edited.rowId);
    if (i < 0)
        return failWith(error, QStringLiteral("QSO not changed:"), QStringLiteral("The QSO is no longer in the log."));
    // An edited QSO is stored whole: flags that could not be read give way to the log's.
    PersistentQso row = edited;
    row.unreadFlags = QVariant();
    if (!p_commitChange([&](QLError* e) { return m_store.updateQso(row, e); }, error))
        return false;
    p_replaceQso(i, row);
    if (broadcast)
        m_env.peers->broadcastChangeQso(edited.transientCopy());
    rescoreLog();
    emit qsosChanged();
    return true;
}

// ---- what the rules read of their log (any thread: published values only) ----

QString Log::categorySentCall() const
{
    return publishedContext()->sentCall;
}

QString Log::categorySentInfo() const
{
    return publishedContext()->sentInfo;
}

QString Log::categorySentGrid() const
{
    return publishedContext()->sentGrid;
}

QString Log::categoryBand() const
{
    return publishedContext()->categoryBand;
}

QStringList Log::stationNames() const
{
    return publishedContext()->stationNames;
}

bool Log::isWorkedCall(const QString& call) const
{
    return publishedContext()->sets.hasWorkedCall(call);
}

bool Log::isRoverCall(const QString& call) const
{
    return publishedContext()->sets.roverCalls.contains(call);
}

QString Log::categoryPower() const
{
    return publishedContext()->categoryPower;
}

QString Log::soapbox() const
{
    return publishedContext()->soapbox;
}

QDateTime Log::contestStartDate() const
{
    return publishedContext()->event.startDate;
}

QHash<quint64, QSet<QString>> Log::workedGridSquares() const
{
    return publishedContext()->sets.gridSquares;
}

QList<LoggedQtcSeries> Log::qtcSeries() const
{
    return publishedContext()->qtcSeries;
}

void Log::addCallToSpottedSet(const QString& call)
{
    QMutexLocker lock(&m_spottedMutex);
    m_spottedCalls.insert(call);
}

QSet<QString> Log::spottedCallsSnapshot() const
{
    QMutexLocker lock(&m_spottedMutex);
    return m_spottedCalls;
}
