#include "app/wiring/LogExportCommands.h"

#include <QObject>

#include "ui/MenuRouter.h"
#include "log/AdifExport.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloWriter.h"
#include "log/CsvExport.h"
#include "log/LogDocumentController.h"
#include "log/MultipliersByHour.h"
#include "platform/StatusLog.h"

namespace LogExportCommands {

namespace {
// Runs the command on the current log; without one it says so.
template <typename F> std::function<void()> onCurrentLog(F command)
{
    return [command] {
        Log* log = LogDocumentController::shared().currentLog();
        if (!log) {
            StatusLog::shared().informUser(QObject::tr("Open a log first."), true);
            return;
        }
        command(*log);
    };
}
} // namespace

void install(MenuRouter& menus)
{
    const QString file = QStringLiteral("File");
    menus.addSeparator(file);
    menus.addAction(file, QObject::tr("Import Cabrillo…"),
                    onCurrentLog([](Log& log) { CabrilloImport::importCabrilloFile(log); }));
    menus.addAction(file, QObject::tr("Export Cabrillo…"),
                    onCurrentLog([](Log& log) { CabrilloWriter::exportCabrillo(log); }));
    menus.addAction(file, QObject::tr("Export ADIF…"),
                    onCurrentLog([](Log& log) { AdifExport::exportADIF(log); }));
    menus.addAction(file, QObject::tr("Export CSV…"),
                    onCurrentLog([](Log& log) { CsvExport::exportCSV(log); }));
    menus.addAction(file, QObject::tr("Export Multipliers Table…"),
                    onCurrentLog([](Log& log) { MultipliersByHour::exportMultiplersTable(log); }));
}

} // namespace LogExportCommands
