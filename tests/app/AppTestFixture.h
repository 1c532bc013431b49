#pragma once
#include "app/AppController.h"
#include "app/ProgramDefaults.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"
#include "support/QtPrinters.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <memory>
#include <QCoreApplication>

// A fresh profile with every default registered and a new application object that does not
// end the test program when it quits.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = std::make_unique<TestProfile>();
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        app = AppController::sharedInstance();
        app->setTerminator([this] { ++terminations; });
    }
    void TearDown() override
    {
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
        profile.reset();
    }
    // Lets queued main-thread work (status lines, window requests) run.
    static void drain() { QCoreApplication::processEvents(); }

    std::unique_ptr<TestProfile> profile;
    AppController* app = nullptr;
    int terminations = 0;
};
