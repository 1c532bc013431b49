#pragma once
// The program as its launch wires it, offscreen, inside a test program: every component
// connected, the launch sequence run, the real log windows, the File menu's commands, and keys
// typed into the window that has them, one at a time, as an operator types. The caller
// provides the isolated profile (settings file, application folder, clock and the recorder
// that answers file choices) before making one.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/LogWindowProgram.h"
#include "contest/RulesServices.h"
#include "entry/EntryServices.h"
#include "entry/LogDocumentController.h"
#include "model/Countries.h"
#include "io/SerialPortRegistry.h"
#include "ui/MenuRouter.h"
#include "ui/contest/ContestChooserWindow.h"
#include "ui/log/LogWindow.h"
#include "support/AlertRecorder.h"
#include "support/FakeEnumerator.h"

class RunningProgram {
public:
    // ports: the serial ports the system lists (none by default).
    explicit RunningProgram(AlertRecorder& alerts, const QList<SerialPortDescription>& ports = {}) : m_alerts(alerts)
    {
        auto listed = std::make_unique<FakeEnumerator>();
        listed->ports = ports;
        m_ports.setEnumerator(std::move(listed));
        m_previousHistory = RulesServices::exchangeHistory();
        SerialPortRegistry::setShared(&m_ports);
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        ProgramComponents::connectAll();
        app = AppController::sharedInstance();
        app->setTerminator([] {});
        app->awakeFromNib();
        LogWindowProgram::installLogCommands();
        app->applicationDidFinishLaunching();
        drain();
    }
    ~RunningProgram()
    {
        LogDocumentController::shared().closeCurrentLog();
        LogDocumentController::shared().setContestChooser(nullptr);
        LogDocumentController::shared().setWindowHooks(nullptr);
        // The radio hub lives as long as the program, as it does at launch.
        EntryServices::shared().reset();
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
        RulesServices::setExchangeHistory(m_previousHistory);
        // Other tests expect the shared country tables empty.
        if (m_loadedCountries)
            Countries::sharedCountries().loadDatabaseFromPath(QString());
        SerialPortRegistry::setShared(nullptr);
        drain();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Lets the work queued on the main thread (focus moves, status lines) land.
    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The program's country database reads the country file in place; false when it is absent.
    bool loadCountryFile(const QString& path)
    {
        if (path.isEmpty() || !QFile::exists(path))
            return false;
        m_loadedCountries = true;
        return Countries::sharedCountries().loadDatabaseFromPath(path);
    }

    QAction* menu(const QString& title, const QString& item) const { return app->menuRouter().action(title, item); }

    // File > New Log, the contest chosen in the chooser and the file named as the operator would.
    LogWindow* newLog(const QString& contest, const QString& path)
    {
        m_alerts.answerNextFile(path);
        QTimer::singleShot(0, qApp, [contest] {
            if (auto* w = qobject_cast<ContestChooserWindow*>(QApplication::activeModalWidget())) {
                w->controller().setSelectedContestName(contest);
                w->okButton()->click();
            }
        });
        menu(QStringLiteral("File"), QStringLiteral("New Log"))->trigger();
        return p_front();
    }
    // File > Open Log…
    LogWindow* openLog(const QString& path)
    {
        m_alerts.answerNextFile(path);
        menu(QStringLiteral("File"), QStringLiteral("Open Log…"))->trigger();
        return p_front();
    }
    // File > Export Cabrillo…; the file's text, empty when nothing was written.
    QByteArray exportCabrillo(const QString& path)
    {
        m_alerts.answerNextFile(path);
        menu(QStringLiteral("File"), QStringLiteral("Export Cabrillo…"))->trigger();
        drain();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Keys typed into the front window, each going wherever the program has put the keyboard
    // focus by then: " " is the space bar, "\n" Return, "\t" Tab, "\x19" Shift-Tab, "\b"
    // Backspace; any other character is typed as itself.
    static void typeKeys(const QString& keys)
    {
        for (QChar c : keys) {
            QWindow* window = QGuiApplication::focusWindow();
            QWidget* target = QApplication::focusWidget();
            switch (c.unicode()) {
            case u' ': key(window, target, Qt::Key_Space, QStringLiteral(" ")); break;
            case u'\n': key(window, target, Qt::Key_Return, QStringLiteral("\r")); break;
            case u'\t': key(window, target, Qt::Key_Tab, QStringLiteral("\t")); break;
            case u'\b': key(window, target, Qt::Key_Backspace, QStringLiteral("\b")); break;
            case u'\x19': key(window, target, Qt::Key_Backtab, QString(), Qt::ShiftModifier); break;
            default: {
                // A printable key's code is its capital's Latin-1 code.
                const QChar upper = c.toUpper();
                key(window, target, upper.unicode() < 256 ? Qt::Key(upper.unicode()) : Qt::Key_unknown, QString(c));
            }
            }
            drain();
        }
    }

    AppController* app = nullptr;

private:
    static void key(QWindow* window, QWidget* target, Qt::Key code, const QString& text,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Through the window system when there is a focus window (as a real key arrives),
        // else straight to the focused widget.
        if (window)
            QTest::sendKeyEvent(QTest::Click, window, code, text, modifiers);
        else if (target)
            QTest::sendKeyEvent(QTest::Click, target, code, text, modifiers);
    }
    LogWindow* p_front()
    {
        drain();
        LogWindow* w = LogWindow::current();
        if (w) {
            w->show();
            QApplication::setActiveWindow(w);
            w->activateWindow();
            drain();
        }
        return w;
    }

    AlertRecorder& m_alerts;
    SerialPortRegistry m_ports{std::make_unique<FakeEnumerator>()};
    std::shared_ptr<const ExchangeHistoryLookup> m_previousHistory;
    bool m_loadedCountries = false;
};
