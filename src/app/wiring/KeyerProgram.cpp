/*
 * Joins the Morse keyer to the message engine, the radio hub, the entry lines and its window.
 * Speed changes come in from the hub and typed characters from the entry lines, and both end at
 * the shared keyer controller. The engine and the keyer are given to each other before the entry
 * lines' message sender is built on the two. connect() may run again: it reuses the long-lived
 * objects and adds the menu command only for a new menu router.
 */
#include "app/wiring/KeyerProgram.h"

#include "app/AppController.h"

#include <QPointer>
#include "entry/EntryServices.h"
#include "log/TimeTracker.h"
#include "messages/EngineEntrySender.h"
#include "messages/MessagesController.h"
#include "messages/MorseKeyerController.h"
#include "radio/RadioController.h"
#include "station/WinKeyerUSB.h"
#include "station/YcccSo2rController.h"
#include "ui/MenuRouter.h"
#include "ui/keyer/MorseKeyersWindowController.h"

namespace {

// Created by the first connect() and kept from then on; the getters return null before that.
WinKeyerUSB* g_winKeyer = nullptr;
MorseKeyersWindowController* g_window = nullptr;
QPointer<MenuRouter> g_menus;

// The hub's transmitting radio or line changed.
class HubKeyerLink : public RadioKeyerControl {
public:
    void changeRadioSpeed(int radio, int wordsPerMinute) override
    {
        MorseKeyerController::sharedInstance()->changeRadioSpeed(radio, wordsPerMinute);
    }
};

// Keyboard keying from the entry lines.
class EntryKeyerLink : public EntryKeyer {
public:
    bool isImmediateMorseMode() const override
    {
        AppController* app = AppController::sharedInstance();
        // Without an application object typed characters are not keyed immediately.
        return app && app->immediateMorseMode();
    }
    void sendCharacter(QChar c) override { MorseKeyerController::sharedInstance()->sendCharacter(c); }
};

} // namespace

WinKeyerUSB* KeyerProgram::winKeyer()
{
    return g_winKeyer;
}

MorseKeyersWindowController* KeyerProgram::windowController()
{
    return g_window;
}

void KeyerProgram::connect()
{
    MorseKeyerController* keyer = MorseKeyerController::sharedInstance();
    MessagesController* engine = MessagesController::sharedMessagesController();
    if (!g_winKeyer)
        g_winKeyer = new WinKeyerUSB; // lives for the process, as the manager does
    keyer->setWinKeyer(g_winKeyer);
    keyer->setEngine(engine);
    keyer->setTransmitRadioProvider([] { return RadioController::sharedInstance()->whichRadioIsTransmit(); });
    keyer->followSo2rController(YcccSo2rController::sharedInstance());
    keyer->setEscapeAction([] {
        // Escape normally cancels through the application and brings the current log forward. With
        // no application object, stopping the transmission is all that is left to do.
        if (AppController* app = AppController::sharedInstance()) {
            app->cancel();
            app->makeCurrentLogKey();
        } else {
            MessagesController::sharedMessagesController()->stopTransmitting();
        }
    });
    engine->setCwKeyer(keyer);
    CwPlayState::setProvider([] { return MorseKeyerController::sharedInstance()->cwMessageIsPlaying(); });

    RadioController* hub = RadioController::sharedInstance();
    // Static because the hub keeps only a pointer to it, which must stay valid after connect()
    // returns.
    static HubKeyerLink hubSide;
    // Copies the links, changes the keyer alone and writes them back, so links set by others, such
    // as practice or listening, are kept.
    RadioHubLinks links = hub->links();
    links.keyer = &hubSide;
    hub->setLinks(links);

    EntryServices::shared().keyer = std::make_shared<EntryKeyerLink>();
    EntryServices::shared().messages = std::make_shared<EngineEntrySender>(engine, keyer);

    // The Morse Keyers window, remembered by the manager at quit.
    if (!g_window)
        g_window = new MorseKeyersWindowController(keyer, g_winKeyer); // lives for the process
    // The hooks may use g_window untested because it was created just above and is not deleted
    // here.
    keyer->setWindowHooks([] { return g_window->isWindowVisible(); }, [] { g_window->showWindow(); });
    AppController* app = AppController::sharedInstance();
    // The same router already has the command, so a repeated connect() stops here. The QPointer
    // turns null when a router is destroyed, so a new one at the same address is not mistaken for
    // it.
    if (!app || g_menus == &app->menuRouter())
        return;
    g_menus = &app->menuRouter();
    g_menus->addAction(QStringLiteral("Window"), QObject::tr("Morse Keyers"), [] { g_window->showWindow(); });
}
