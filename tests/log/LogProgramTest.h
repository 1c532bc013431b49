#pragma once
// A fixture for tests that drive the program as a whole: the application controller with its
// menus and the log commands installed, the clock at a fixed time, and on tear-down the open
// log closed and every hook taken back.
#include <gtest/gtest.h>
#include <QDateTime>

#include "app/wiring/LogWindowProgram.h"
#include "app/AppController.h"
#include "app/ProgramDefaults.h"
#include "log/LogDocumentController.h"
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

    TestProfile profile;
    AppController* app = nullptr;
};
