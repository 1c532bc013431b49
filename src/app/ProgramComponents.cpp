#include "app/ProgramComponents.h"
#include "app/AppController.h"
#include "app/DefineCountryController.h"
#include "contest/ContestInformation.h"
#include "contest/regions/Oblasts.h"
#include "entry/Buddies.h"
#include "entry/ExchangeArchiver.h"
#include "model/Countries.h"

namespace ProgramComponents {
void connectAll()
{
    // The reference databases, the log, the rules and the devices add their hooks and version
    // sources here as they arrive.
    DefineCountryController::connectToProgram();

    // The oblast tables take the region lines of every load of the country file.
    Countries::sharedCountries().setOblastSinks(&Oblasts::sharedOblasts(), &UkrainianOblasts::sharedUkrainianOblasts());
    AppController::setHook(QStringLiteral("sharedContestInformation"),
                           [](const QVariantMap&) { ContestInformation::sharedContestInformation(); });

    // Entry lines: the buddy list is stored, and what the exchange history learnt reaches its file.
    AppController::setHook(QStringLiteral("buddiesQuit"), [](const QVariantMap&) {
        Buddies::sharedInstance().quit();
        ExchangeArchiver::sharedExchangeArchiver().saveIfDirty();
    });
}
} // namespace ProgramComponents
