#pragma once
// The open log of the program: new and open commands, the current log with its operating
// position (the pair the program works with), logging from the menu. Holds the choices the
// contest chooser and the operators menu will provide (selected contest, selected operator)
// until they exist.
#include <functional>
#include <memory>
#include <QObject>
#include <QString>

#include "entry/OperatingPosition.h"
#include "log/Log.h"


class LogDocumentController : public QObject {
    Q_OBJECT
public:
    static LogDocumentController& shared();

    // Makes the window of a log that has become current (over its operating position); none
    // without one.
    using WindowFactory = std::function<QObject*(OperatingPosition*)>;
    void setWindowFactory(WindowFactory factory) { m_windowFactory = std::move(factory); }
    // Rules by contest name for new and opened logs; the contest catalogue's unless set.
    void setRulesFactory(LogRulesFactory factory)
    {
        m_rulesFactory = std::move(factory);
        m_rulesFactorySet = true;
    }

    // The log window's hooks given to every log made from now on.
    void setWindowHooks(std::shared_ptr<LogWindowHooks> hooks) { m_windowHooks = std::move(hooks); }
    // Told the new transmit focus whenever a log's changes (the transmitting radio's hook).
    void setTransmitRadioFocusHook(std::function<void(qint64)> hook) { m_transmitFocusHook = std::move(hook); }
    // Asked before a new log: answers a contest name, or "Cancel" for no new log.
    void setContestChooser(std::function<QString()> chooser) { m_contestChooser = std::move(chooser); }

    static QString selectedContestName();
    static void setSelectedContestName(const QString& name);
    static QString selectedOperatorCall();

    // What the program tells every log made from now on: whether the contest simulator runs.
    // Without it no log sees a simulator.
    void setPracticeProvider(std::function<bool()> provider) { m_practiceEnabled = std::move(provider); }
    // The multi-operator network every log made from now on reports its changes to.
    void setPeers(std::shared_ptr<LogPeers> peers) { m_peers = std::move(peers); }

    // The commands. Files come from the alert presenter's file choice.
    Log* newLog();
    Log* openLog(const QString& path = {});
    void logIt();
    void closeCurrentLog();

    Log* currentLog() const { return m_log.get(); }
    // The entry lines, focus and message sequencing of the current log; null without one.
    OperatingPosition* currentPosition() const { return m_position.get(); }
    // The operating position over log when it is the current log; null otherwise.
    OperatingPosition* positionForLog(const Log* log) const
    {
        return log && log == m_log.get() ? m_position.get() : nullptr;
    }
    QObject* currentWindow() const { return m_window; }
    LogEnvironment environment() const;

signals:
    // A log is about to become current: its window is made, the previous log is closed.
    void logWillBecomeCurrent(Log* log);
    void currentLogChanged(Log* log); // nullptr when the current log closes

private:
    LogDocumentController() = default;
    Log* p_makeCurrent(std::unique_ptr<Log> log);

    std::unique_ptr<Log> m_log;
    std::unique_ptr<OperatingPosition> m_position; // over m_log; goes before it
    QObject* m_window = nullptr;
    WindowFactory m_windowFactory;
    LogRulesFactory m_rulesFactory;
    bool m_rulesFactorySet = false;
    std::shared_ptr<LogWindowHooks> m_windowHooks;
    std::function<void(qint64)> m_transmitFocusHook;
    std::function<QString()> m_contestChooser;
    std::function<bool()> m_practiceEnabled;
    std::shared_ptr<LogPeers> m_peers;
};
