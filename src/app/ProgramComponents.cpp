#include "app/ProgramComponents.h"
#include "app/AppController.h"
#include "app/DefineCountryController.h"
#include "contest/ContestCalendar.h"
#include "entry/Buddies.h"
#include "entry/ExchangeArchiver.h"

namespace ProgramComponents {
void connectAll()
{
    // The reference databases, the log, the rules and the devices add their hooks and
    // version sources here as they arrive.
    DefineCountryController::connectToProgram();
    // The contest calendar is asked for dates when the catalogue is created.
    ContestCalendar::connectToCatalogue();

    // Entry lines: the buddy list is stored, and what the exchange history learnt reaches its file.
    AppController::setHook(QStringLiteral("buddiesQuit"), [](const QVariantMap&) {
        Buddies::sharedInstance().quit();
        ExchangeArchiver::sharedExchangeArchiver().saveIfDirty();
    });
}
} // namespace ProgramComponents
