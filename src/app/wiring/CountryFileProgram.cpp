/*
 * Loads the country database at start-up and connects it to the application object's version
 * lines, launch message, band-edge exchange, tool windows and menus. The default download address
 * is registered before the database is loaded. Later callbacks ask for the shared database again
 * instead of holding a reference.
 */
#include "app/wiring/CountryFileProgram.h"

#include <QPointer>

#include "app/AppController.h"
#include "model/Bands.h"
#include "model/Countries.h"
#include "platform/UserDefaults.h"
#include "ui/MenuRouter.h"
#include "ui/application/DefineCountryController.h"

namespace CountryFileProgram {

void connect()
{
    AppController* app = AppController::sharedInstance();
    UserDefaults::standard().registerDefaults({{Countries::downloadURLKey(), Countries::defaultDownloadURL()}});
    Countries& countries = Countries::sharedCountries();
    countries.loadDatabase(); // a fresh start-up reads the current country file

    AppController::setVersionSource(QStringLiteral("Countries"),
                                    [] { return Countries::sharedCountries().ctyVersion(); });
    // Waits for the end of the launch, so the check sees the state after start-up and not the one
    // during wiring.
    QObject::connect(app, &AppController::didFinishLaunching, app, [app] {
        if (!Countries::sharedCountries().hasCountryFile())
            app->informUser(DefineCountryController::noCountryFileMessage(), true);
    });

    // A pair of functions: the first lists name and edge for each band in the order of allBands(),
    // the second takes the path of a file to read edges from.
    AppController::setPhoneBandEdges(
        {[] {
             QList<QPair<QString, qint64>> edges;
             for (quint64 band : Bands::allBands())
                 edges.append({Bands::bandNameForBand(band), qint64(Bands::phoneBandEdgeForBand(band))});
             return edges;
         },
         [](const QString& path) { Bands::changePhoneBandEdgesFromURL(path); }});

    auto* editor = new DefineCountryController(app);
    app->setToolWindow(AppController::ToolWindow::CountryAliasEditor, editor);
    MenuRouter& menus = app->menuRouter();
    menus.addAction(QStringLiteral("File"), DefineCountryController::downloadCommandTitle(),
                    [] { Countries::sharedCountries().download(); });
    // The menu action holds a QPointer, so once the editor is destroyed the command does nothing.
    menus.addAction(QStringLiteral("Window"), QObject::tr("Country Alias Editor"), [editor = QPointer(editor)] {
        if (editor)
            editor->showWindow();
    });
}

} // namespace CountryFileProgram
