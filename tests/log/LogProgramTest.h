#pragma once
// A fixture for tests that drive the program as a whole: the application controller with its
// menus and the log commands installed, the clock at a fixed time, and on tear-down the open
// log closed and every hook taken back.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "app/wiring/LogWindowProgram.h"
#include "app/AppController.h"
#include "app/ProgramDefaults.h"
#include "entry/LogDocumentController.h"
#include "ui/MenuRouter.h"
#include "ui/contest/ContestChooserWindow.h"
#include "ui/log/LogWindow.h"
#include "support/TestProfile.h"
#include "LogTestSupport.h"

// Gives the program's log commands other rules for the life of the scope, then the rules they
// had (the catalogue's unless a test set others).
class RulesFactoryScope {
public:
    explicit RulesFactoryScope(LogRulesFactory factory)
        : m_previous(LogDocumentController::shared().environment().rulesFactory)
    {
        LogDocumentController::shared().setRulesFactory(std::move(factory));
    }
    ~RulesFactoryScope() { LogDocumentController::shared().setRulesFactory(std::move(m_previous)); }
    RulesFactoryScope(const RulesFactoryScope&) = delete;
    RulesFactoryScope& operator=(const RulesFactoryScope&) = delete;

private:
    LogRulesFactory m_previous;
};

class LogProgramTest : public ::testing::Test {
protected:
    void startProgram(const QDateTime& now)
    {
        profile.clock().setNow(now);
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        app = AppController::sharedInstance();
        app->setTerminator([] {});
        app->awakeFromNib();
        LogWindowProgram::installLogCommands();
    }
    void stopProgram()
    {
        LogDocumentController::shared().closeCurrentLog();
        LogDocumentController::shared().setContestChooser(nullptr);
        LogDocumentController::shared().setWindowHooks(nullptr);
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
        LogFixtureBase::settle();
    }

    // A Sweepstakes entry from W1XYZ, section CT, class A, check 72, in a contest that began an
    // hour ago and runs 30 hours.
    void enterSweepstakesFromConnecticut(Log& log)
    {
        Exchange sent = log.category().sentExchange;
        sent.setCall(QStringLiteral("W1XYZ"));
        sent.setInfo(QStringLiteral("CT"));
        sent.setPrecedence(QStringLiteral("A"));
        sent.setCheck(QStringLiteral("72"));
        QLError error;
        ASSERT_TRUE(log.setCategorySentExchange(sent, &error)) << error.recoverySuggestion.toStdString();
        ContestEvent event = log.contestEvent();
        event.startDate = profile.clock().now().addSecs(-3600);
        event.duration = 30 * 3600;
        ASSERT_TRUE(log.setContestEvent(event, &error)) << error.recoverySuggestion.toStdString();
    }

    // Picks the contest in the chooser window once it opens, and confirms.
    static void chooseInTheChooser(const QString& name)
    {
        QTimer::singleShot(0, qApp, [name] {
            auto* w = qobject_cast<ContestChooserWindow*>(QApplication::activeModalWidget());
            ASSERT_TRUE(w);
            for (QAction* group : w->contestNamesButton()->menu()->actions())
                if (group->menu())
                    for (QAction* item : group->menu()->actions())
                        if (item->text() == name)
                            item->trigger();
            w->okButton()->click();
        });
    }
    // A new log in the file with File › New Log and the contest picked in the chooser.
    LogWindow* newLogThroughChooser(const QString& name, const QString& file)
    {
        profile.alerts().answerNextFile(file);
        chooseInTheChooser(name);
        QAction* a = app->menuRouter().action(QStringLiteral("File"), QStringLiteral("New Log"));
        if (!a)
            return nullptr;
        a->trigger();
        return LogWindow::current();
    }
    // Saves a new log of the contest in the file, then opens it with File › Open Log…: the
    // reopened log, or null with the failure reported.
    Log* saveAndReopen(const QString& file, const QString& name)
    {
        {
            LogEnvironment e = LogDocumentController::shared().environment();
            QLError error;
            auto saved = Log::createNew(file, name, e, &error);
            if (!saved) {
                ADD_FAILURE() << error.recoverySuggestion.toStdString();
                return nullptr;
            }
        }
        profile.alerts().answerNextFile(file);
        app->menuRouter().action(QStringLiteral("File"), QStringLiteral("Open Log…"))->trigger();
        Log* reopened = LogDocumentController::shared().currentLog();
        if (reopened) {
            EXPECT_EQ(reopened->summary().contestName, name);
        }
        return reopened;
    }

    TestProfile profile;
    AppController* app = nullptr;
};
