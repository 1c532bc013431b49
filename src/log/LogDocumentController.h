#pragma once
// The open log of the program: new and open commands, the current log, logging
// from the menu. Holds the choices the contest chooser and the operators menu
// will provide (selected contest, selected operator) until they exist.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "log/Log.h"

class AppController;
class MenuRouter;

class LogDocumentController : public QObject {
    Q_OBJECT
public:
    static LogDocumentController& shared();
    // Puts the log commands into the application's menus (once per application object).
    void install(MenuRouter& menus);

    // Makes the window of a log that has become current; none without one.
    using WindowFactory = std::function<QObject*(Log*)>;
    void setWindowFactory(WindowFactory factory) { m_windowFactory = std::move(factory); }
    // Rules by contest name for new and opened logs; the contest catalogue's unless set.
    void setRulesFactory(LogRulesFactory factory)
    {
        m_rulesFactory = std::move(factory);
        m_rulesFactorySet = true;
    }

    static QString selectedContestName();
    static void setSelectedContestName(const QString& name);
    static QString selectedOperatorCall();

    // The commands. Files come from the alert presenter's file choice.
    Log* newLog();
    Log* openLog(const QString& path = {});
    void logIt();
    void closeCurrentLog();

    Log* currentLog() const { return m_log.get(); }
    QObject* currentWindow() const { return m_window; }
    LogEnvironment environment() const;

signals:
    void currentLogChanged(Log* log);

private:
    LogDocumentController() = default;
    Log* p_makeCurrent(std::unique_ptr<Log> log);

    std::unique_ptr<Log> m_log;
    QObject* m_window = nullptr;
    WindowFactory m_windowFactory;
    LogRulesFactory m_rulesFactory;
    bool m_rulesFactorySet = false;
};
