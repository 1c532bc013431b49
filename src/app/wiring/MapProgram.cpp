/*
 * Creates the three map controllers for the application object, registers them as tool windows and
 * gives them their menu items. Data reaches the maps in two ways: they ask for the log's facts and
 * the home location through functions placed in MapContext, while the entry line's station is
 * pushed to them through a wrapped EntryServices handler. The guarded pointers in windows() are
 * shared by connect(), the accessors and the menu items.
 */
#include "app/wiring/MapProgram.h"

#include <QPointer>

#include "app/AppController.h"
#include "contest/ContestRulesBase.h"
#include "entry/EntryServices.h"
#include "log/Log.h"
#include "model/Countries.h"
#include "model/TransientQso.h"
#include "ui/MenuRouter.h"
#include "ui/display/GridInformationPanelController.h"
#include "ui/display/MapContext.h"
#include "ui/display/MapWindowControllers.h"

namespace MapProgram {
namespace {
// Each pointer turns null when its object is destroyed, so users of the accessors must test for
// null even after connect(). owner is the application object the controllers were made for.
struct Windows {
    QPointer<QObject> owner;
    QPointer<GreatCircleMapController> greatCircle;
    QPointer<MaidenheadMapController> grid;
    QPointer<GridInformationPanelController> gridInformation;
};
Windows& windows()
{
    static Windows w;
    return w;
}

std::optional<MapLogFacts> currentLogFacts()
{
    AppController* app = AppController::sharedInstance();
    auto* log = app ? qobject_cast<Log*>(app->currentLog()) : nullptr;
    // No value at all means that there is no log with contest rules, which differs from facts
    // whose lists are empty.
    if (!log || !log->contestRules())
        return std::nullopt;
    const ContestRulesBase* rules = log->contestRules();
    MapLogFacts facts;
    facts.contestName = rules->contestName();
    facts.contestBands = rules->contestBands();
    facts.hasCountryMultipliers = rules->hasCountryMultipliers();
    const WorkedSets& sets = log->workedSets();
    if (facts.hasCountryMultipliers) {
        const Countries& countries = Countries::sharedCountries();
        for (const QStringView key : sets.mults[0]) {
            // The part before the first underscore is the country code: AB_1 gives AB. Without an
            // underscore indexOf() returns -1, and left(-1) keeps the whole key.
            const QString code = key.left(key.indexOf(u'_')).toString();
            // A code the country table does not know is left out of the map.
            if (const MultiplierInfoPtr info = countries.infoForCode(code))
                facts.workedCountries.append(QLLocation(info->latitude, info->longitude));
        }
    }
    // Joining the bands in a set lists a square worked on several bands once.
    QSet<QString> squares;
    for (const QSet<QString>& band : sets.gridSquares)
        squares.unite(band);
    facts.workedSquares = QStringList(squares.begin(), squares.end());
    // A QSet has no dependable order; sorting gives the same list for the same squares.
    facts.workedSquares.sort();
    return facts;
}
} // namespace

GreatCircleMapController* greatCircleMap()
{
    return windows().greatCircle;
}

MaidenheadMapController* maidenheadMap()
{
    return windows().grid;
}

GridInformationPanelController* gridInformation()
{
    return windows().gridInformation;
}

void connect()
{
    Windows& w = windows();
    AppController* app = AppController::sharedInstance();
    // Runs once for each application object. With no application and none recorded both sides are
    // null, so this also returns before app is used.
    if (w.owner == app)
        return;
    w.owner = app;
    w.greatCircle = new GreatCircleMapController(app);
    w.grid = new MaidenheadMapController(app);
    w.gridInformation = new GridInformationPanelController(app);
    app->setToolWindow(AppController::ToolWindow::GreatCircleMap, w.greatCircle);
    app->setToolWindow(AppController::ToolWindow::MaidenheadMap, w.grid);
    app->setToolWindow(AppController::ToolWindow::GridInformation, w.gridInformation);

    MapContext& context = MapContext::shared();
    // A function, not a snapshot: each request reads the log that is current at that moment.
    context.logFacts = &currentLogFacts;
    context.makeCurrentLogKey = [] {
        if (AppController* a = AppController::sharedInstance())
            a->makeCurrentLogKey();
    };
    context.myLocation = [] {
        AppController* a = AppController::sharedInstance();
        return a ? a->myLocation() : QLLocation();
    };

    // The station being worked, from the entry line, to the maps as well as to the devices.
    EntryServices& services = EntryServices::shared();
    // The handler installed so far is kept and called first. One assigned after this call must
    // chain in the same way, or the maps lose the station.
    std::function<void(const EntryLocation*)> before = services.setTargetLocation;
    services.setTargetLocation = [before](const EntryLocation* where) {
        if (before)
            before(where);
        std::optional<QLLocation> target;
        if (where) {
            target = QLLocation(where->latitude, where->longitude);
            target->setIsApproximate(where->isApproximate);
        }
        // Also called with an empty target when where is null, so that the previous station is
        // cleared.
        MapContext::shared().setTargetLocation(std::move(target));
    };

    MenuRouter& menus = app->menuRouter();
    menus.addAction(QStringLiteral("Window"), QObject::tr("Great Circle Map"), [] {
        if (GreatCircleMapController* c = greatCircleMap())
            c->showMapWindow();
    });
    menus.addAction(QStringLiteral("Window"), QObject::tr("Grid Map"), [] {
        if (MaidenheadMapController* c = maidenheadMap())
            c->showMapWindow();
    });
    menus.addAction(QStringLiteral("Window"), QObject::tr("Grid Information"), [] {
        if (GridInformationPanelController* c = gridInformation()) {
            c->showWindow();
            // Gives the panel the target notice on opening too, without waiting for the next
            // change of station.
            c->targetLocationDidChange();
        }
    });
}
} // namespace MapProgram
