#include "app/ProgramComponents.h"
#include "app/AppController.h"
#include "app/DefineCountryController.h"
#include "app/MenuRouter.h"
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

    // Entry lines: the contest rules guess from the exchange history.
    ExchangeArchiver::installAsRulesHistory();
    // The exchange history's importers read their files from the application folder.
    MenuRouter& menus = AppController::sharedInstance()->menuRouter();
    menus.addAction(QStringLiteral("File"), QObject::tr("Import Locators for Calls"),
                    [] { ExchangeArchiver::sharedExchangeArchiver().importLocatorForCall(); });
    menus.addAction(QStringLiteral("File"), QObject::tr("Import RSGB Club Calls"),
                    [] { ExchangeArchiver::sharedExchangeArchiver().importRSGBClubCalls(); });
    menus.addAction(QStringLiteral("File"), QObject::tr("Import IOTA References"),
                    [] { ExchangeArchiver::sharedExchangeArchiver().importIOTA(); });
    // The buddy list is stored, and what the exchange history learnt reaches its file.
    AppController::setHook(QStringLiteral("buddiesQuit"), [](const QVariantMap&) {
        Buddies::sharedInstance().quit();
        ExchangeArchiver::sharedExchangeArchiver().saveIfDirty();
    });
}
} // namespace ProgramComponents
