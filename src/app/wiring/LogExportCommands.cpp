/*
 * Fills the File menu with commands that each act on one log. Every command goes through
 * onCurrentLog, which finds the log when the item is chosen and hands it to the export, report,
 * submission or import function. Importing Cabrillo as a job is the one case with its own display
 * here: a progress dialog follows the job's signals until the job is destroyed. install() keeps no
 * record of earlier calls, so it is meant to run once for each menu router.
 */
#include "app/wiring/LogExportCommands.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include "ui/MenuRouter.h"
#include "log/AdifExport.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloImportJob.h"
#include "log/CabrilloWriter.h"
#include "log/CsvExport.h"
#include "entry/LogDocumentController.h"
#include "log/LogReports.h"
#include "app/wiring/UrlOpening.h"
#include "log/LogImporters.h"
#include "log/LogSubmission.h"
#include "log/MultipliersByHour.h"
#include "platform/StatusLog.h"

namespace LogExportCommands {

namespace {
// Runs the command on the current log; without one it says so.
template <typename F> std::function<void()> onCurrentLog(F command)
{
    // The log is looked up when the item is chosen, not when it is installed, so the same item
    // serves whichever log is current then. The command receives a reference and need not test for
    // null.
    return [command] {
        Log* log = LogDocumentController::shared().currentLog();
        if (!log) {
            StatusLog::shared().informUser(QObject::tr("Open a log first."), true);
            return;
        }
        command(*log);
    };
}
// Starts the import and shows how far the reading has come; the program stays usable meanwhile.
void importCabrillo(Log& log)
{
    CabrilloImportJob* job = CabrilloImportJob::chooseAndStart(log);
    // No job means that no import began, so there is nothing to show.
    if (!job)
        return;
    auto* dialog = new QProgressDialog(QObject::tr("Reading %1…").arg(job->path()), QString(), 0, 100);
    // The dialog has no parent to free it; closing it does.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QObject::tr("Import Cabrillo"));
    dialog->setWindowModality(Qt::NonModal);
    // Without a cancel button the dialog only reports; closing it does not stop the job.
    dialog->setCancelButton(nullptr);
    // In milliseconds: a short import can end before the dialog ever appears.
    dialog->setMinimumDuration(500);
    // The operator may close the dialog, and so delete it, before the job ends. This pointer then
    // reads null, where a plain one would dangle.
    QPointer<QProgressDialog> shown(dialog);
    QObject::connect(job, &CabrilloImportJob::progress, dialog, [dialog](qint64 done, qint64 all) {
        // Multiplying before dividing keeps the fraction: 512 of 2048 bytes gives 51200 / 2048 =
        // 25, while dividing first would give 0. The product is 64 bits wide and only the
        // percentage is narrowed to int. A total of 0 shows 0 instead of dividing by it.
        dialog->setValue(all > 0 ? int(done * 100 / all) : 0);
    });
    // The job ends itself after finishing, and with its log.
    QObject::connect(job, &QObject::destroyed, dialog, [shown] {
        if (shown)
            shown->close();
    });
}
} // namespace

void install(MenuRouter& menus)
{
    const QString file = QStringLiteral("File");
    menus.addSeparator(file);
    menus.addAction(file, QObject::tr("Import Cabrillo…"),
                    onCurrentLog([](Log& log) { importCabrillo(log); }));
    menus.addAction(file, QObject::tr("Export Cabrillo…"),
                    onCurrentLog([](Log& log) { CabrilloWriter::exportCabrillo(log); }));
    menus.addAction(file, QObject::tr("Export ADIF…"),
                    onCurrentLog([](Log& log) { AdifExport::exportADIF(log); }));
    menus.addAction(file, QObject::tr("Export CSV…"),
                    onCurrentLog([](Log& log) { CsvExport::exportCSV(log); }));
    menus.addAction(file, QObject::tr("Export Multipliers Table…"),
                    onCurrentLog([](Log& log) { MultipliersByHour::exportMultiplersTable(log); }));
    menus.addAction(file, QObject::tr("Statistics Report…"), onCurrentLog([](Log& log) {
                        LogReports::writeReport(log, &openUrlInDefaultApplication);
                    }));
    menus.addAction(file, QObject::tr("QSO Points Breakdown…"), onCurrentLog([](Log& log) {
                        LogReports::createRateBreakdown(log, &openUrlInDefaultApplication);
                    }));
    menus.addAction(file, QObject::tr("Per-Band Log Files…"),
                    onCurrentLog([](Log& log) { LogReports::generateCTLogReports(log); }));

    // Handing the log in, and other programs' logs.
    menus.addSeparator(file);
    menus.addAction(file, QObject::tr("Submit Log via E-mail…"),
                    onCurrentLog([](Log& log) { LogSubmission::submitLogViaEmail(log); }));
    menus.addAction(file, QObject::tr("Submit Log via Browser…"),
                    onCurrentLog([](Log& log) { LogSubmission::submitLogViaBrowser(log); }));
    menus.addSeparator(file);
    // The functions share one signature, so a further importer of that form needs only a row here.
    // The rows are added to the menu in this order.
    const QList<std::pair<QString, bool (*)(Log&, const QString&)>> imports = {
        {QObject::tr("Import CQWW Cabrillo QSOs…"), &LogImporters::importCQWWCabrilloFile},
        {QObject::tr("Import ARRL DX Cabrillo QSOs…"), &LogImporters::importARRLDXCabrilloFile},
        {QObject::tr("Import RDXC Cabrillo QSOs…"), &LogImporters::importRDXCCabrilloFile},
        {QObject::tr("Import WPX Cabrillo QSOs…"), &LogImporters::importWPXCabrilloFile},
        {QObject::tr("Import Generic Cabrillo QSOs…"), &LogImporters::importGenericCabrilloFile},
        {QObject::tr("Import Winter Field Day Cabrillo…"), &LogImporters::importWinterFieldDayCabrilloFile},
        {QObject::tr("Import Field Day ADIF…"), &LogImporters::importFieldDayADIFFile},
        {QObject::tr("Import WRTC 2018 Log…"), &LogImporters::importWRTC2018File},
        {QObject::tr("Merge WSJT-X ADIF…"), &LogImporters::mergeWSJTXADIFFile},
        {QObject::tr("Merge RoverLog Cabrillo…"), &LogImporters::mergeRoverLogCabrillo},
    };
    for (const auto& [title, action] : imports)
        menus.addAction(file, title, onCurrentLog([action](Log& log) { action(log, QString()); }));
}

} // namespace LogExportCommands
