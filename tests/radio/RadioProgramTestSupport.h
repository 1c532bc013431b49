#pragma once
// The running program offscreen as the radio wiring tests meet it, step by step as a new user
// goes: launched over the serial ports a registry lists, a new log made through the contest
// chooser, the Radios window's first tab, a type picked from its maker's menu, a port chosen by
// its name or a device typed by its path, and a QSO typed on the run line.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/LogWindowProgram.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "io/SerialPortRegistry.h"
#include "radio/RadioTypes.h"
#include "entry/LogDocumentController.h"
#include "entry/EntryServices.h"
#include "support/EventWait.h"
#include "support/TestProfile.h"
#include "ui/MenuRouter.h"
#include "ui/contest/ContestChooserWindow.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogWindow.h"
#include "ui/radio/RadioConnectionSettingsPane.h"
#include "ui/radio/RadioTabView.h"

namespace radioprogram {

using testsupport::drainEvents;

// The program's hub lives on into the next test: radio 1 goes back to the simulated radio,
// disabled, the log and its windows close and the program's shared parts are reset.
inline void closeAndReturnToThePhantomRadio()
{
    UserDefaults::standard().setString("Radio1TypeName", RadioTypes::phantomTypeName());
    UserDefaults::standard().setBool("Radio1IsEnabled", true);
    drainEvents();
    UserDefaults::standard().setBool("Radio1IsEnabled", false);
    drainEvents();
    LogDocumentController::shared().closeCurrentLog();
    LogDocumentController::shared().setContestChooser(nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    AppController::resetSharedInstanceForTesting();
    AppController::clearHooks();
    RadioController::sharedInstance()->setLinks({});
    EntryServices::shared().reset();
    SerialPortRegistry::setShared(nullptr);
    drainEvents();
}

// Starts the program over the registry's ports (the registry must outlive the test), with a
// fresh hub that observes the test profile's settings and one radio configured.
inline AppController* launch(SerialPortRegistry& registry)
{
    delete RadioController::sharedInstance();
    SerialPortRegistry::setShared(&registry);
    ProgramDefaults::registerAll();
    AppController::clearHooks();
    ProgramComponents::connectAll();
    AppController* app = AppController::sharedInstance();
    app->setTerminator([] {});
    app->awakeFromNib();
    LogWindowProgram::installLogCommands();
    app->applicationDidFinishLaunching();
    drainEvents();
    UserDefaults::standard().setInteger("RadioConfiguration", 0);
    return app;
}

// File ▸ New Log with the chooser's first choice (CQ World Wide DX Contest CW), saved in dir.
inline LogWindow* newLog(AppController* app, TestProfile& profile, const QTemporaryDir& dir)
{
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("CQ World Wide DX Contest CW.ql-binary")));
    QTimer::singleShot(0, qApp, [] {
        if (auto* w = qobject_cast<ContestChooserWindow*>(QApplication::activeModalWidget()))
            w->okButton()->click();
    });
    app->menuRouter().action("File", "New Log")->trigger();
    return LogWindow::current();
}

// Radio ▸ Radios…, and the window's tab of radio 1 (null when it did not open).
inline RadioTabView* radiosTab(AppController* app)
{
    app->menuRouter().action("Radio", "Radios…")->trigger();
    drainEvents();
    RadioTabView* tab = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Radios")
            tab = w->findChild<RadioTabView*>("RadioOne");
    return tab;
}

// The type's item of the maker's submenu of the tab's type menu.
inline void pickType(RadioTabView* tab, const QString& maker, const QString& type)
{
    for (QAction* g : tab->typeButton()->menu()->actions())
        if (g->menu() && g->text() == maker)
            for (QAction* leaf : g->menu()->actions())
                if (leaf->text() == type)
                    leaf->trigger();
}

// The port chosen by the name the registry lists; false when the list lacks it.
inline bool choosePort(RadioTabView* tab, const QString& name)
{
    QComboBox* box = tab->connectionPane()->portBox();
    const int at = box->findText(name);
    if (at < 0)
        return false;
    box->setCurrentIndex(at);
    emit box->activated(at);
    return true;
}

// A device's path typed into the connection settings' path field and taken with Return, key
// by key as the operator types it.
inline void typePortPath(RadioTabView* tab, const QString& path)
{
    QLineEdit* field = tab->connectionPane()->portPathField();
    field->setFocus();
    QTest::keyClicks(field, path);
    QTest::keyClick(field, Qt::Key_Return);
    drainEvents();
}

// The call and one exchange word typed on the run line and logged with Return.
inline void logOnRunLine(LogWindow* window, const char* call, const char* exchange)
{
    QApplication::setActiveWindow(window);
    QsoEntryTextField* field = window->entryLines()->runLine()->field(0);
    field->setFocus();
    QTest::keyClicks(field, call);
    QTest::keyClick(field, Qt::Key_Space);
    drainEvents();
    QTest::keyClicks(QApplication::focusWidget(), exchange);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    drainEvents();
}

} // namespace radioprogram
