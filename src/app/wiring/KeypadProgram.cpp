/*
 * Hands the keypad window controller a set of callbacks into the application object and, in the
 * other direction, registers a listening link that passes routing changes on to the keypad. The
 * callbacks are set even when no application object exists yet; the link, the Morse mode signal
 * and the menu item need one. g_menus remembers the router that already has the menu item.
 */
#include "app/wiring/KeypadProgram.h"

#include <QPointer>

#include "app/AppController.h"
#include "app/ListeningLinks.h"
#include "ui/MenuRouter.h"
#include "ui/station/XK24KeyPadWindowController.h"

namespace {
QPointer<MenuRouter> g_menus;

// The keypad as the application object's listening link: the routing lights its keys.
class KeypadListening : public KeypadRouting {
public:
    void audioRoutingChangedTo(int routing) override
    {
        XK24KeyPadWindowController::sharedInstance()->audioRoutingChangedTo(routing);
    }
};

KeypadListening& keypadListening()
{
    static KeypadListening link;
    return link;
}

KeypadApplicationActions applicationActions()
{
    // Makes a callback from a member function. The application object is looked up at each key
    // press, so a press without one does nothing.
    const auto app = [](void (AppController::*action)()) {
        return [action] {
            if (AppController* a = AppController::sharedInstance())
                (a->*action)();
        };
    };
    KeypadApplicationActions actions;
    actions.listenToRadio1 = app(&AppController::listenToRadio1Action);
    actions.listenToRadio2 = app(&AppController::listenToRadio2Action);
    actions.listenToBothRadios = app(&AppController::listenToBothRadiosAction);
    actions.drux2T2R2BSIQ = app(&AppController::drux2T2R2BSIQAction);
    actions.drux2T2RRadio1 = app(&AppController::drux2T2RRadio1Action);
    actions.drux2T2RRadio2 = app(&AppController::drux2T2RRadio2Action);
    actions.cancel = app(&AppController::cancel);
    actions.toggleKeyboardMode = app(&AppController::toggleKeyboardMode);
    return actions;
}
} // namespace

void KeypadProgram::connect()
{
    XK24KeyPadWindowController* keypad = XK24KeyPadWindowController::sharedInstance();
    keypad->setApplicationActions(applicationActions());
    AppController* app = AppController::sharedInstance();
    if (!app)
        return;
    // Read the whole set, change one field and write it back, so the other listening links stay in
    // place.
    ListeningLinks links = app->listeningLinks();
    links.keypad = &keypadListening();
    app->setListeningLinks(links);
    QObject::connect(app, &AppController::immediateMorseModeChanged, keypad,
                     [](bool on) { XK24KeyPadWindowController::sharedInstance()->immediateMorseModeChanged(on); });
    // A repeated call with the same router adds no second item. The pointer turns null when its
    // router is destroyed, so the next router gets its own.
    if (g_menus == &app->menuRouter())
        return;
    g_menus = &app->menuRouter();
    g_menus->addAction(QStringLiteral("Window"), QObject::tr("Keypad"),
                       [] { XK24KeyPadWindowController::sharedInstance()->showWindow(); });
}
