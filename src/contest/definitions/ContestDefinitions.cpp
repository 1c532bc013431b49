/*
 * Connects contest class names with functions that create the matching rules objects.
 * registerAll() passes each pair to the caller's function and creates no rules object itself; that
 * happens when a stored factory is later called with a log and a contest name. A new class needs
 * its header included above and a line in registerAll().
 */
#include "contest/definitions/ARRL10.h"
#include "contest/definitions/ARRL160.h"
#include "contest/definitions/ARRLDxContest.h"
#include "contest/definitions/ARRLRoundups.h"
#include "contest/definitions/ARRLSweepstakes.h"
#include "contest/definitions/CQWPX.h"
#include "contest/definitions/CQWW.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/GenericInfoContest.h"
#include "contest/definitions/NorthAmericanQsoParty.h"
#include "contest/definitions/NorthAmericanSprint.h"

namespace ContestDefinitions {

namespace {
// The lambda captures nothing, so a factory holds no state and can be kept for any time. Its
// declared return type turns the pointer to T into one to the base class.
template <typename T>
Factory factory()
{
    return [](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
        return T::create(log, name);
    };
}
} // namespace

void registerAll(const std::function<void(const QString& className, Factory factory)>& add)
{
    // Each string repeats the name of its class. The compiler doesn't compare the two, so a
    // misspelt string would build and register the class under the wrong name.
    add(QStringLiteral("CQWW"), factory<CQWW>());
    add(QStringLiteral("CQWPX"), factory<CQWPX>());
    add(QStringLiteral("CQWWRTTY"), factory<CQWWRTTY>());
    add(QStringLiteral("CQWWRTTYWPX"), factory<CQWWRTTYWPX>());
    add(QStringLiteral("ARRLDxContest"), factory<ARRLDxContest>());
    add(QStringLiteral("ARRLDxContestInside"), factory<ARRLDxContestInside>());
    add(QStringLiteral("ARRLDxContestOutside"), factory<ARRLDxContestOutside>());
    add(QStringLiteral("ARRL10"), factory<ARRL10>());
    add(QStringLiteral("ARRL160"), factory<ARRL160>());
    add(QStringLiteral("ARRLRTTYRoundup"), factory<ARRLRTTYRoundup>());
    add(QStringLiteral("ARRLRookieRoundup"), factory<ARRLRookieRoundup>());
    add(QStringLiteral("ARRLSweepstakes"), factory<ARRLSweepstakes>());
    add(QStringLiteral("NorthAmericanQsoParty"), factory<NorthAmericanQsoParty>());
    add(QStringLiteral("NorthAmericanQsoPartyCW"), factory<NorthAmericanQsoPartyCW>());
    add(QStringLiteral("NorthAmericanQsoPartySSB"), factory<NorthAmericanQsoPartySSB>());
    add(QStringLiteral("NorthAmericanSprint"), factory<NorthAmericanSprint>());
    add(QStringLiteral("GenericInfoContest"), factory<GenericInfoContest>());
}

} // namespace ContestDefinitions
