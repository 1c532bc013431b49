/*
 * Creates or opens logs and keeps one of them current, together with its operating position and
 * window. The new and open commands both settle a path, have Log make the object with
 * environment(), and hand it to p_makeCurrent, which closes the previous log before installing the
 * next. A cancelled choice or a failure returns null before that step, so the log already open
 * stays current. The setters' hooks reach a log through the environment built when it is made, so
 * they must be set beforehand.
 */
#include "entry/LogDocumentController.h"

#include "log/LogContestRules.h"
#include "model/Exchange.h"

#include <QFileInfo>

#include "platform/AlertPresenter.h"
#include "platform/AppInfo.h"
#include "platform/Error.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

namespace {
QString& selectedContest()
{
    static QString name = QStringLiteral("General Logging");
    return name;
}
} // namespace

LogDocumentController& LogDocumentController::shared()
{
    // Never deleted, so its destructor does not run during static destruction at exit.
    static LogDocumentController* instance = new LogDocumentController();
    return *instance;
}

QString LogDocumentController::selectedContestName()
{
    return selectedContest();
}

void LogDocumentController::setSelectedContestName(const QString& name)
{
    selectedContest() = name;
}

QString LogDocumentController::selectedOperatorCall()
{
    const QString call = UserDefaults::standard().string(QStringLiteral("MyCall"));
    return call.isEmpty() ? QStringLiteral("--") : call;
}

LogEnvironment LogDocumentController::environment() const
{
    LogEnvironment env;
    // The flag decides, not whether the factory is empty: an empty factory that was set is passed
    // on as it is.
    env.rulesFactory =
        m_rulesFactorySet ? m_rulesFactory : LogRulesFactory(&LogContestRules::fromCatalogue);
    env.stationName = [] { return AppInfo::stationName(); };
    env.practiceEnabled = m_practiceEnabled;
    // A callable rather than a value, so a log that asks again after MyCall has changed gets the
    // new call.
    env.selectedOperatorCall = [] { return selectedOperatorCall(); };
    env.window = m_windowHooks;
    env.transmitRadioFocusDidChange = m_transmitFocusHook;
    if (m_peers)
        env.peers = m_peers;
    return env;
}

Log* LogDocumentController::newLog()
{
    if (m_contestChooser) {
        const QString choice = m_contestChooser();
        if (choice.isEmpty() || choice == QLatin1String("Cancel"))
            return nullptr;
        // Remembered at once: the selection stays even if the file choice below is cancelled.
        setSelectedContestName(choice);
    }
    const QString contest = selectedContestName();
    FileChoice choice;
    choice.kind = FileChoice::Kind::Save;
    choice.title = tr("New Log");
    choice.proposedName = contest + QStringLiteral(".") + QString::fromLatin1(Log::kFileSuffix);
    choice.allowedSuffixes = {QString::fromLatin1(Log::kFileSuffix)};
    QString path = AlertPresenter::shared().chooseFile(choice);
    if (path.isEmpty())
        return nullptr;
    // suffix() is the text after the last dot, so a name such as "Field.Day" still gets the log
    // suffix appended.
    if (QFileInfo(path).suffix() != QLatin1String(Log::kFileSuffix))
        path += QStringLiteral(".") + QString::fromLatin1(Log::kFileSuffix);
    QLError error;
    auto log = Log::createNew(path, contest, environment(), &error);
    if (!log) {
        AlertPresenter::shared().showError(error);
        return nullptr;
    }
    if (log->contestRules() && log->contestRules()->contestName() != contest)
        StatusLog::shared().informUser(
            tr("The rules of %1 are not built yet: the log %2 logs with General Logging rules.")
                .arg(contest, QFileInfo(path).fileName()),
            true);
    return p_makeCurrent(std::move(log));
}

Log* LogDocumentController::openLog(const QString& given)
{
    QString path = given;
    if (path.isEmpty()) {
        FileChoice choice;
        choice.kind = FileChoice::Kind::Open;
        choice.title = tr("Open Log");
        choice.allowedSuffixes = {QString::fromLatin1(Log::kFileSuffix)};
        path = AlertPresenter::shared().chooseFile(choice);
        if (path.isEmpty())
            return nullptr;
    }
    QLError error;
    auto log = Log::openFile(path, environment(), &error);
    if (!log) {
        AlertPresenter::shared().showError(error);
        return nullptr;
    }
    return p_makeCurrent(std::move(log));
}

Log* LogDocumentController::p_makeCurrent(std::unique_ptr<Log> log)
{
    closeCurrentLog();
    m_log = std::move(log);
    m_position = std::make_unique<OperatingPosition>(*m_log);
    if (m_windowFactory)
        m_window = m_windowFactory(m_position.get());
    emit logWillBecomeCurrent(m_log.get());
    // The provider looks up the current log at each call and captures no pointer, so it answers
    // false once no log is open.
    Exchange::setInfoMightBeSerialProvider([] {
        Log* log = shared().currentLog();
        return log && log->contestRules() && log->contestRules()->infoMightBeSerial();
    });
    emit currentLogChanged(m_log.get());
    return m_log.get();
}

void LogDocumentController::closeCurrentLog()
{
    if (!m_log)
        return;
    // No log is current from here on; listeners let go of this one while it still exists.
    std::unique_ptr<Log> closing = std::move(m_log);
    // currentLog() already answers null here, while the position and window still exist for
    // listeners to detach from.
    emit currentLogChanged(nullptr);
    delete m_window;
    m_window = nullptr;
    // The position holds a reference to the log and its destructor still uses it, so it goes
    // before the log closes.
    m_position.reset();
    closing->close();
}

void LogDocumentController::logIt()
{
    if (m_position)
        m_position->logIt();
}
