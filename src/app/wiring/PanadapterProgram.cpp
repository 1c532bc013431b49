/*
 * Connects the panadapter controllers to the radio hub, the band maps and the menu. connect()
 * gives the hub the one static link and gives the band maps a function that lists the controllers;
 * both are done before the application object is needed. The menu items find their controller by
 * type and radio when chosen.
 */
#include "app/wiring/PanadapterProgram.h"

#include "app/AppController.h"
#include "bandmap/ActivityController.h"
#include "radio/RadioController.h"
#include "ui/MenuRouter.h"
#include "ui/display/PanadapterController.h"
#include "ui/display/PanadapterRadioLink.h"

#include <QObject>

namespace PanadapterProgram {

PanadapterRadioLink* link()
{
    static PanadapterRadioLink l;
    return &l;
}

const char* menuTitle(int radio, char16_t type)
{
    static const char* const titles[2][4] = {
        {"Radio 1 Main", "Radio 1 Sub", "Radio 1 Main Mini-Pan", "Radio 1 Sub Mini-Pan"},
        {"Radio 2 Main", "Radio 2 Sub", "Radio 2 Main Mini-Pan", "Radio 2 Sub Mini-Pan"}};
    // Types A, B, Y and Z select columns 0 to 3, and another type falls into column 3. Radio 1
    // selects the second row, any other number the first: radio 1 with type Y gives "Radio 2 Main
    // Mini-Pan".
    const int t = type == u'A' ? 0 : type == u'B' ? 1 : type == u'Y' ? 2 : 3;
    return titles[radio == 1 ? 1 : 0][t];
}

void connect()
{
    RadioController* hub = RadioController::sharedInstance();
    RadioHubLinks links = hub->links();
    links.panadapters = link();
    hub->setLinks(links);
    ActivityController::environment().panadapters = [] {
        // Built at each request, so the list holds the controllers that exist then.
        QList<ActivityPanadapter*> out;
        for (PanadapterController* c : PanadapterController::allControllers())
            out.append(c);
        return out;
    };
    // After a click in a panadapter the keyboard goes back to the log window.
    PanadapterController::setMakeCurrentLogKey([] {
        if (AppController* a = AppController::sharedInstance())
            a->makeCurrentLogKey();
    });
    AppController* app = AppController::sharedInstance();
    if (!app)
        return;
    MenuRouter& menus = app->menuRouter();
    const QString menu = MenuRouter::menuPath({QStringLiteral("Radio"), QStringLiteral("Panadapter")});
    for (int radio = 0; radio < 2; ++radio)
        for (char16_t type : {u'A', u'B', u'Y', u'Z'})
            menus.addAction(menu, QObject::tr(menuTitle(radio, type)), [radio, type] {
                // Without a controller for this type and radio the item does nothing.
                if (PanadapterController* c = PanadapterController::controllerForPanadapter(type, radio))
                    c->showPanadapter();
            });
}

} // namespace PanadapterProgram
