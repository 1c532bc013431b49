#include "app/wiring/LogWindowProgram.h"

#include <QApplication>
#include <QKeySequence>
#include <QObject>

#include "app/AppController.h"
#include "contest/ContestInformation.h"
#include "entry/LogDocumentController.h"
#include "log/LogExportFile.h"
#include "practice/Practice.h"
#include "ui/ApplicationWindow.h"
#include "ui/MenuRouter.h"
#include "ui/contest/ContestChooserWindow.h"
#include "ui/log/LogPlaceholderWindow.h"
#include "ui/log/LogTableModel.h"
#include "ui/log/LogWindow.h"

namespace LogWindowProgram {
namespace {

// The document commands, once per menu router.
void installDocumentCommands(MenuRouter& menus, LogDocumentController& c)
{
    if (menus.action(QStringLiteral("File"), QObject::tr("New Log")))
        return;
    const QString file = QStringLiteral("File");
    menus.addActionAt(
        MenuRouter::kPlaceFileNew, file, QObject::tr("New Log"), [&c] { c.newLog(); }, QKeySequence::New);
    menus.addActionAt(
        MenuRouter::kPlaceFileOpen, file, QObject::tr("Open Log…"), [&c] { c.openLog(); }, QKeySequence::Open);
    // Close: the log window when a log is open (it asks first), else the window in front
    // unless it is the program's main window.
    menus.addActionAt(
        MenuRouter::kPlaceFileClose, file, QObject::tr("Close"),
        [] {
            if (LogWindow* w = LogWindow::current(); w && w->isVisible()) {
                w->close();
                return;
            }
            QWidget* front = QApplication::activeWindow();
            if (front && !qobject_cast<ApplicationWindow*>(front))
                front->close();
        },
        QKeySequence(Qt::CTRL | Qt::Key_W));
    menus.addSeparator(file, MenuRouter::kPlaceFileDocumentEnd);
    menus.addAction(QStringLiteral("Edit"), QObject::tr("Log QSO"), [&c] { c.logIt(); });
    menus.addAction(QStringLiteral("Edit"), QObject::tr("Delete Selected QSOs"), [] {
        if (LogWindow* w = LogWindow::current())
            w->deleteSelectedQsos();
    });
}

LogDocumentController& linkedController()
{
    LogDocumentController& c = LogDocumentController::shared();
    c.setPracticeProvider([] { return Practice::sharedPractice().enabled(); });
    installDocumentCommands(AppController::sharedInstance()->menuRouter(), c);
    return c;
}

} // namespace

void installLogCommands()
{
    ContestInformation::sharedContestInformation();
    LogDocumentController& c = linkedController();
    c.setWindowHooks(LogWindow::makeWindowHooks());
    c.setContestChooser([] { return ContestChooserWindow::chooseContest(QStringLiteral("ContestChooser")); });
    c.setWindowFactory([](OperatingPosition* position) -> QObject* {
        AppController* app = AppController::sharedInstance();
        auto* w = new LogWindow(position, app->menuRouter());
        // A log window closed by the operator closes its log; the log is reopened from File ▸
        // Open Recent. Queued: the window is deleted with the log, after its close event.
        QObject::connect(
            w, &LogWindow::closed, &LogDocumentController::shared(),
            [w] {
                LogDocumentController& documents = LogDocumentController::shared();
                if (documents.currentWindow() == w)
                    documents.closeCurrentLog();
            },
            Qt::QueuedConnection);
        // An operator chosen in a row is the operator of the following QSOs.
        QObject::connect(w->tableModel(), &LogTableModel::operatorChosen, app, &AppController::changeOperator);
        return w;
    });
}

void installPlaceholderCommands()
{
    LogDocumentController& c = linkedController();
    c.setWindowFactory([](OperatingPosition* position) -> QObject* { return new LogPlaceholderWindow(position); });
    c.setContestChooser(nullptr);
    c.setWindowHooks(nullptr);
}

void followCurrentLog(ApplicationWindow& window)
{
    LogDocumentController& c = LogDocumentController::shared();
    auto show = [&window](Log* log) { window.setCurrentLogName(log ? LogExportFile::displayName(*log) : QString()); };
    QObject::connect(&c, &LogDocumentController::currentLogChanged, &window, show);
    show(c.currentLog());
}

} // namespace LogWindowProgram
