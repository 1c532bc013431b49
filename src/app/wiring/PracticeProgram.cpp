/*
 * Connects the practice hub to the message engine, the radio hub, the application and the log
 * through small adapters that forward to one another's shared instances. connect() installs them,
 * creates the practice window and the sound output, and repeats the linking once launch has
 * finished. From then on the hub's enabledChanged signal starts and stops the sound. When the
 * application object is destroyed, practice is switched off first and the global hooks are
 * withdrawn after it.
 */
#include "app/wiring/PracticeProgram.h"

#include <QPointer>

#include "app/AppController.h"
#include "app/ListeningLinks.h"
#include "app/ProgramRegistry.h"
#include "app/wiring/PracticeBandProgram.h"
#include "audio/PracticeSoundOutput.h"
#include "platform/UserDefaults.h"
#include "ui/MenuRouter.h"
#include "ui/log/LogWindow.h"
#include "ui/practice/PracticeController.h"
#include "entry/LogDocumentController.h"
#include "entry/OperatingPosition.h"
#include "log/LogPracticeJudge.h"
#include "messages/MessageOutputs.h"
#include "messages/MessagesController.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "practice/Practice.h"
#include "practice/PracticeTransmitterStation.h"
#include "radio/RadioController.h"

namespace {

// Asks the engine afresh each time, because the position can change; the result is null without an
// engine or without a position, and the callers below supply a default.
OperatingPosition* currentPosition()
{
    MessagesController* engine = MessagesController::sharedMessagesController();
    return engine ? engine->position() : nullptr;
}

// The message engine's simulator output.
class EngineOutput : public PracticeOutput {
public:
    // The engine's way into the hub: queue items go in through transmitMessage(), and their end
    // comes back by way of OperatorLink.
    bool enabled() const override { return Practice::sharedPractice().enabled(); }
    bool isTransmitting() const override { return Practice::sharedPractice().isTransmitting(); }
    void transmitMessage(const MessageQueueItemPtr& item) override { Practice::sharedPractice().transmitMessage(item); }
    void stopTransmitting() override { Practice::sharedPractice().stopTransmitting(); }
};

// What the operator's stations read of the logger and tell the engine.
class OperatorLink : public PracticeOperatorLink {
public:
    QString hisCall() const override
    {
        OperatingPosition* p = currentPosition();
        // Without an operating position the station sees an empty call, and below it a transmit
        // focus of 0.
        return p ? p->hisCall() : QString();
    }
    qint64 transmitFocus() const override
    {
        OperatingPosition* p = currentPosition();
        return p ? p->transmitFocus() : 0;
    }
    QString messageText(qint64 messageID) const override
    {
        MessagesController* engine = MessagesController::sharedMessagesController();
        return engine ? engine->messageForID(messageID) : QString();
    }
    // Closes the circle begun by EngineOutput::transmitMessage(): the engine learns here that the
    // item it handed over has ended. Without an engine the report is dropped.
    void didEndTransmittingMessage(const MessageQueueItemPtr& item) override
    {
        if (MessagesController* engine = MessagesController::sharedMessagesController())
            engine->didEndTransmittingMessage(item);
    }
    void cacheSentCall(const QString& call, int radio) override
    {
        if (MessagesController* engine = MessagesController::sharedMessagesController())
            engine->cacheSentCall(call, radio);
    }
    void refuseMessage(const QString& statusLine) override
    {
        // The reason is shown before the cancel. The cancel goes through the application, the same
        // route as the hub's cancel-all handler.
        StatusLog::shared().informUser(statusLine, false);
        AppController::sharedInstance()->cancel();
    }
};

// The radio hub's receive-offset actions.
class RadioOffsets : public RadioPracticeLink {
public:
    bool enabled() const override { return Practice::sharedPractice().enabled(); }
    void offsetClear(int radio) override { Practice::sharedPractice().offsetClear(radio); }
    void offsetUp(int radio) override { Practice::sharedPractice().offsetUp(radio); }
    void offsetDown(int radio) override { Practice::sharedPractice().offsetDown(radio); }
};

// The application's listen-to-radio actions.
class Routing : public SimulatorRouting {
public:
    void updateAudioRouting() override { Practice::sharedPractice().updateAudioRouting(); }
};

// Weak pointers, because both objects are created with the application as their parent; the menu
// command and the sound handler test them before use.
QPointer<PracticeController> g_window;
QPointer<PracticeSoundOutput> g_sound;

// The sound: practice on plays through the system's output (or the null sink, with one status
// line, when there is none or it fails); practice off stops it.
void makeSound(AppController* app)
{
    g_sound = new PracticeSoundOutput(app);
    // The band gets the output as soon as it exists, while starting and stopping it is left to the
    // handler below.
    PracticeBandProgram::setSoundOutput(g_sound);
    QObject::connect(g_sound, &PracticeSoundOutput::statusLine, app, [](const QString& why) {
        // The hub hears of the failure as well as the user, since it has its own handling of a
        // missing audio engine.
        Practice::sharedPractice().audioEngineFailed(why);
        StatusLog::shared().informUser(QStringLiteral("Error starting AVAudioEngine: %1").arg(why), false);
    });
    // The output itself is the receiver, so the connection ends when the output is destroyed.
    QObject::connect(&Practice::sharedPractice(), &Practice::enabledChanged, g_sound, [](bool on) {
        if (!g_sound)
            return;
        if (on)
            g_sound->start();
        else
            g_sound->stop();
    });
}

void makeWindow(AppController* app)
{
    // The window is given functions instead of values, so it reads the radios, the log and the
    // settings as they are when it asks.
    PracticeController::Sources sources;
    sources.radio = &PracticeBandProgram::radioState;
    sources.hasGenerator = [] {
        Log* log = LogDocumentController::shared().currentLog();
        // False both without a current log and when the contest rules of that log have no
        // generator.
        return log && Practice::sharedPractice().determineGenerator(log->sharedRules()) != nullptr;
    };
    sources.opMode = [] { return UserDefaults::standard().integer(QStringLiteral("RadioConfiguration")); };
    sources.clearSentExchangePrompt = [] {
        if (LogWindow* w = LogWindow::current())
            w->setSentExchangePromptString(QString());
    };
    g_window = new PracticeController(sources, app);
    // Makes the window known to the application under its tool-window kind, besides the menu
    // command added next.
    app->setToolWindow(AppController::ToolWindow::Practice, g_window);
    app->menuRouter().addAction(QStringLiteral("Window"), QObject::tr("Practice"), [] {
        if (g_window)
            g_window->showWindow();
    });
}

// These four live until the program ends. Their plain addresses are handed out below, so they must
// not become locals or be replaced while linked.
EngineOutput g_output;
OperatorLink g_operator;
RadioOffsets g_offsets;
Routing g_routing;

// May run repeatedly: it puts the same addresses in place again, and skips an engine or hub that
// does not exist yet.
void installLinks()
{
    if (MessagesController* engine = MessagesController::sharedMessagesController())
        engine->setPractice(&g_output);
    if (RadioController* hub = RadioController::sharedInstance()) {
        // Changes the practice entry in a copy and writes the copy back, which keeps the listening
        // entry set by the periphery wiring.
        RadioHubLinks links = hub->links();
        links.practice = &g_offsets;
        hub->setLinks(links);
    }
    AppController* app = AppController::sharedInstance();
    ListeningLinks listening = app->listeningLinks();
    listening.simulator = &g_routing;
    app->setListeningLinks(listening);
}

} // namespace

namespace PracticeProgram {
PracticeSoundOutput* soundOutput()
{
    // Null before connect() and again once the output has been destroyed.
    return g_sound;
}

void connect()
{
    AppController* app = AppController::sharedInstance();
    Practice& hub = Practice::sharedPractice();
    PracticeTransmitterStation::setLink(&g_operator);
    hub.setCancelAllHandler([] { AppController::sharedInstance()->cancel(); });
    // The judge receives the QSO by reference, so the hub can write its verdict into the very
    // record the log goes on to store.
    LogPracticeJudge::install([](TransientQso& qso, int radio) { Practice::sharedPractice().logQso(qso, radio); });
    installLinks();
    makeWindow(app);
    makeSound(app);
    // Linked a second time because the engine or the hub may first appear during launch; the
    // earlier call would have passed over it.
    QObject::connect(app, &AppController::didFinishLaunching, app, [] { installLinks(); });
    NotificationCenter::defaultCenter().addObserver(
        app, QStringLiteral("CallFieldDidChangeNotification"), [](const Notification& n) {
            // A notification without a call is ignored, while a missing keyboard focus reads as 0.
            if (!Practice::sharedPractice().enabled() || !n.userInfo.contains(QStringLiteral("hisCall")))
                return;
            Practice::sharedPractice().callAlignment(n.userInfo.value(QStringLiteral("hisCall")).toString(),
                                                     n.userInfo.value(QStringLiteral("keyboardFocus")).toInt());
        });
    ProgramRegistry::shared().at(ProgramPoint::PracticeOff,
                                 [](const QVariantMap&) { Practice::sharedPractice().setEnabled(false); });
    QObject::connect(app, &QObject::destroyed, [] {
        // Done before the hooks below are removed, so whatever the switch-off still reports finds
        // its receivers in place.
        Practice::sharedPractice().setEnabled(false);
        PracticeBandProgram::setSoundOutput(nullptr);
        PracticeTransmitterStation::setLink(nullptr);
        LogPracticeJudge::install({});
        Practice::sharedPractice().setCancelAllHandler({});
    });
}
} // namespace PracticeProgram
