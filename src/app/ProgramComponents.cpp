#include "app/ProgramComponents.h"
#include "app/AppController.h"
#include "app/DefineCountryController.h"
#include "contest/ContestInformation.h"
#include "contest/regions/Oblasts.h"
#include "model/Countries.h"
#include "radio/RadioControlProgram.h"

namespace ProgramComponents {
void connectAll()
{
    // The oblast tables take the region lines of every load of the country file, so they are
    // handed over before the first load.
    Countries::sharedCountries().setOblastSinks(&Oblasts::sharedOblasts(), &UkrainianOblasts::sharedUkrainianOblasts());

    // The reference databases, the log, the rules and the devices add their hooks and version
    // sources here as they arrive.
    DefineCountryController::connectToProgram();
    AppController::setHook(QStringLiteral("sharedContestInformation"),
                           [](const QVariantMap&) { ContestInformation::sharedContestInformation(); });
    RadioControlProgram::connect();
}
} // namespace ProgramComponents
