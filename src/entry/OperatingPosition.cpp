/*
 * Joins one log to its two entry lines, run (focus 0) and pounce (focus 1), and carries finished
 * QSOs from a line into the log. The log's signals drive the lines: new rules or replaced contents
 * wipe and refill them, and a changed sent exchange is copied into them. The keyboard focus picks
 * the line that is logged or corrected, the transmit focus the line on the air. Both focuses and
 * the log's serials feed the sent-exchange prompt, which is rebuilt after each such change. The
 * log must outlive the position, whose destructor still uses it.
 */
#include "entry/OperatingPosition.h"
#include "entry/EntryHost.h"
#include "entry/EntryServices.h"
#include "entry/ExchangeArchiver.h"

#include <QHash>
#include <QPointer>

#include "entry/OperatingPositionRadioSink.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "log/SentExchangeBuilder.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace {
UserDefaults& defaults()
{
    return UserDefaults::standard();
}

// Finds the position of a log. The constructor adds the entry and the destructor removes it, so an
// entry does not outlast its position.
QHash<const Log*, OperatingPosition*>& positions()
{
    static QHash<const Log*, OperatingPosition*> byLog;
    return byLog;
}
} // namespace

// Null when the focus is neither 0 nor 1. The pointer leads into the line itself, so it shows
// later edits and must not be kept beyond the line.
const TransientQso* OperatingPosition::transmitFocusQso() const
{
    const QsoEntryController* line = entryControllerWithTransmitFocus();
    return line ? &line->qso() : nullptr;
}

OperatingPosition::OperatingPosition(Log& log, QObject* parent) : QObject(parent), m_log(log)
{
    Q_ASSERT(!positions().contains(&log));
    positions().insert(&log, this);
    // Both lines must exist before setTransmitFocus and configureEntryControllers run below, as
    // these use them without a null check.
    m_run = new QsoEntryController(false, this);
    m_pounce = new QsoEntryController(true, this);
    // What the log tells its lines.
    connect(&log, &Log::rulesChanged, this, &OperatingPosition::configureEntryControllers);
    connect(&log, &Log::sentExchangeChanged, this, &OperatingPosition::updateSentExchanges);
    connect(&log, &Log::truncated, this, &OperatingPosition::clearEntryLines);
    connect(&log, &Log::contentsReplaced, this, [this] {
        clearEntryLines();
        configureEntryControllers();
    });
    connect(&log, &Log::exchangeLearnt, this, &OperatingPosition::learnExchange);
    connect(&log, &Log::exchangesLearnt, this, &OperatingPosition::learnExchanges);
    // The prompt follows the focus and the serials.
    connect(this, &OperatingPosition::transmitFocusChanged, this, &OperatingPosition::setSentExchangePromptString);
    connect(&log, &Log::qsosChanged, this, &OperatingPosition::setSentExchangePromptString);

    // The focus is 0 already, so no TransmitFocusDidChange is posted, but the call still sets the
    // colours, tells the radio hook and emits the signals.
    setTransmitFocus(0);
    configureEntryControllers();
    // The exchange history learns the QSOs the log holds (each that counts), on its own thread
    // while the position and its window are made; whoever asks the history waits for it.
    ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
    // The rules are compared by address: learnLog is used only when the log and the run line's
    // host share the same rules object. Otherwise the history learns by the host's rules.
    if (std::shared_ptr<const ContestRulesBase> rules = log.sharedRules(); rules.get() == m_run->host()->rules())
        history.learnLog(log.persistentQsos(), std::move(rules));
    else
        history.updateAll(log.persistentQsos(), m_run->host()->rules());
    changeKeyboardFocusToRun();
    setSentExchangePromptString();
}

OperatingPositionRadioSink& OperatingPosition::radioSink()
{
    if (!m_radioSink)
        m_radioSink = std::make_unique<OperatingPositionRadioSink>(*this);
    return *m_radioSink;
}

// The radio sink goes first (the hub must not reach lines that are going), then the lines:
// they ask the position while they go.
OperatingPosition::~OperatingPosition()
{
    // The history learns this log's QSOs on its own thread, asking the log's rules, which read
    // the log: that ends before the log can go.
    ExchangeArchiver::sharedExchangeArchiver().waitForLearning();
    m_radioSink.reset();
    delete m_pounce;
    // Nulled at once, so that anything asking for the pounce line while the run line is being
    // deleted gets null and not a dangling pointer.
    m_pounce = nullptr;
    delete m_run;
    m_run = nullptr;
    // Removed last, so forLog still finds this position while its lines are going.
    positions().remove(&m_log);
}

OperatingPosition* OperatingPosition::forLog(const Log* log)
{
    return log ? positions().value(log) : nullptr;
}

void OperatingPosition::later(double seconds, std::function<void(OperatingPosition&)> fn)
{
    // A log can be gone, or closed while its object still exists. Both are tested when the timer
    // fires, not when it is set, and the log is touched only if the guard still holds.
    QPointer<Log> guard(&m_log);
    Clock::shared().singleShot(seconds, this, [guard, this, fn = std::move(fn)] {
        if (guard && guard->store().isOpen())
            fn(*this);
    });
}

// ---- focus ----

void OperatingPosition::setKeyboardFocus(qint64 f)
{
    m_keyboardFocus = f;
    // Rebuilt before the signal, so listeners that read the prompt see the one for the new focus.
    setSentExchangePromptString();
    emit keyboardFocusChanged(f);
}

// Stores the focus first, then tells the radio hook, the lines and the listeners, so whoever asks
// back gets the new value. The hook and the signals fire on every call; only the notification is
// limited to a real change.
void OperatingPosition::setTransmitFocus(qint64 n)
{
    const qint64 old = m_transmitFocus;
    m_transmitFocus = n;
    if (m_log.environment().transmitRadioFocusDidChange)
        m_log.environment().transmitRadioFocusDidChange(n);
    const QColor red(Qt::red), plain(Qt::black);
    // At most one serial is red: focus 1 gives a black run and a red pounce serial, and a focus
    // other than 0 or 1 leaves both black.
    m_runSerialColor = n == 0 ? red : plain;
    m_pounceSerialColor = n == 1 ? red : plain;
    m_run->setSerialIsRed(n == 0);
    m_pounce->setSerialIsRed(n == 1);
    if (n != old)
        NotificationCenter::defaultCenter().post(QStringLiteral("TransmitFocusDidChange"), this,
                                                 {{QStringLiteral("TransmitFocus"), n}});
    emit transmitFocusChanged(n);
    emit m_run->transmitFocusObserved(n);
    emit m_pounce->transmitFocusObserved(n);
}

void OperatingPosition::post1T2RSwapNotification(qint64 transmit, bool pending)
{
    if (defaults().integer(QStringLiteral("RadioConfiguration")) != 2)
        return;
    NotificationCenter::defaultCenter().post(
        QStringLiteral("Radio1T2RRunPounceSwapNotification"), nullptr,
        {{QStringLiteral("TransmitFocus"), transmit}, {QStringLiteral("1T2RSwapPending"), pending}});
}

void OperatingPosition::configureEntryControllers()
{
    const Exchange sent(m_log.category().sentExchange.exchangeAsData());
    for (QsoEntryController* line : {m_pounce, m_run}) {
        line->wipe();
        line->qso().sentExchange = sent;
        // The report follows each line's own mode, so it is set per line after the shared
        // exchange, which would overwrite it.
        line->qso().sentExchange.setReport(QsoEntryController::defaultReportForQsoModeName(line->qso().mode()));
    }
}

void OperatingPosition::clearEntryLines()
{
    m_run->clear();
    m_pounce->clear();
}

QString OperatingPosition::hisCall() const
{
    QsoEntryController* line = entryControllerWithTransmitFocus();
    return line ? line->qso().receivedExchange.call() : QString();
}

bool OperatingPosition::activeEntryBoxIsEmpty() const
{
    QsoEntryController* line = entryControllerWithKeyboardFocus();
    if (!line)
        return true;
    const TransientQso& q = line->qso();
    // A default report does not count as input. With nothing else entered, reports of "599" and
    // "59" leave the line empty, while "579", or a blank report, on either side makes it count as
    // filled.
    auto isDefault = [](const QString& r) { return r == u"599" || r == u"59"; };
    return q.receivedExchange.isWiped() && q.notes.isEmpty() && isDefault(q.receivedExchange.report()) &&
           isDefault(q.sentExchange.report());
}

// ---- logging from a line ----

void OperatingPosition::logQsoForController(QsoEntryController* e)
{
    if (!e)
        return;
    e->setStatus(QString(), false);
    if (defaults().boolean(QStringLiteral("RefuseToLogAnyQSOs"))) {
        e->setStatus(QStringLiteral("✦ Logging is disabled ✦"), false);
        return;
    }
    if (!e->validateHisCall()) {
        m_log.window().select();
        e->setStatus(QStringLiteral("✦ Will not log invalid call ✦"), true);
        return;
    }
    // From here on each failing exit lowers this flag before it returns. A new early return must
    // do the same, or the log stays marked as committing.
    m_log.setCommitingQso(true);
    e->prepareToCommitQso();
    // Checked after prepareToCommitQso, so completeness is judged on the QSO in the form that
    // would be stored.
    if (defaults().boolean(QStringLiteral("refuseCommitOnIncompleteQso")) &&
        !m_log.contestRules()->isExchangeComplete(e->qso(), nullptr)) {
        m_log.window().select();
        e->setStatus(QStringLiteral("✦ Will not log incomplete QSO ✦"), true);
        m_log.setCommitingQso(false);
        return;
    }
    QLError error;
    // The disk writes the QSO while the line is wiped and the log counts it; completeLogging
    // returns once it is on the disk.
    if (!m_log.logQsoWhileFlushing(e->qso(), e->isPounce(), &error)) {
        // The line is not wiped on this path, so the operator keeps the entry and can try again.
        m_log.setCommitingQso(false);
        e->setStatus(QStringLiteral("✦ QSO not saved ✦"), true);
        m_log.reportFailure(error);
        return;
    }
    // The serial now belongs to the logged QSO. Blanking it first means the wipe finds no serial
    // on the line.
    e->qso().sentExchange.setSerial(QString());
    e->wipe();
    // Sets the focus to the value it already has: setKeyboardFocus emits even without a change, so
    // listeners are told again now that the line is empty.
    if (m_keyboardFocus == 1)
        changeKeyboardFocusToPounce();
    else if (m_keyboardFocus == 0)
        changeKeyboardFocusToRun();
    m_log.completeLogging();
    // The line was wiped while the QSO was being committed, when checks are held back: its
    // pane of matches is emptied now.
    if (const auto& partials = EntryServices::shared().partials)
        partials->doCheckPartials(QString(), e);
}

void OperatingPosition::correctLastQso()
{
    if (!m_log.hasQsoToCorrect())
        return;
    QsoEntryController* e = entryControllerWithKeyboardFocus();
    if (!e)
        return;
    // Comes before the emptiness test, which therefore sees the prepared entry.
    e->prepareToCommitQso();
    if (activeEntryBoxIsEmpty())
        return;
    // The line is wiped only through this callback, so the entry stays until the log calls it.
    m_log.correctLastQsoWithEntry(e->qso(), m_keyboardFocus, [e] { e->wipe(); });
}

// ---- sent exchange and prompt ----

void OperatingPosition::updateSentExchanges()
{
    for (QsoEntryController* line : {m_run, m_pounce}) {
        if (!line)
            continue;
        // A serial the line has reserved stays with it, so it can still be given back.
        const QString reserved = line->qso().sentExchange.serial();
        // Replaces the whole sent exchange, serial and report included, so both are put back
        // afterwards: a line holding serial 12 keeps 12. What was received on the line is left
        // alone, unlike in configureEntryControllers.
        line->qso().sentExchange = m_log.category().sentExchange;
        line->qso().sentExchange.setSerial(reserved);
        line->qso().sentExchange.setReport(QsoEntryController::defaultReportForQsoModeName(line->qso().mode()));
        emit line->displayChanged();
    }
    setSentExchangePromptString();
}

void OperatingPosition::setSentExchangePromptString()
{
    const SentExchangeRules rules = SentExchangeRules::fromRules(m_log.contestRules());
    SentExchangePromptInput in;
    const LogEnvironment& env = m_log.environment();
    // The provider may be unset, and calling an empty std::function throws, so it is tested first.
    in.practiceEnabled = env.practiceEnabled && env.practiceEnabled();
    const UserDefaults& d = defaults();
    // With RadioConfiguration 0 the prompt follows the keyboard, otherwise the transmitter: with
    // setting 1, keyboard on pounce and transmit on run, the run line's serial is used.
    const qint64 focus =
        d.integer(QStringLiteral("RadioConfiguration")) == 0 ? m_keyboardFocus : m_transmitFocus;
    if (QsoEntryController* line = focus == 0 ? m_run : m_pounce)
        in.lineSentSerial = line->qso().sentExchange.serial();
    in.nextSerialNumber = m_log.summary().nextSerialNumber;
    in.leadingZeros = d.boolean(QStringLiteral("SendSerialLeadingZeros"));
    in.serialPrecision = int(d.integer(QStringLiteral("SerialNumberPrecision")));
    const QString prompt = SentExchangeBuilder::prompt(rules, m_log.category().sentExchange, in);
    // This runs on every focus call and whenever the log's QSOs change, so an equal prompt stops
    // here and listeners hear only of real changes.
    if (prompt == m_sentExchangePrompt)
        return;
    m_sentExchangePrompt = prompt;
    emit sentExchangePromptStringChanged(prompt);
}
