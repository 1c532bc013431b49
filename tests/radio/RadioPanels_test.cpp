/*
 * Works the radio panes and windows as an operator would, through clicks, keys and Qt signals, and
 * checks what arrives in the user defaults, the keyring, the port registry and the radios of the
 * hub. The later tests cover decoded text: DecodedTextPanel keeps it as runs marked received or
 * sent, TextDecodeWindow shows it, and DecodedFixture records what the entry hooks are given.
 * Where a driver has to be built or tuned, drainEvents runs before the result is read. Signals
 * that Qt does not send for changes made in code are emitted by hand.
 */
#include "RadioHubFixture.h"

#include "radio/DecodedTextPanel.h"
#include "radio/ICOMRadio.h"
#include "io/PortDeviceNames.h"
#include "radio/RadioConnectionSettings.h"
#include "ui/radio/PortDeviceNameEditor.h"
#include "ui/radio/RadioConnectionSettingsPane.h"
#include "ui/radio/RadioFrequencyEditorWindow.h"
#include "ui/radio/TextDecodeWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

using namespace radiotest;

// ---- connection settings ----

TEST_F(HubFixture, ChoosingATypeOffersItsTransportsAndStoresTheConnectionType)
{
    // With this lookup in place "IC-705" offers all three transports. Its model row alone gives
    // UDP and serial, which would leave the TCP button disabled.
    IcomTransportsScope icom([](const QString& type) {
        return type == "IC-705" ? QStringList{"serial", "tcp", "udp"} : QStringList{"serial"};
    });
    struct Case {
        const char* type;
        bool serial, tcp, udp;
        // The button's tag as stored: 0 for serial, 1 for TCP, 2 for UDP.
        int stored;
    };
    const Case cases[] = {
        {"K3", true, false, false, 0},
        {"K4 TCP", false, true, false, 1},
        {"IC-705", true, true, true, 2},
        {"IC-7300", true, false, false, 0},
    };
    RadioConnectionSettingsPane pane(hub.get(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // No button has the tag 7, so the value checked below must have been written in this round
        // and cannot be left over from the one before. For "IC-705" the 7 ends as 2: UDP is taken
        // although serial and TCP are offered too.
        defaults().setInteger("Radio1ConnectionType", 7);
        hub->changeRadioType(0, c.type);
        pane.configureForType(c.type);
        EXPECT_EQ(pane.serialButton()->isEnabled(), c.serial);
        EXPECT_EQ(pane.tcpButton()->isEnabled(), c.tcp);
        EXPECT_EQ(pane.udpButton()->isEnabled(), c.udp);
        EXPECT_EQ(defaults().integer("Radio1ConnectionType"), c.stored);
        // The checked button is found from the same tag, so the pane and the defaults must agree.
        EXPECT_TRUE((c.stored == 0 ? pane.serialButton() : c.stored == 1 ? pane.tcpButton() : pane.udpButton())
                        ->isChecked());
    }
    // The operator's choice among the offered ones is stored by its tag.
    pane.configureForType("IC-705");
    // A click sends the clicked signal, as the operator's would, and the stored 2 becomes 1.
    pane.tcpButton()->click();
    EXPECT_EQ(defaults().integer("Radio1ConnectionType"), 1);
}

TEST_F(HubFixture, TheIcomModelRowsOfferTheirOwnTransports)
{
    // No lookup is installed here, so the model rows decide: "IC-7610" lists UDP and serial, and
    // its TCP button stays disabled.
    RadioConnectionSettingsPane pane(hub.get(), 0);
    const struct {
        const char* type;
        bool serial, tcp, udp;
    } cases[] = {{"IC-7610", true, false, true}, {"IC-7300", true, false, false}, {"IC-9700", true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        hub->changeRadioType(0, c.type);
        pane.configureForType(c.type);
        EXPECT_EQ(pane.serialButton()->isEnabled(), c.serial);
        EXPECT_EQ(pane.tcpButton()->isEnabled(), c.tcp);
        EXPECT_EQ(pane.udpButton()->isEnabled(), c.udp);
    }
}

TEST_F(HubFixture, TheNetworkAddressIsStoredUnderTheTypesKeysAndABadPortIsRefused)
{
    defaults().setString("Radio2TypeName", "SmartSDR");
    // Slots count from 0 but the keys from 1, so slot 1 writes "SmartSDR 2 TCPIP" and must leave
    // the "SmartSDR 1" key without a stored value.
    RadioConnectionSettingsPane pane(hub.get(), 1);
    pane.configureForType("SmartSDR");
    pane.addressField()->setText("192.168.1.40");
    pane.portField()->setText("4992");
    pane.applyButton()->click();
    EXPECT_EQ(defaults().string("SmartSDR 2 TCPIP"), "192.168.1.40");
    EXPECT_EQ(defaults().integer("SmartSDR 2 TCPPort"), 4992);
    EXPECT_FALSE(defaults().hasStoredValue("SmartSDR 1 TCPIP"));

    // 0 and 65536 lie just outside the range of 1 to 65535; the others are negative, mixed with a
    // letter, and empty.
    for (const char* bad : {"0", "65536", "-1", "49x2", ""}) {
        SCOPED_TRACE(bad);
        // The address changes together with the bad port, to show that Apply stores both or
        // neither: the old address must still be there afterwards.
        pane.addressField()->setText("10.0.0.9");
        pane.portField()->setText(bad);
        pane.applyButton()->click();
        EXPECT_EQ(defaults().string("SmartSDR 2 TCPIP"), "192.168.1.40");
        EXPECT_EQ(defaults().integer("SmartSDR 2 TCPPort"), 4992);
        EXPECT_EQ(pane.messageLabel()->text(),
                  QStringLiteral("The port \"%1\" is not a number from 1 to 65535.").arg(bad));
    }
    // The highest valid port is accepted, which also shows that the earlier refusals do not block
    // a later Apply.
    pane.portField()->setText("65535");
    pane.applyButton()->click();
    EXPECT_EQ(defaults().integer("SmartSDR 2 TCPPort"), 65535);
}

TEST_F(HubFixture, PortsAreListedByDeviceNameOpenOnesDisabledAndTheChoiceIsStored)
{
    PtyPeer open, free;
    ports->add("usb-open", open.path());
    ports->add("usb-free", free.path());
    // Makes the registry take in the ports just added to the fake enumerator.
    registry->configureSerialPorts();
    // The dictionary is stored as one value, so it is read, extended and written back whole;
    // writing only the two new names would drop the others.
    QVariantMap names = defaults().dictionary("DeviceNamesForPortNames");
    names.insert("usb-open", "Keyer");
    names.insert("usb-free", "K3 cable");
    defaults().setValue("DeviceNamesForPortNames", names);
    // Opened before refreshPorts, so that the list finds this port in use and disables its entry.
    ASSERT_TRUE(registry->serialPortForName("usb-open")->open());

    RadioConnectionSettingsPane pane(hub.get(), 0);
    pane.refreshPorts();
    QComboBox* box = pane.portBox();
    // Whether a single entry is enabled is known to the item model, not to the combo box, hence
    // the cast.
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    ASSERT_TRUE(model);
    const int keyer = box->findText("Keyer");
    const int cable = box->findText("K3 cable");
    ASSERT_GE(keyer, 0);
    ASSERT_GE(cable, 0);
    EXPECT_FALSE(model->item(keyer)->isEnabled());
    EXPECT_TRUE(model->item(cable)->isEnabled());
    box->setCurrentIndex(cable);
    // Qt emits activated for a choice by the user, not for setCurrentIndex. What gets stored is
    // the port name "usb-free", not the device name "K3 cable" that the box shows.
    emit box->activated(cable);
    EXPECT_EQ(defaults().string("Radio1PortName"), "usb-free");
    // Closed while both pseudo-terminals still exist; as locals they go before the fixture's
    // registry does.
    for (SerialPort* p : registry->portsArray())
        p->close();
}

TEST_F(HubFixture, TheLanPasswordGoesToTheKeyringOnlyAndIsNeverShownBack)
{
    // Capturing begins before the password is typed, so that a line logged at any step of storing
    // it would be found.
    DiagnosticCapture diagnostics;
    RadioConnectionSettingsPane pane(hub.get(), 0);
    pane.userField()->setText("op");
    // setText sends neither editingFinished nor returnPressed, so both are emitted by hand here
    // and below.
    emit pane.userField()->editingFinished();
    pane.passwordField()->setText("hunter2-secret");
    emit pane.passwordField()->returnPressed();
    drainEvents();
    EXPECT_EQ(secret(RadioController::lanPasswordSecretKey(0)), "hunter2-secret");
    EXPECT_EQ(defaults().string("Radio1LanUser"), "op");
    EXPECT_TRUE(pane.passwordField()->text().isEmpty());
    EXPECT_EQ(pane.passwordField()->echoMode(), QLineEdit::Password);
    // Writes pending settings to disk first. Without it the search below could pass merely because
    // the file was not up to date.
    defaults().sync();
    QFile settings(profile.settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the file, so the password would be found under whatever key it was
    // stored.
    EXPECT_FALSE(settings.readAll().contains("hunter2-secret"));
    for (const QString& line : diagnostics.captured())
        EXPECT_FALSE(line.contains("hunter2-secret")) << line.toStdString();
    // A new pane shows no password.
    RadioConnectionSettingsPane again(hub.get(), 0);
    EXPECT_TRUE(again.passwordField()->text().isEmpty());
}

// ---- frequency editor and port names ----

TEST_F(HubFixture, TheFrequencyEditorTunesTheRadioOfItsTag)
{
    setConfig(0);
    defaults().setBool("Radio1IsEnabled", true);
    // Both radios run, so that tuning the wrong one would show. The field takes kilohertz and the
    // radio reports hertz: 14025.1 becomes 14,025,100.
    defaults().setBool("Radio2IsEnabled", true);
    drainEvents();
    RadioFrequencyEditorWindow editor(hub.get());
    editor.receiveField(1)->setText("14025.1");
    editor.setButton(1)->click();
    drainEvents();
    EXPECT_EQ(hub->radio(1)->mainReceiveFrequency(), 14'025'100u);
    EXPECT_NE(hub->radio(0)->mainReceiveFrequency(), 14'025'100u);
    // The second character is the letter o, not a zero. The method is called directly because its
    // result tells that the text was refused.
    editor.receiveField(0)->setText("7o25");
    EXPECT_FALSE(editor.changeRadioFrequencies(0));
}

TEST_F(HubFixture, ARenamedPortIsHandedOutUnderItsNewNameAtOnce)
{
    PtyPeer pty;
    ports->add("usb-ftdi-1", pty.path());
    registry->configureSerialPorts();
    // The window fills its table when it is built, so the port has to be in the registry by now. A
    // port without a device name is shown under its port name.
    PortDeviceNameWindow window;
    ASSERT_EQ(window.table()->rowCount(), 1);
    EXPECT_EQ(window.table()->item(0, 1)->text(), "usb-ftdi-1");
    // Changing the item's text makes the table report the change as an edit in the cell does, so
    // the name is stored with no button pressed.
    window.table()->item(0, 1)->setText("Radio One");
    EXPECT_EQ(defaults().dictionary("DeviceNamesForPortNames").value("usb-ftdi-1").toString(), "Radio One");
    SerialPort* port = registry->serialPortForName("Radio One");
    ASSERT_TRUE(port);
    // The new name is only another way to find the port; its own name stays as it was.
    EXPECT_EQ(port->name(), "usb-ftdi-1");

    // An empty name or one already taken is refused and the old name stays.
    PtyPeer other;
    ports->add("usb-ftdi-2", other.path());
    registry->configureSerialPorts();
    window.reload();
    QString message;
    EXPECT_FALSE(PortDeviceNames::rename("usb-ftdi-2", "Radio One", &message));
    EXPECT_EQ(message, "The name Radio One is already used by the port usb-ftdi-1.");
    // A name of blanks alone counts as empty.
    EXPECT_FALSE(PortDeviceNames::rename("usb-ftdi-2", "  ", &message));
    EXPECT_EQ(registry->deviceNameForPortName("usb-ftdi-2"), "usb-ftdi-2");
}

// ---- decoded text ----

namespace {
// The three hooks write here: focused takes the grabbed words, call the double-clicked ones, and
// keyed counts the calls of the third hook.
struct DecodedFixture : HubFixture {
    std::unique_ptr<DecodedTextPanel> panel;
    QStringList focused, call;
    int keyed = 0;
    void SetUp() override
    {
        // The base goes first because the panel is given the hub that it creates.
        HubFixture::SetUp();
        panel = std::make_unique<DecodedTextPanel>(hub.get());
        panel->setEntryHooks({[this](const QString& s) { focused << s; }, [this](const QString& s) { call << s; },
                              [this] { ++keyed; }});
    }
    void TearDown() override
    {
        // The panel goes before the hub, whose plain pointer it was given.
        panel.reset();
        HubFixture::TearDown();
    }
};
} // namespace

TEST_F(DecodedFixture, DecodedTextDropsItsPunctuation)
{
    // Punctuation is removed, not turned into a blank, so "5NN-599" gives "5NN599". Blanks stay,
    // even the last one in "TU 73 ", which keeps words apart when text arrives in pieces.
    const std::pair<const char*, const char*> cases[] = {
        {"CQ TEST.", "CQ TEST"}, {"5NN-599", "5NN599"}, {"a)+',#$*.=:(@-b", "ab"}, {"TU 73 ", "TU 73 "}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DecodedTextPanel::filteredDecodedText(in), out) << in;
    panel->didReceiveDecodedText("CQ TEST.");
    // Empty text, received or sent, adds nothing, not even a line break.
    panel->didReceiveDecodedText("");
    panel->didSendText("");
    EXPECT_EQ(panel->receiveText(), "CQ TEST");
}

TEST_F(DecodedFixture, TheOldestFiveThousandGoAtTenThousandAndOne)
{
    panel->append(QString(10000, 'a'), false);
    panel->append("b", false);
    EXPECT_EQ(panel->length(), 10001); // 10 000 before the append: nothing dropped
    panel->append(QString(3, 'c'), true);
    // The length before the append is what counts. It is now 10001, so 5000 characters go and then
    // the three new ones are added, giving 5004.
    EXPECT_EQ(panel->length(), 10001 - 5000 + 3);
    EXPECT_EQ(panel->receiveText(), QString(5000, 'a') + "b" + "ccc");
    // The "a" and "b" text was all received and shares one run, cut at its front; the sent text
    // starts a second.
    ASSERT_EQ(panel->runs().size(), 2);
    EXPECT_TRUE(panel->runs().last().sent);
}

TEST_F(DecodedFixture, ASelectionKeepsTheViewStillAndWithoutOneItFollowsTheEnd)
{
    TextDecodeWindow window(panel.get());
    // Small enough that 60 lines overflow it. If everything fitted, the bar's maximum would be 0
    // and the checks on its value would prove nothing.
    window.resize(300, 150);
    window.show();
    for (int i = 0; i < 60; ++i)
        panel->append(QStringLiteral("LINE %1 CQ TEST\n").arg(i), false);
    QScrollBar* bar = window.receiveView()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    // Select near the top: new text does not move the view or the selection.
    QTextCursor c(window.receiveView()->document());
    c.setPosition(5);
    c.setPosition(9, QTextCursor::KeepAnchor);
    window.receiveView()->setTextCursor(c);
    // Comes after setTextCursor, which may itself scroll to show the cursor.
    bar->setValue(0);
    panel->append("MORE\n", false);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(window.receiveView()->textCursor().selectedText(), "0 CQ");
    c.clearSelection();
    // The cursor is a copy, so clearing its selection has no effect on the view until it is set
    // again.
    window.receiveView()->setTextCursor(c);
    panel->append("END\n", false);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(DecodedFixture, SendingGoesThroughTheTransmitRadioWithACarriageReturn)
{
    PtyPeer pty;
    defaults().setString("Radio1PortName", pty.path());
    // The scope must exist before the radio is enabled, since the driver is made then, and it is
    // returned so that the scripted driver stays in place until the caller's block ends.
    const auto enableWith = [&](QSet<RadioOp> ops) {
        auto scope = std::make_unique<ScriptedDriverScope>(ops);
        defaults().setBool("Radio1IsEnabled", false);
        defaults().setString("Radio1TypeName", "K3");
        defaults().setBool("Radio1IsEnabled", true);
        drainEvents();
        return scope;
    };
    TextDecodeWindow window(panel.get());
    {
        auto scope = enableWith({RadioOp::SendDataString});
        // The newest instance is the one the hub has just built.
        ScriptedRadio* radio = ScriptedRadio::instances().last();
        QTest::keyClicks(window.sendField(), "TU");
        QTest::keyClick(window.sendField(), Qt::Key_Return);
        // The carriage return goes out in front of the text, while the panel records "TU" with a
        // line break after it.
        EXPECT_EQ(radio->ops, QStringList{"string \rTU"});
        ASSERT_FALSE(panel->runs().isEmpty());
        EXPECT_EQ(panel->runs().last().text, "TU\n");
        EXPECT_TRUE(panel->runs().last().sent);
        EXPECT_TRUE(window.sendField()->text().isEmpty());
        // An empty line still sends the return to a data-string radio.
        panel->sendText("");
        EXPECT_EQ(radio->ops.last(), "string \r");
        EXPECT_GE(keyed, 2);
    }
    {
        auto scope = enableWith({RadioOp::SendDataMessage});
        ScriptedRadio* radio = ScriptedRadio::instances().last();
        const qsizetype before = panel->length();
        // A radio that takes whole data messages is sent nothing for an empty line, and the panel
        // gains nothing either.
        panel->sendText("");
        EXPECT_TRUE(radio->ops.isEmpty());
        EXPECT_EQ(panel->length(), before);
        panel->sendText("5NN");
        EXPECT_EQ(radio->ops, QStringList{"data \r5NN"});
    }
    {
        // With neither operation supported, the text is not sent and not shown as sent.
        auto scope = enableWith({});
        const qsizetype before = panel->length();
        panel->sendText("TU");
        EXPECT_TRUE(ScriptedRadio::instances().last()->ops.isEmpty());
        EXPECT_EQ(panel->length(), before);
    }
    // Switches the radio off while its pseudo-terminal still exists.
    defaults().setBool("Radio1IsEnabled", false);
}

TEST_F(DecodedFixture, GrabbingAndDoubleClickingFillTheEntryLine)
{
    // Takes the first word in upper case, skipping blanks and line breaks before it.
    EXPECT_EQ(DecodedTextPanel::wordOfSelection("  dl1abc  w1aw"), "DL1ABC");
    EXPECT_EQ(DecodedTextPanel::wordOfSelection("\n k1abc\n"), "K1ABC");
    TextDecodeWindow window(panel.get());
    panel->didReceiveDecodedText("CQ  dl1abc  w1aw TEST");
    QTextCursor c(window.receiveView()->document());
    // Position 2 is the first blank after "CQ" and 16 lies just past "w1aw", so the selection
    // holds two words and starts with blanks.
    c.setPosition(2);
    c.setPosition(16, QTextCursor::KeepAnchor);
    window.receiveView()->setTextCursor(c);
    ASSERT_EQ(c.selectedText(), "  dl1abc  w1aw");
    window.grabButton()->click();
    EXPECT_EQ(focused, QStringList{"DL1ABC"});
    // Clearing the selection also lets the view follow new text again.
    EXPECT_FALSE(window.receiveView()->textCursor().hasSelection());
    EXPECT_EQ(keyed, 1);

    window.show();
    // A new cursor stands at position 0, before the C. Two pixels to the right of it falls on the
    // first letter, so the double click picks "CQ", which goes to the call hook and not to the
    // focused one.
    const QRect r = window.receiveView()->cursorRect(QTextCursor(window.receiveView()->document()));
    QTest::mouseDClick(window.receiveView()->viewport(), Qt::LeftButton, {}, r.center() + QPoint(2, 0));
    EXPECT_EQ(call, QStringList{"CQ"});
}
