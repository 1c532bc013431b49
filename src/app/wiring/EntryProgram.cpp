/*
 * Fills the entry lines' shared services with the radios, rotators, practice state and station
 * location of the running program, and adds the run and pounce commands to the menus. Services are
 * mostly stored as functions that look up their object when called, so they can be set before a
 * log or hub is in use. Menu commands run from an action through the current operating position to
 * one of its member functions. With no position, a command does nothing.
 */
#include "app/wiring/EntryProgram.h"

#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "contest/ContestRulesBase.h"
#include "contest/definitions/RSGBClubs.h"
#include "entry/EntryHost.h"
#include "entry/EntryServices.h"
#include "entry/ExchangeArchiver.h"
#include "app/wiring/HubEntryRadios.h"
#include "entry/QsoEntryDelegate.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "model/QLLocation.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "station/RotatorController.h"

#include <QAction>

namespace {
// Turns the entry lines' rotator number into one of the three bearing calls of the shared rotator
// controller. It holds no state of its own.
class StationRotators : public EntryRotators {
public:
    void setBearing(int rotator, double degrees) override
    {
        RotatorController* r = RotatorController::sharedInstance();
        switch (rotator) {
        case 1:
            r->setBearing(degrees);
            break;
        case 2:
            r->setBearing2(degrees);
            break;
        case 3:
            r->setBearing3(degrees);
            break;
        // Numbers other than 1, 2 and 3 turn nothing, so a caller may pass a number for which
        // there is no rotator.
        default:
            break;
        }
    }
};

// A menu command acting on the current log's operating position; nothing without one.
void addLogAction(MenuRouter& menus, const QString& menu, const QString& title,
                  void (OperatingPosition::*action)(), const QKeySequence& shortcut = {})
{
    // Only the member function pointer is captured. The position is looked up on each trigger, so
    // a command follows a change of the current log, and a closed log leaves no stale pointer
    // behind.
    menus.addAction(
        menu, title,
        [action] {
            if (OperatingPosition* position = LogDocumentController::shared().currentPosition())
                (position->*action)();
        },
        shortcut);
}
} // namespace

// Expects the application object to exist, because its menu router is used without a test.
// Services come first and menus last. Calling it again replaces the services but also adds the
// menu entries again.
void EntryProgram::connectToProgram()
{
    EntryServices& services = EntryServices::shared();
    // Hands over a function instead of the hub itself, so HubEntryRadios asks for the hub at each
    // use and none has to be fetched here.
    services.radios = std::make_shared<HubEntryRadios>([] { return RadioController::sharedInstance(); });
    services.rotators = std::make_shared<StationRotators>();
    services.practiceEnabled = [] {
        // The practice link may be absent from the hub's links; that counts as practice being off.
        RadioPracticeLink* practice = RadioController::sharedInstance()->links().practice;
        return practice && practice->enabled();
    };
    // The sent-exchange info field offers the counties of the current log's contest.
    InfoEntryDelegate::sentExchangeRules() = []() -> const ContestRulesBase* {
        // Without a current log there are no rules, and the delegate receives null.
        Log* log = LogDocumentController::shared().currentLog();
        return log ? log->contestRules() : nullptr;
    };
    // Bearings and distances on the information line start at the station's own grid.
    services.myLocation = [](EntryLocation* where) {
        // The stored grid only decides whether there is a location at all; the coordinates come
        // from the application object. With an empty or malformed grid the function returns false
        // and leaves the caller's structure untouched, so no bearing is worked out from a default
        // position.
        if (!QLLocation::isValidLocator(UserDefaults::standard().string(QStringLiteral("SentExchangeGrid"))))
            return false;
        const QLLocation mine = AppController::sharedInstance()->myLocation();
        where->latitude = mine.coordinate().latitude;
        where->longitude = mine.coordinate().longitude;
        where->subSquare = mine.subSquare();
        where->isApproximate = false;
        // True tells the caller that latitude, longitude, sub-square and the approximate mark have
        // all been filled in.
        return true;
    };
    // Passed as a function, so the club list is fetched when the archiver asks for the names and
    // not during start-up wiring.
    ExchangeArchiver::setClubNames([] { return RSGBClubs::sharedRSGBClubs().rsgbClubNames(); });
    // The start-up lines report the date line of the shipped club list.
    AppController::setVersionSource(QStringLiteral("RSGB Clubs"),
                                    [] { return RSGBClubs::sharedRSGBClubs().modificationDate(); });

    MenuRouter& menus = AppController::sharedInstance()->menuRouter();
    menus.addSeparator(QStringLiteral("Edit"));
    // Only the three focus commands at the top get a shortcut. Qt maps Qt::CTRL to the Command key
    // on macOS, so the same sequence serves each platform.
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Focus Run Entry"), &OperatingPosition::focusRunQsoEntry,
                 QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Focus Pounce Entry"), &OperatingPosition::focusPounceQsoEntry,
                 QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Toggle Entry Focus"), &OperatingPosition::toggleQsoEntryFocus,
                 QKeySequence(Qt::CTRL | Qt::Key_Backslash));
    // From here on the shortcut argument is left out and defaults to an empty key sequence, which
    // binds no key.
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Focus Call Field"), &OperatingPosition::focusCallField);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Transmit Focus to Run"),
                 &OperatingPosition::changeTransmitFocusToRun);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Transmit Focus to Pounce"),
                 &OperatingPosition::changeTransmitFocusToPounce);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Toggle Transmit Focus"),
                 &OperatingPosition::toggleTransmitFocus);
    menus.addSeparator(QStringLiteral("Edit"));
    // Focused and unfocused are settled by the position when the command runs. The menu stores no
    // entry line, so the same action can clear the run line once and the pounce line the next
    // time.
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Clear Entry"), &OperatingPosition::clearFocusedQsoEntry);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Clear Other Entry"),
                 &OperatingPosition::clearUnfocusedQsoEntry);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Copy Pounce to Run"), &OperatingPosition::copyPounceToRun);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Copy Run to Pounce"), &OperatingPosition::copyRunToPounce);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Copy Focused to Other Entry"),
                 &OperatingPosition::copyFocusedToUnfocused);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Move Pounce QSO to Run"),
                 &OperatingPosition::moveQsoFromPounceToRun);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Move Run Call to Pounce"),
                 &OperatingPosition::moveCallFromRunToPounce);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Steal Pounce Frequency"), &OperatingPosition::stealFrequency);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Copy Pounce to Run and CQ"),
                 &OperatingPosition::copyPounceToRunAndCQ);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Grab Partner Call"), &OperatingPosition::grabPartnerCall);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Pounce Speed from Activity"),
                 &OperatingPosition::grabPounceWPMFromActivity);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Add Activity for Call"),
                 &OperatingPosition::addActivityForCall);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Announce Spot"), &OperatingPosition::announceSpot);
    addLogAction(menus, QStringLiteral("Edit"), QObject::tr("Call Refused QTC"), &OperatingPosition::callRefusedQtc);
    menus.addSeparator(QStringLiteral("Edit"));
    // Uses its own lambda in place of addLogAction(), with the same rule: the position is looked
    // up on trigger, and without one nothing is deleted.
    menus.addAction(QStringLiteral("Edit"), QObject::tr("Delete Last QSO"), [] {
        if (OperatingPosition* position = LogDocumentController::shared().currentPosition())
            position->deleteLastQso();
    });
    // These two go to the Messages menu because they send as well as move the focus; they reach
    // the position in the same way as the Edit commands.
    addLogAction(menus, QStringLiteral("Messages"), QObject::tr("Focus Run and Send His Call and Exchange"),
                 &OperatingPosition::focusRunAndSendHisCallAndExchange);
    addLogAction(menus, QStringLiteral("Messages"), QObject::tr("Focus Pounce and Send My Call"),
                 &OperatingPosition::focusPounceAndSendMyCall);
    // Works on the position of the log that is current at the trigger, so to relearn from another
    // log that one has to be made current first.
    addLogAction(menus, QStringLiteral("File"), QObject::tr("Relearn Exchange History from Log"),
                 &OperatingPosition::updateExchangeArchive);
}
