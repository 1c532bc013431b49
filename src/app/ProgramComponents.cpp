#include "app/ProgramComponents.h"
#include "app/AppController.h"
#include "app/DefineCountryController.h"
#include "contest/ContestInformation.h"

namespace ProgramComponents {
void connectAll()
{
    // No component has joined yet: the reference databases, the log, the rules and the devices
    // add their hooks and version sources here as they arrive.
    DefineCountryController::connectToProgram();
    AppController::setHook(QStringLiteral("sharedContestInformation"),
                           [](const QVariantMap&) { ContestInformation::sharedContestInformation(); });
}
} // namespace ProgramComponents
