/*
 * Connects the country alias editor window to the shared Countries database. The window gets its
 * codes from countryCodes and passes edits through addAlias, removeAliases and saveAliases, which
 * forward to that one database object. No alias is kept here, so the database stays the single
 * source of what the table shows.
 */
#include "ui/application/DefineCountryController.h"
#include "platform/AppFolders.h"
#include "ui/application/CountryAliasEditorWindow.h"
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
    // One arg call fills all four places in a single pass, so a percent sign inside the folder
    // path is not taken for another placeholder.
    return tr("No country file is installed: calls are found by your country aliases only. "
              "Use File > %1 to download one, or place a country file (cty.dat format) named %2 or %3 in %4.")
        .arg(downloadCommandTitle(), Countries::databaseFileName(), Countries::publicFileName(),
             AppFolders::applicationSupportFolder());
}

QStringList DefineCountryController::countryCodes()
{
    QStringList codes = Countries::sharedCountries()
                            .countryInfoDict(kCqList)
                            .value_or(QHash<QString, MultiplierInfoPtr>())
                            .keys();
    // The keys come out of a hash in no fixed order. Codes equal but for case fall back to a plain
    // comparison, so "A" comes before "a" and the order is the same on every run.
    std::sort(codes.begin(), codes.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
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
    return static_cast<CountryAliasEditorWindow*>(window());
}

QWidget* DefineCountryController::makeWindow()
{
    auto* w = new CountryAliasEditorWindow(this);
    // With the window as the receiver, Qt drops this connection when the window is destroyed.
    connect(&Countries::sharedCountries(), &Countries::databaseReloaded, w,
            &CountryAliasEditorWindow::reload);
    return w;
}
