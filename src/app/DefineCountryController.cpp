/*
 * Connects the country data to the program and serves the alias editor. At start-up it loads the
 * database, supplies the version and phone band edges, and adds the download and editor commands.
 * Alias changes pass straight to the shared Countries object, where saving is a separate call, and
 * an open editor window reloads when the database does.
 */
#include "app/DefineCountryController.h"
#include "app/AppController.h"
#include "app/CountryAliasEditorWindow.h"
#include "app/MenuRouter.h"
#include "model/Bands.h"
#include "model/Countries.h"
#include "platform/UserDefaults.h"

#include <QPointer>

DefineCountryController::DefineCountryController(QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("CountryAliasEditor"), parent)
{
}

QString DefineCountryController::downloadCommandTitle()
{
    return tr("Update Countries Database");
}

QString DefineCountryController::noCountryFileMessage()
{
    // Takes the command's name from the same function as the menu entry, so the two texts always
    // agree.
    return tr("No country file is installed: calls are found by your country aliases only. "
              "Use File > %1 to download one.")
        .arg(downloadCommandTitle());
}

void DefineCountryController::connectToProgram()
{
    AppController* app = AppController::sharedInstance();
    UserDefaults::standard().registerDefaults({{Countries::downloadURLKey(), Countries::defaultDownloadURL()}});
    Countries& countries = Countries::sharedCountries();
    countries.loadDatabase(); // a fresh start-up reads the current country file

    // Asks for the version at each call, so a later reload of the country file is reflected.
    AppController::setVersionSource(QStringLiteral("Countries"),
                                    [] { return Countries::sharedCountries().ctyVersion(); });
    // The check waits for the end of launching and looks at the state of the database at that
    // moment.
    QObject::connect(app, &AppController::didFinishLaunching, app, [app] {
        if (!Countries::sharedCountries().hasCountryFile())
            app->informUser(noCountryFileMessage(), true);
    });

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
    menus.addAction(QStringLiteral("File"), downloadCommandTitle(),
                    [] { Countries::sharedCountries().download(); });
    // The action can outlive the editor; the guarded pointer turns null then and the command does
    // nothing.
    menus.addAction(QStringLiteral("Window"), tr("Country Alias Editor"), [editor = QPointer(editor)] {
        if (editor)
            editor->showWindow();
    });
}

QStringList DefineCountryController::countryCodes()
{
    // With no country dictionary the result is an empty list. Hash keys come in no fixed order,
    // hence the sort.
    QStringList codes = Countries::sharedCountries()
                            .countryInfoDict(kCqList)
                            .value_or(QHash<QString, MultiplierInfoPtr>())
                            .keys();
    std::sort(codes.begin(), codes.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        // Case decides only between codes that are otherwise equal: "EA" comes before "ea", while
        // "dl" still comes before "EA".
        return c != 0 ? c < 0 : a < b;
    });
    return codes;
}

bool DefineCountryController::addAlias(const QString& call, const QString& code)
{
    return Countries::sharedCountries().addAlias(call, code);
}

void DefineCountryController::removeAliases(const QStringList& calls)
{
    Countries::sharedCountries().removeAliases(calls);
}

void DefineCountryController::saveAliases()
{
    Countries::sharedCountries().saveAliasDict();
}

CountryAliasEditorWindow* DefineCountryController::editorWindow()
{
    // The unchecked cast relies on makeWindow() creating exactly this type.
    return static_cast<CountryAliasEditorWindow*>(window());
}

QWidget* DefineCountryController::makeWindow()
{
    auto* w = new CountryAliasEditorWindow(this);
    // The window is the receiver, so the connection ends when it is destroyed.
    connect(&Countries::sharedCountries(), &Countries::databaseReloaded, w,
            &CountryAliasEditorWindow::reload);
    return w;
}
