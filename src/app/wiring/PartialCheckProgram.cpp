/*
 * Offers the partial-call database to call validation, the entry lines and the File menu.
 * connectToProgram() needs the application object to exist and creates the shared controller;
 * before that controller() returns null. A missing database is reported once launching has
 * finished.
 */
#include "app/wiring/PartialCheckProgram.h"
#include "app/ProgramRegistry.h"

#include <QAction>

#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "contest/RulesServices.h"
#include "entry/EntryServices.h"
#include "entry/PartialCheckController.h"
#include "entry/Partials.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"

namespace {
// Call validation asks the database only while it is in use.
class DatabaseCallSet : public PartialCallSet {
public:
    bool containsCall(const QString& call) const override
    {
        // The setting is read for each call, so a change takes effect at once. False here, as with
        // no loaded set, only means that the database does not vouch for the call.
        if (UserDefaults::standard().boolean(QStringLiteral("DoNotUseSCPDatabase")))
            return false;
        const CallSetPtr set = Partials::scpCallsSet();
        return set && set->contains(call);
    }
};

std::shared_ptr<PartialCheckController> g_controller;
} // namespace

namespace PartialCheckProgram {

const char* downloadCommandTitle()
{
    return "Download Super Check Partial Database";
}

QString noPartialFileMessage()
{
    // One arg() call fills all four places in a single pass, so a percent sign in a file or folder
    // name is not taken for a place marker.
    return QObject::tr("No partial-call file is installed. Use File > %1 to download one, or place a "
                       "partial-call list (MASTER.SCP format) named %2 or %3 in %4.")
        .arg(QString::fromLatin1(downloadCommandTitle()), Partials::databaseFileName(), Partials::publicFileName(),
             AppFolders::applicationSupportFolder());
}

PartialCheckController* controller()
{
    // A borrowed pointer: connecting again replaces the controller, so callers should ask for it
    // each time.
    return g_controller.get();
}

void connectToProgram()
{
    AppController* app = AppController::sharedInstance();
    UserDefaults::standard().registerDefaults({{Partials::downloadURLKey(), Partials::defaultDownloadURL()}});

    ProgramRegistry::shared().at(ProgramPoint::SharedPartials,
                           [](const QVariantMap&) { Partials::instance(); });
    AppController::setVersionSource(QStringLiteral("SCP"), [] { return Partials::loadedReleaseDate(); });
    RulesServices::setPartialCalls(std::make_shared<DatabaseCallSet>());

    // Shared with the entry services, which keep it alive together with this pointer.
    g_controller = std::make_shared<PartialCheckController>();
    EntryServices::shared().partials = g_controller;

    MenuRouter& menus = app->menuRouter();
    menus.addAction(QStringLiteral("File"), QString::fromLatin1(downloadCommandTitle()),
                    [] { Partials::instance().download(); });
    QObject::connect(app, &AppController::didFinishLaunching, app, [app] {
        // Tested when launching has finished, not while connecting, so a set loaded in between
        // prevents the message.
        if (!Partials::scpCallsSet())
            app->informUser(noPartialFileMessage(), true);
    });
}

} // namespace PartialCheckProgram
