#include "app/ProgramComponents.h"
#include "app/AppController.h"
#include "app/DefineCountryController.h"
#include "app/MenuRouter.h"
#include "audio/MicrophoneAccess.h"
#include "contest/ContestCalendar.h"
#include "contest/ContestInformation.h"
#include "contest/regions/Oblasts.h"
#include "entry/Buddies.h"
#include "entry/ExchangeArchiver.h"
#include "entry/PartialCheckProgram.h"
#include "log/LogRadioSink.h"
#include "log/TrackingProgram.h"
#include "log/LogExportCommands.h"
#include "model/Countries.h"
#include "radio/RadioControlProgram.h"

namespace ProgramComponents {
void connectAll()
{
    // The oblast tables take the region lines of every load of the country file, so they are
    // handed over before the first load.
    Countries::sharedCountries().setOblastSinks(&Oblasts::sharedOblasts(), &UkrainianOblasts::sharedUkrainianOblasts());
    // The contest calendar is asked for dates when the catalogue is created.
    ContestCalendar::connectToCatalogue();

    // The reference databases, the log, the rules and the devices add their hooks and version
    // sources here as they arrive.
    DefineCountryController::connectToProgram();
    PartialCheckProgram::connectToProgram();  // after the country file: the split reads it
    AppController::setHook(QStringLiteral("sharedContestInformation"),
                           [](const QVariantMap&) { ContestInformation::sharedContestInformation(); });
    RadioControlProgram::connect();
    // Radio events reach the current log's entry lines once the radio hub is running.
    QObject::connect(AppController::sharedInstance(), &AppController::didFinishLaunching,
                     [] { LogRadioSink::installIntoProgram(); });
    // A log may record when the computer has a microphone.
    MicrophoneAccess::useSystemDevices();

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
    // The log's Cabrillo, ADIF, CSV and multipliers-table exports and the Cabrillo import.
    LogExportCommands::install(menus);
    // The buddy list is stored, and what the exchange history learnt reaches its file.
    AppController::setHook(QStringLiteral("buddiesQuit"), [](const QVariantMap&) {
        Buddies::sharedInstance().quit();
        ExchangeArchiver::sharedExchangeArchiver().saveIfDirty();
    });

    // Score, rate and time: the panels follow the current log; each log gets its check sheets.
    TrackingProgram::connect();
}
} // namespace ProgramComponents
