/*
 * Builds the program's score poster and runs it when the DoPostScore point is reached. The poster
 * receives the current log, the practice state and the membership as functions, so they can be
 * read when needed instead of being fixed at start-up.
 */
#include "app/wiring/ScorePostingProgram.h"

#include <memory>

#include "app/AppController.h"
#include "app/ProgramRegistry.h"
#include "entry/LogDocumentController.h"
#include "log/ScorePosting.h"
#include "platform/UserDefaults.h"
#include "practice/Practice.h"

namespace ScorePostingProgram {
namespace {
// Owns the poster. connect() assigns through the returned reference, while poster() hands out a
// plain pointer without ownership.
std::unique_ptr<ScorePoster>& thePoster()
{
    static std::unique_ptr<ScorePoster> p;
    return p;
}
} // namespace

void connect()
{
    // The addresses and the member list are empty until the operator sets them.
    UserDefaults::standard().registerDefaults({
        {QLatin1String(ScorePoster::kScoreboardAddressKey), QString()},
        {QLatin1String(ScorePoster::kDistributorAddressKey), QString()},
        {QLatin1String(ScorePoster::kMemberCallsKey), QStringList()},
    });
    ScorePoster::Environment env;
    env.currentLog = [] { return LogDocumentController::shared().currentLog(); };
    env.practiceEnabled = [] { return Practice::sharedPractice().enabled(); };
    env.isMember = [] { return AppController::sharedInstance()->isBlackCloudOp(); };
    thePoster() = std::make_unique<ScorePoster>(std::move(env));
    ProgramRegistry::shared().at(ProgramPoint::DoPostScore, [](const QVariantMap&) {
        // Looked up at each run, so after a second connect() the replacement is used and no
        // pointer to the old poster is kept.
        if (ScorePoster* p = poster())
            p->doPostScore();
    });
}

ScorePoster* poster()
{
    return thePoster().get();
}
} // namespace ScorePostingProgram
