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
