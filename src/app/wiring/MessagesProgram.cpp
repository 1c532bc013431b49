/*
 * Joins the message engine to its surroundings and builds the Messages menu on top of it.
 * connect() first gives the engine its position provider, radio link and application link, then
 * gives the radio hub its way back to the engine, and connects the keyers; only then does it need
 * the application object for the menu. After that followLog() keeps the function-key titles in
 * step with the current log. The action pointers are globals shared by the retitling, the lookup
 * and the check for an existing menu.
 */
#include "app/wiring/MessagesProgram.h"

#include <array>
#include <QAction>
#include <QPointer>

#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "entry/EntryServices.h"
#include "entry/LogDocumentController.h"
#include "messages/EngineEntrySender.h"
#include "messages/MessagesController.h"
#include "messages/PreferencesMagicMessage.h"
#include "app/wiring/RadioControlProgram.h"
#include "app/wiring/RadioMessageLink.h"
#include "app/wiring/KeyerProgram.h"
#include "app/wiring/VoiceKeyerProgram.h"
#include "model/Callsigns.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"

namespace {

// Indexed by key number, so 16 keys take 17 places and place 0 stays null.
std::array<QPointer<QAction>, 17> g_keys;
QPointer<QAction> g_beacon;
// The label connection to the current log, kept so that it can be cut when another log takes over.
QMetaObject::Connection g_labelConnection;

class ProgramAppLink : public MessageAppLink {
public:
    void listenToRadio1() override { p_listen(true, false); }
    void listenToRadio2() override { p_listen(false, true); }
    void listenToBothRadios() override { p_listen(true, true); }
    bool isValidCall(const QString& call) const override
    {
        return !call.isEmpty() && Callsigns::isValid(call);
    }
    bool textDecodeWindowIsVisible() const override { return RadioControlProgram::textDecodeWindowIsVisible(); }
    bool qtcWindowIsMain() const override
    {
        const AppController* app = AppController::sharedInstance();
        return app && app->qtcWindowIsMain();
    }

private:
    static void p_listen(bool one, bool two)
    {
        // Both flags are written each time, so choosing one radio also switches the other off.
        RadioController* hub = RadioController::sharedInstance();
        hub->listeningOnRadio1 = one;
        hub->listeningOnRadio2 = two;
    }
};

void retitle(Log* log)
{
    for (int n = 1; n <= 16; ++n) {
        QAction* a = g_keys[n];
        if (!a)
            continue;
        // For key 3 without a log the title comes from the setting Message3Label; an empty label
        // from either source gives F3.
        const QString label = log ? log->messageLabel(n)
                                  : UserDefaults::standard().string(QStringLiteral("Message%1Label").arg(n));
        a->setText(label.isEmpty() ? QStringLiteral("F%1").arg(n) : label);
    }
}

void followLog(Log* log)
{
    // Cut the previous log's connection first, or a label change there would still retitle the
    // menu from that log.
    QObject::disconnect(g_labelConnection);
    if (log) {
        g_labelConnection = QObject::connect(log, &Log::messageChanged, log, [log](qint64 number) {
            // Other message numbers have no function-key item. A change to any of the 16 refreshes
            // all the titles.
            if (number >= 1 && number <= 16)
                retitle(log);
        });
        log->updateMessagesMenuTitles();
    }
    // Runs for a null log too, which brings back the titles from the settings.
    retitle(log);
}

} // namespace

QAction* MessagesProgram::functionKeyAction(int n)
{
    return n >= 1 && n <= 16 ? g_keys[n].data() : nullptr;
}

void MessagesProgram::connect()
{
    PreferencesMagicMessage::registerDefaults();
    MessagesController* engine = MessagesController::sharedMessagesController();
    // Asked anew each time, so the engine follows the current log without being told of a change.
    engine->setPositionProvider([] { return LogDocumentController::shared().currentPosition(); });

    RadioController* hub = RadioController::sharedInstance();
    // The three link objects are static because the engine and the hub are given their addresses
    // and use them after connect() returns.
    static RadioMessageLink radioLink(hub);
    radioLink.setHub(hub); // the hub of this launch (tests launch the program more than once)
    static HubMessageEngine hubSide(engine);
    static ProgramAppLink appLink;
    engine->setRadio(&radioLink);
    engine->setApp(&appLink);
    // Only the messages field changes; writing back the full set keeps the hub's other links.
    RadioHubLinks links = hub->links();
    links.messages = &hubSide;
    hub->setLinks(links);
    VoiceKeyerProgram::connect(engine);

    // The entry lines' special keys, Escape and Enter's magic message; the CW keyer and its
    // speed keys.
    EntryServices::shared().messages = std::make_shared<EngineEntrySender>(engine);
    KeyerProgram::connect();

    AppController* app = AppController::sharedInstance();
    // The engine is already joined at this point; only the menu is left out without an application
    // object.
    if (!app)
        return;
    MenuRouter& menus = app->menuRouter();
    // Key 1 stands for the whole menu. Items of a destroyed router read as null, so a later launch
    // builds its own.
    if (g_keys[1] && g_keys[1]->parent() == &menus)
        return; // already in this application's menus
    for (int n = 1; n <= 16; ++n) {
        // Qt's function-key codes are consecutive: n = 5 gives Key_F1 + 4, which is F5.
        QAction* a = menus.addAction(
            QStringLiteral("Messages"), QStringLiteral("F%1").arg(n),
            [engine, n] { engine->sendFunctionKeyMessage(n); }, QKeySequence(Qt::Key_F1 + (n - 1)));
        a->setObjectName(QStringLiteral("MessageF%1").arg(n));
        a->setData(n);
        g_keys[n] = a;
    }
    menus.addSeparator(QStringLiteral("Messages"));
    menus.addAction(QStringLiteral("Messages"), QObject::tr("Send Exchange and Log"),
                    [engine] { engine->sendExchangeAndLogit(); });
    menus.addAction(QStringLiteral("Messages"), QObject::tr("Send Acknowledge and Log"),
                    [engine] { engine->sendAcknowledgeMessageAndLogit(); });
    menus.addAction(QStringLiteral("Messages"), QObject::tr("Send His Call and Acknowledge and Log"),
                    [engine] { engine->sendHisCallAndAcknowledgeMessagesAndLogit(); });
    menus.addAction(QStringLiteral("Messages"), QObject::tr("Send Short Acknowledge and Log"),
                    [engine] { engine->sendShortAcknowledgeMessageAndLogit(); });
    menus.addAction(QStringLiteral("Messages"), QObject::tr("Magic Message"),
                    [engine] { engine->doMagicMessage(); });
    menus.addSeparator(QStringLiteral("Messages"));
    g_beacon = menus.addAction(QStringLiteral("Messages"), QObject::tr("Beacon CQ"),
                               [engine] { engine->changeBeaconCQState(); });
    g_beacon->setCheckable(true);
    // A click flips the check mark by itself, so the mark is set again from the engine, where
    // every state but 0 counts as on.
    QObject::connect(engine, &MessagesController::cqModeChanged, g_beacon, [engine] {
        if (g_beacon)
            g_beacon->setChecked(engine->beaconState() != 0);
    });
    menus.addAction(QStringLiteral("Messages"), QObject::tr("Stop Sending"),
                    [engine] { engine->stopTransmitting(); });
    VoiceKeyerProgram::connectMenus();

    // With the first item as context the connection ends when this menu is destroyed, and a later
    // launch does not leave an old one behind.
    QObject::connect(&LogDocumentController::shared(), &LogDocumentController::currentLogChanged, g_keys[1],
                     [](Log* log) { followLog(log); });
    // The signal reports only later changes; a log already open needs this call.
    followLog(LogDocumentController::shared().currentLog());
}
