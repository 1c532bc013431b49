#include "app/wiring/LogWindowProgram.h"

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
    menus.addAction(
        QStringLiteral("File"), QObject::tr("New Log"), [&c] { c.newLog(); }, QKeySequence::New);
    menus.addAction(
        QStringLiteral("File"), QObject::tr("Open Log…"), [&c] { c.openLog(); }, QKeySequence::Open);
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
