/*
 * Keeps the QTC window and the section check-off in step with the current log. connect() adds the
 * menu commands and subscribes to changes of the current log; attach() then deletes the parts of
 * the previous log and builds those the new one calls for. All parts sit in one static record of
 * weak pointers, so a part destroyed along with its parent reads as null. The commands look the
 * parts up when chosen and do nothing if they are absent.
 */
#include "app/wiring/QtcProgram.h"

#include <QPointer>
#include <QWidget>

#include "app/AppController.h"
#include "contest/ContestRulesBase.h"
#include "log/CheckSheet.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "log/LogTracking.h"
#include "log/QtcSeriesController.h"
#include "log/SectionCheckoffController.h"
#include "messages/MessagesController.h"
#include "messages/QtcSeriesWindowController.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"
#include "ui/MenuRouter.h"
#include "ui/log/SectionCheckoffWindowController.h"
#include "ui/messages/QtcSeriesToolController.h"

namespace {

struct Parts {
    // The application whose menus already hold the commands; connect() compares against it.
    QPointer<QObject> owner;
    QPointer<Log> log;
    QPointer<QtcSeriesWindowController> qtc;
    QPointer<QtcSeriesToolController> qtcWindow;
    QPointer<SectionCheckoffController> checkoff;
    QPointer<SectionCheckoffWindowController> checkoffWindow;
};

Parts& parts()
{
    static Parts p;
    return p;
}

void drop()
{
    Parts& p = parts();
    // Each window is deleted before the controller it was built on. Entries that are already null
    // are harmless to delete.
    for (QObject* o : std::initializer_list<QObject*>{p.qtcWindow, p.qtc, p.checkoffWindow, p.checkoff})
        delete o;
    p.log = nullptr;
}

void begin(bool sendHisCall)
{
    QtcSeriesWindowController* qtc = QtcProgram::qtcController();
    // Without a QTC controller the command ends here, before it could switch the transmit radio.
    if (!qtc)
        return;
    // Must precede the series, whose frequency and mode are read from the transmit radio through
    // the functions given in attach().
    RadioController::sharedInstance()->possiblySwitchTransmitRadio();
    if (QtcSeriesToolController* w = QtcProgram::qtcWindow())
        w->showWindow();
    qtc->possiblyBeginSeriesSendingHisCall(sendHisCall);
}

} // namespace

namespace QtcProgram {

QtcSeriesWindowController* qtcController()
{
    return parts().qtc;
}

QtcSeriesToolController* qtcWindow()
{
    return parts().qtcWindow;
}

SectionCheckoffWindowController* sectionCheckoffWindow()
{
    return parts().checkoffWindow;
}

void beginQtcSeries()
{
    begin(false);
}

void hisCallAndBeginQtcSeries()
{
    begin(true);
}

void attach(Log* log)
{
    Parts& p = parts();
    // A repeated signal for the same log leaves its windows and any series in progress alone. Null
    // is let through, so that closing the last log still clears the parts.
    if (p.log == log && log)
        return;
    drop();
    if (!log)
        return;
    p.log = log;
    OperatingPosition* position = LogDocumentController::shared().positionForLog(log);
    // All three are needed: the contest type, the log's series controller and an operating
    // position to work from.
    if (log->isWAEDCContest() && log->qtcSeriesController() && position) {
        // Passed as functions, so the series gets the frequency and mode at the time it asks; an
        // absent radio gives frequency 0.
        log->qtcSeriesController()->setTransmitRadio(
            [] {
                Radio* r = RadioController::sharedInstance()->radio(2);
                return r ? r->transmitFrequency() : quint64(0);
            },
            [] { return RadioController::sharedInstance()->transmitRadioModeName(); });
        p.qtc = new QtcSeriesWindowController(*position, MessagesController::sharedMessagesController(), position);
        // The log is made key first, and its window is then activated if the document controller
        // has one.
        p.qtc->setMakeCurrentLogKey([] {
            if (AppController* app = AppController::sharedInstance())
                app->makeCurrentLogKey();
            if (auto* w = qobject_cast<QWidget*>(LogDocumentController::shared().currentWindow()))
                w->activateWindow();
        });
        p.qtcWindow = new QtcSeriesToolController(p.qtc, position);
        p.qtcWindow->showWindow();
    }
    LogTracking* tracking = LogTracking::forLog(log);
    const ContestRulesBase* rules = log->contestRules();
    // The region list is tested here because it is dereferenced two lines further on.
    if (log->hasSectionMultipliers() && tracking && rules && rules->regionMultipliers()) {
        p.checkoff = new SectionCheckoffController(log);
        // The sections are set before the check sheet is attached, so the controller knows its
        // sections by then.
        p.checkoff->setSections(*rules->regionMultipliers());
        p.checkoff->attach(tracking->checksheets().sectionCheckoff());
        // Created without being shown, unlike the QTC window; the Window menu opens it.
        p.checkoffWindow = new SectionCheckoffWindowController(p.checkoff, log);
    }
}

void connect()
{
    Parts& p = parts();
    AppController* app = AppController::sharedInstance();
    // A second call for the same application would add every command and the log connection twice.
    if (!app || p.owner == app)
        return;
    p.owner = app;
    MenuRouter& menus = app->menuRouter();
    menus.addAction(QStringLiteral("Messages"), QObject::tr("Begin QTC Series"), [] { beginQtcSeries(); });
    menus.addAction(QStringLiteral("Messages"), QObject::tr("His Call and Begin QTC Series"),
                    [] { hisCallAndBeginQtcSeries(); });
    menus.addAction(QStringLiteral("Window"), QObject::tr("Show QTC Window"), [] {
        if (QtcSeriesToolController* w = qtcWindow())
            w->showWindow();
    });
    menus.addAction(QStringLiteral("Window"), QObject::tr("Show Section Check-off"), [] {
        if (SectionCheckoffWindowController* w = sectionCheckoffWindow())
            w->showWindow();
    });
    QObject::connect(&LogDocumentController::shared(), &LogDocumentController::currentLogChanged, app,
                     [](Log* log) { attach(log); });
    // A log that is already current sends no further signal, so it is attached by hand.
    if (Log* log = LogDocumentController::shared().currentLog())
        attach(log);
}

} // namespace QtcProgram
