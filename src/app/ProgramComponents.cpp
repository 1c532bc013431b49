#include "app/ProgramComponents.h"
#include "app/ProgramRegistry.h"
#include "app/AppController.h"
#include "app/wiring/CountryFileProgram.h"
#include "ui/MenuRouter.h"
#include "audio/MicrophoneAccess.h"
#include "app/wiring/PeripheryProgram.h"
#include "contest/ContestCalendar.h"
#include "contest/ContestInformation.h"
#include "contest/regions/Oblasts.h"
#include "devices/DeviceRegistry.h"
#include "entry/Buddies.h"
#include "app/wiring/EntryProgram.h"
#include "entry/ExchangeArchiver.h"
#include "app/wiring/PartialCheckProgram.h"
#include "app/wiring/LogRadioSink.h"
#include "app/wiring/TrackingProgram.h"
#include "app/wiring/QtcProgram.h"
#include "app/wiring/KeypadProgram.h"
#include "app/wiring/MapProgram.h"
#include "app/wiring/StationProgram.h"
#include "app/wiring/So2rProgram.h"
#include "app/wiring/LogExportCommands.h"
#include "app/wiring/MessagesProgram.h"
#include "messages/MessagesController.h"
#include "messages/MorseKeyerController.h"
#include "model/Countries.h"
#include "platform/ExternalDeviceRegistry.h"
#include "net/DXClusterController.h"
#include "net/QuorvelNetController.h"
#include "radio/RadioController.h"
#include "station/AmplifierController.h"
#include "station/QLAntennaController.h"
#include "station/RotatorController.h"
#include "ui/station/XK24KeyPadWindowController.h"
#include "station/YcccSo2rController.h"
#include "app/wiring/PanadapterProgram.h"
#include "app/wiring/RadioControlProgram.h"
#include "app/wiring/ScorePostingProgram.h"
#include "app/wiring/RecordingProgram.h"
#include "app/wiring/BandActivityProgram.h"
#include "app/wiring/PracticeBandProgram.h"
#include "app/wiring/DXClusterProgram.h"
#include "app/wiring/QuorvelNetProgram.h"
#include "app/wiring/PracticeProgram.h"

namespace {
// A class with one instance joins the list under its own name, made by its own factory.
template <class Device>
void addToDeviceList()
{
    ExternalDeviceRegistry::shared().addToDeviceList(Device::kDeviceName, Device::kDeviceName, &Device::make);
}
} // namespace

namespace ProgramComponents {
void registerDevices()
{
    addToDeviceList<RadioController>();
    addToDeviceList<AmplifierController>();
    addToDeviceList<QLAntennaController>();
    addToDeviceList<DXClusterController>();
    addToDeviceList<QuorvelNetController>();
    addToDeviceList<MorseKeyerController>();
    addToDeviceList<RotatorController>();
    addToDeviceList<XK24KeyPadWindowController>();
    addToDeviceList<YcccSo2rController>();
    // The device package's classes (K-Pod, XK-24, CTR2-MIDI, ...) are kinds under the names
    // their archives carry, so a stored device can be made again by its class name.
    DeviceRegistry::provideKinds();
}

void connectAll()
{
    registerDevices();
    // The oblast tables take the region lines of every load of the country file, so they are
    // handed over before the first load.
    Countries::sharedCountries().setOblastSinks(&Oblasts::sharedOblasts(), &UkrainianOblasts::sharedUkrainianOblasts());
    // The contest calendar is asked for dates when the catalogue is created.
    ContestCalendar::connectToCatalogue();

    // The reference databases, the log, the rules and the devices add their hooks and version
    // sources here as they arrive.
    CountryFileProgram::connect();
    PartialCheckProgram::connectToProgram();  // after the country file: the split reads it
    ProgramRegistry::shared().at(ProgramPoint::SharedContestInformation,
                           [](const QVariantMap&) { ContestInformation::sharedContestInformation(); });
    RadioControlProgram::connect();
    // The panadapter windows: the hub's radios, the band maps' spots, the Radio menu's entries.
    PanadapterProgram::connect();
    // Radio events reach the current log's entry lines once the radio hub is running.
    QObject::connect(AppController::sharedInstance(), &AppController::didFinishLaunching,
                     [] { LogRadioSink::installIntoProgram(); });
    // A log may record when the computer has a microphone.
    MicrophoneAccess::useSystemDevices();
    // The sound devices, the recorder's capture and the recording controllers' quit.
    RecordingProgram::connect();
    // Preferences, listening, speech, the station position, the log settings sheet and the
    // sent-exchange editor.
    PeripheryProgram::connect();

    // Entry lines: the contest rules guess from the exchange history.
    ExchangeArchiver::installAsRulesHistory();
    // Special-event lines carry the messages' sent exchange.
    MessagesController::installAsRulesSentExchangeText();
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
    // The message engine: current log, radio hub, stand-in keyers and the Messages menu.
    MessagesProgram::connect();

    // Entry keys and the run/pounce commands: radios through the hub, the rotators, the menus.
    EntryProgram::connectToProgram();
    // The buddy list is stored, and what the exchange history learnt reaches its file.
    ProgramRegistry::shared().at(ProgramPoint::BuddiesQuit, [](const QVariantMap&) {
        Buddies::sharedInstance().quit();
        ExchangeArchiver::sharedExchangeArchiver().saveIfDirty();
    });

    // Score, rate and time: the panels follow the current log; each log gets its check sheets.
    TrackingProgram::connect();
    // The live score: posted each tick of the score timer.
    ScorePostingProgram::connect();
    // The QTC window of WAE logs and the section check-off of section contests.
    QtcProgram::connect();
    // The amplifiers: their window and what holds their forward-power peak.
    StationProgram::connect();
    // The XK-24 keypad: its window, the commands its keys reach and what its lights show.
    KeypadProgram::connect();
    // The maps and the grid panel: after the station, whose target hook they extend.
    MapProgram::connect();
    // The SO2R switch boxes: listening, transmit focus, their keyer and the SO2R window.
    So2rProgram::connect();
    // The band maps: their windows, menus and commands, and the worked stations of each QSO.
    BandActivityProgram::connect();
    // The simulated band: filled when practice is switched on, following the radios.
    PracticeBandProgram::connect();
    // The DX cluster: its spots reach the band maps; its window is under Window.
    DXClusterProgram::connect();
    // The multi-operator network: the logs' and band maps' changes, the partner's call, its window.
    QuorvelNetProgram::connect();
    // The simulator's hub: the engine's messages, the log's judging, offsets and routing.
    PracticeProgram::connect();
}
} // namespace ProgramComponents
