// The catalogue joins the program at the end of launch (offscreen start-up).
#include <gtest/gtest.h>

#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "contest/ContestInformation.h"
#include "support/TestProfile.h"

// Steps the shared controller through launch by hand and queries the catalogue on both sides of
// applicationDidFinishLaunching, so filling it too early fails just as never filling it does.
TEST(ContestStartup, LaunchCreatesTheCatalogue)
{
    TestProfile profile;
    ProgramDefaults::registerAll();
    AppController::clearHooks();
    // A catalogue left by an earlier test in this process would break the empty checks below.
    ContestInformation::destroyForTesting();
    AppController* app = AppController::sharedInstance();
    app->setTerminator([] {});
    ProgramComponents::connectAll();
    app->awakeFromNib();

    EXPECT_TRUE(ContestInformation::sortedGroupNames().isEmpty());
    EXPECT_FALSE(ContestInformation::rulesClassForContestName("General Logging"));
    app->applicationDidFinishLaunching();
    EXPECT_EQ(ContestInformation::sortedGroupNames().size(), 12);
    EXPECT_TRUE(ContestInformation::rulesClassForContestName("General Logging"));

    // EXPECT failures do not end the test, so this cleanup of process-wide state still runs after
    // one.
    AppController::resetSharedInstanceForTesting();
    AppController::clearHooks();
    ContestInformation::destroyForTesting();
}
