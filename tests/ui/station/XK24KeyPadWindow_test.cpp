// The keypad window's controller: its action names and scripts, the scripts' data file and
// running, the actions of the keys against the program's controllers, and the backlights that
// follow the station, over a scripted HID keypad on the fake clock.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "bandmap/ActivityController.h"
#include "ui/display/PanadapterController.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemBeep.h"
#include "platform/UserDefaults.h"
#include "model/QLLocation.h"
#include "radio/PhantomRadio.h"
#include "radio/RadioController.h"
#include "station/XK24KeyPad.h"
#include "station/YXAntennaController.h"
#include "support/DiagnosticCapture.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/FakeHidBackend.h"
#include "support/TestProfile.h"
#include "ui/station/XK24KeyPadWindow.h"
#include "ui/station/XK24KeyPadWindowController.h"

using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {
// The span a panadapter window keeps, as the keypad's keys leave it.
int storedSpanMode(char16_t panadapter, int radio)
{
    // The key is built from the setting name, the radio and the panadapter letter, so each pair is
    // stored apart. The tests below read 0 as narrow, 1 as medium, 2 as wide and 3 as focus.
    return int(UserDefaults::standard().integer(PanadapterController::settingKey(QStringLiteral("PanSpanMode"), radio, panadapter)));
}

const QString kScript = XK24KeyPadWindowController::kScriptPrefix;
const QString kMissing = XK24KeyPadWindowController::kMissingPrefix;

// The report as the HID manager writes it: report ID 0, then the 35 bytes.
QByteArray light(bool red, int state, qint64 key)
{
    // The leading zero byte makes the result equal, byte for byte, to what the fake backend
    // recorded, so whole lists of reports can be compared. State 1 lights the key and 0 puts it
    // out.
    return QByteArray(1, '\0') + XK24KeyPad::backlightReport(red, state, key);
}

QByteArray press(int keyID)
{
    // A report of 32 zero bytes means no key is down; hit() sends exactly that as the release.
    QByteArray r(32, '\0');
    // Key IDs are not bit positions, so the ID goes through the keypad's own mapping first. The
    // key bits start at byte 2, eight to a byte: an index of 10 gives byte 2 + 1 = 3 and bit 10 %
    // 8 = 2, the value 0x04.
    const qint64 index = XK24KeyPad::mapIDToIndex(keyID);
    r[2 + int(index / 8)] = char(1 << (index % 8));
    return r;
}

void setAction(qint64 key, const QString& name)
{
    // Writes the preference directly, without telling the controller. A test can therefore store
    // names that the window's menu would not offer, such as one with a missing script.
    UserDefaults::standard().setString(XK24KeyPadWindowController::actionKey(key), name);
}

void discardRadios()
{
    // The shared radio and antenna controllers outlive a single test. Discarding them makes the
    // next use build new ones from the defaults of the moment, so a test that changes radio
    // defaults must call this afterwards.
    ExternalDeviceRegistry::shared().discard(RadioController::kDeviceName);
    ExternalDeviceRegistry::shared().discard(YXAntennaController::kDeviceName);
}

// Each test gets a launched controller with one keypad plugged in, two empty temporary folders and
// recorders in place of the application's actions. Key presses go in as HID reports through hit(),
// and lights come out as reports through sent().
class KeypadWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Defaults are registered before any controller exists, so that what is built below
        // already finds them.
        RadioController::registerDefaults();
        PhantomRadio::registerDefaults();
        XK24KeyPadWindowController::registerDefaults();
        PanadapterController::registerDefaults();
        discardRadios();
        // The process-wide sounder is replaced by a counter. The one returned here is kept and put
        // back in TearDown, since the lambda holds this fixture's address.
        m_previousSounder = SystemBeep::setSounder([this] { ++beeps; });
        controller = std::make_unique<XK24KeyPadWindowController>(hid);
        controller->setScriptsFolder(scripts.path());
        controller->setDataFileFolder(dataFiles.path());
        KeypadApplicationActions app;
        // Makes one callback per action that appends its name to called. The captured pointer
        // refers to a string literal, so it stays valid however long the controller keeps the
        // callback.
        const auto record = [this](const char* what) { return [this, what] { called << QString::fromLatin1(what); }; };
        app.listenToRadio1 = record("listen 1");
        app.listenToRadio2 = record("listen 2");
        app.listenToBothRadios = record("listen both");
        app.drux2T2R2BSIQ = record("2BSIQ");
        app.drux2T2RRadio1 = record("2T2R radio 1");
        app.drux2T2RRadio2 = record("2T2R radio 2");
        app.cancel = record("cancel");
        app.toggleKeyboardMode = record("keyboard mode");
        controller->setApplicationActions(app);
        // The application actions and both folders are set before launch, and the keypad is
        // plugged in after it, so the device reaches a controller that is already running.
        controller->launch();
        device = hid->plug(0x05F3, 0x0405, 12, 1, FakeHidBackend::vendorDescriptor(35));
        drainEvents();
        // Reports written while the keypad connected are left behind the mark, so sent() starts
        // out empty in each test.
        mark();
    }
    void TearDown() override
    {
        // The controller goes first, and the events still queued are run while the fixture's
        // counters and folders exist. Only then is the old sounder restored.
        controller.reset();
        drainEvents();
        SystemBeep::setSounder(m_previousSounder);
        discardRadios();
    }
    // Stores a position in the backend's growing list rather than clearing it. sent() returns what
    // lies beyond it and does not move the mark, so a test calls mark() between steps.
    void mark() { m_mark = hid->written().size(); }
    // The reports written since the last mark.
    QList<QByteArray> sent() const { return hid->written().mid(m_mark); }
    // A key pressed and let go on the keypad: after 0.2 s for radio 1, after 0.6 s for radio 2.
    void hit(int keyID, int radio)
    {
        // The time between the two reports is what picks the radio, and it passes on the fake
        // clock. Every other fake-clock timer moves on by the same 0.2 or 0.6 s, which the
        // time-out and blink tests have to count in.
        hid->report(device, press(keyID));
        profile.clock().advance(radio == 0 ? 0.2 : 0.6);
        hid->report(device, QByteArray(32, '\0'));
    }
    QString writeScript(const QString& name, const QByteArray& body, bool executable = true)
    {
        const QString path = QDir(scripts.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The shebang line is supplied here, so body holds only the commands. The file starts
        // directly as a program and needs no interpreter named by the caller.
        f.write("#!/bin/sh\n" + body);
        f.close();
        // The permissions are set outright instead of being left to the umask, so the owner's
        // execute bit depends on the argument alone. Passing false makes a file that the folder
        // scan has to leave out.
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            p |= QFile::ExeOwner;
        QFile::setPermissions(path, p);
        return path;
    }
    bool waitForScript()
    {
        // The script is a real process, so this waits in real time, up to 10000 ms. The fake clock
        // stands still meanwhile, so the controller's own 10 s time-out cannot strike during the
        // wait.
        return waitUntil([&] { return controller->runningScriptCount() == 0; }, 10000);
    }
    QStringList dataFilesLeft() const { return QDir(dataFiles.path()).entryList(QDir::Files); }

    // Declared first and so destroyed last: the test profile and its clock outlive the folders,
    // the backend and the controller below.
    TestProfile profile;
    QTemporaryDir scripts;
    QTemporaryDir dataFiles;
    // Shared with the controller, which writes to it and receives its reports, while the test
    // keeps this handle to inject keys and read what was written.
    std::shared_ptr<FakeHidBackend> hid = std::make_shared<FakeHidBackend>();
    std::unique_ptr<XK24KeyPadWindowController> controller;
    HidDeviceInfo device;
    // Names of the application actions in the order they ran; tests look at the last entry.
    QStringList called;
    // Counts over the whole test. A test with several steps sets it back to 0 itself before it
    // checks a later beep.
    int beeps = 0;

private:
    SystemBeep::Sounder m_previousSounder;
    qsizetype m_mark = 0;
};
} // namespace

// ---- Script names ----

TEST_F(KeypadWindowTest, ScriptsOfTheFolderJoinTheSortedActionNames)
{
    // Only probe.sh may join the list. The others each fail one condition: notes.txt is not
    // executable, .hidden.sh is a hidden file, and folder.sh is a directory despite its name.
    writeScript("probe.sh", "exit 0\n");
    writeScript("notes.txt", "exit 0\n", false);
    writeScript(".hidden.sh", "exit 0\n");
    QDir(scripts.path()).mkdir("folder.sh");
    // Key 3 names a script that is not in the folder, key 4 one that is. The scan must rewrite the
    // first with the missing prefix and leave the second alone.
    setAction(3, kScript + "gone");
    setAction(4, kScript + "probe.sh");
    DiagnosticCapture log;
    controller->updateScriptActionNames();

    // Scripts are not appended at the end: the prefixed name is sorted in among the built-in ones,
    // so the expected list is sorted after the addition.
    QStringList expected = XK24KeyPadWindowController::nonScriptActionNames();
    expected << kScript + "probe.sh";
    expected.sort();
    EXPECT_EQ(controller->actionNames(), expected);
    EXPECT_EQ(XK24KeyPadWindowController::nonScriptActionNames().size(), 42);
    EXPECT_TRUE(log.contains(QStringLiteral("Warning: Action ") + kScript +
                             QStringLiteral("gone for KeyID=3 no longer exists. Marking as missing")));
    EXPECT_EQ(UserDefaults::standard().string(XK24KeyPadWindowController::actionKey(3)), kMissing + "gone");
    EXPECT_EQ(UserDefaults::standard().string(XK24KeyPadWindowController::actionKey(4)), kScript + "probe.sh");

    // A folder that cannot be read adds nothing.
    DiagnosticCapture unreadable;
    // Now the folder does not exist. The probe.sh found earlier must disappear as well, leaving
    // just the built-in names.
    controller->setScriptsFolder(scripts.filePath("missing"));
    controller->updateScriptActionNames();
    EXPECT_TRUE(unreadable.contains(QStringLiteral("Error reading scripts directory: ")));
    QStringList builtIn = XK24KeyPadWindowController::nonScriptActionNames();
    builtIn.sort();
    EXPECT_EQ(controller->actionNames(), builtIn);
}

// Covers the path from the folder scan through the popup's menu to the stored preference, with no
// Save step between choosing a name and its being kept.
TEST_F(KeypadWindowTest, TheWindowOffersTheNamesAndKeepsTheOperatorsChoice)
{
    writeScript("probe.sh", "exit 0\n");
    controller->showWindow();
    XK24KeyPadWindow* w = controller->keyPadWindow();
    ASSERT_TRUE(w);
    KeypadActionPopup* popup = w->popup(7);
    // The 42 built-in names and the one script.
    EXPECT_EQ(popup->count(), 43);
    EXPECT_GE(popup->findText(kScript + "probe.sh"), 0);
    // A script added while the window is open is offered when the menu opens.
    writeScript("later.sh", "exit 0\n");
    // Opening the menu scans the folder again, which is why later.sh appears without a call to
    // updateScriptActionNames().
    popup->showPopup();
    EXPECT_GE(popup->findText(kScript + "later.sh"), 0);
    popup->hidePopup();
    popup->setFocus();
    QTest::keyClick(popup, Qt::Key_End); // the last name
    EXPECT_EQ(UserDefaults::standard().string(XK24KeyPadWindowController::actionKey(7)), popup->currentText());

    // The radio argument counts from zero, while the label counts from one: 1 is shown as Radio 2.
    controller->handleKeyPadKeyPress(7, 1);
    EXPECT_EQ(w->hitLabel()->text(), "XK-24 Key ID 7 was hit for Radio 2");
}

// ---- Running scripts ----

TEST_F(KeypadWindowTest, TheDataFileDescribesBothRadios)
{
    // Only radio 2 is moved, to 7.010 MHz, so the two radio entries differ: band 40 for it, and
    // band 20 for radio 1 on its unchanged 14.002 MHz. A mix-up of the two would show.
    UserDefaults& d = UserDefaults::standard();
    for (const char* key : {"PhantomRadio2MainReceiveFrequency", "PhantomRadio2SubReceiveFrequency",
                            "PhantomRadio2TransmitFrequency"})
        d.setValue(QLatin1String(key), quint64(7'010'000));
    // The radios built before hold their old frequencies; new ones have to be made for the
    // defaults above to count.
    discardRadios();
    const QByteArray json = controller->scriptJson(4, 1);
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(root.value("active_radio").toInt(), 1);
    EXPECT_EQ(root.value("key_id").toInt(), 4);
    const QJsonArray radios = root.value("radios").toArray();
    ASSERT_EQ(radios.size(), 2);
    EXPECT_EQ(radios[0].toObject().value("id").toInt(), 0);
    EXPECT_EQ(radios[0].toObject().value("band").toInt(), 20);
    EXPECT_EQ(radios[0].toObject().value("main_frequency").toInteger(), 14'002'000);
    EXPECT_EQ(radios[1].toObject().value("id").toInt(), 1);
    EXPECT_EQ(radios[1].toObject().value("band").toInt(), 40);
    EXPECT_EQ(radios[1].toObject().value("xmit_frequency").toInteger(), 7'010'000);
    const QJsonObject first = radios[0].toObject();
    EXPECT_EQ(first.value("type").toString(), "Phantom");
    EXPECT_EQ(first.value("mode").toString(), "CW");
    EXPECT_FALSE(first.value("is_tcp").toBool());
    EXPECT_TRUE(first.contains("serial_baud"));
    EXPECT_TRUE(first.value("serial_port").isNull()); // Phantom has no port
    EXPECT_TRUE(first.contains("power"));
    EXPECT_FALSE(first.contains("ip_addr"));
    // Pretty-printed, keys sorted.
    EXPECT_TRUE(json.contains("\n    \"active_radio\": 1,\n    \"key_id\": 4,\n"));
    EXPECT_LT(json.indexOf("\"band\""), json.indexOf("\"enabled\""));

    const QString path = controller->createScriptJsonFile(4, 1);
    ASSERT_FALSE(path.isEmpty());
    // The data file may be open to its owner only. The mask gathers the six group and other bits,
    // and none of them may be set.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions());
    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::ReadOwner);
    EXPECT_TRUE(path.endsWith(".json"));
    // No script ran with this file, so nothing else removes it.
    QFile::remove(path);
}

TEST_F(KeypadWindowTest, AScriptRunsWithItsDataFileAndReportsItsOutput)
{
    // The data file is deleted once the script ends, so the script saves a copy in the scripts
    // folder for the checks below.
    const QString copy = scripts.filePath("copy.json");
    // The second command prints the ten mode characters of the data file, which proves from the
    // script's side that it is private. Exit code 2 makes the run count as failed.
    writeScript("probe.sh", "cp \"$1\" '" + copy.toUtf8() + "'\nls -l \"$1\" | cut -c1-10\necho hello\nexit 2\n");
    setAction(5, kScript + "probe.sh");
    controller->updateScriptActionNames();
    DiagnosticCapture log;
    hit(5, 1);
    // Running: the program goes on.
    EXPECT_EQ(controller->runningScriptCount(), 1);
    ASSERT_TRUE(waitForScript());
    // The beep comes from the exit code that is not 0; a script that ends with 0 stays silent, as
    // the output test below shows.
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(log.contains("probe.sh Output (rc=2): -rw-------\nhello")) << log.captured().join('\n').toStdString();
    const QJsonObject data = QJsonDocument::fromJson([&] {
                                 QFile f(copy);
                                 f.open(QIODevice::ReadOnly);
                                 return f.readAll();
                             }())
                                 .object();
    EXPECT_EQ(data.value("key_id").toInt(), 5);
    EXPECT_EQ(data.value("active_radio").toInt(), 1);
    EXPECT_TRUE(dataFilesLeft().isEmpty()) << "the data file is removed after the script";
}

// The time-out runs on the fake clock, so ten seconds pass at once although the process is real
// and would sleep for 30.
TEST_F(KeypadWindowTest, AHungScriptNeverHoldsUpTheKeypadAndIsStoppedAfterItsTimeOut)
{
    // With exec the sleep takes the shell's place in the same process, so stopping the script
    // stops the sleep too and leaves no child behind.
    writeScript("hang.sh", "echo started\nexec sleep 30\n");
    setAction(6, kScript + "hang.sh");
    setAction(7, "Pan A Wide");
    controller->updateScriptActionNames();
    DiagnosticCapture log;
    // The script starts when the key is let go, so the 0.2 s of this press do not count towards
    // its time-out.
    hit(6, 0);
    ASSERT_EQ(controller->runningScriptCount(), 1);
    // Keys and timers go on while it runs.
    hit(7, 0);
    EXPECT_EQ(storedSpanMode(u'A', 0), 2);
    // The press of key 7 has used 0.2 s, and 0.2 + 9.0 = 9.2 s is still under the limit. The next
    // step of 0.9 s brings it to 10.1 s.
    profile.clock().advance(9.0); // 9.2 s after it started
    EXPECT_EQ(controller->runningScriptCount(), 1);
    profile.clock().advance(0.9); // 10.1 s: stopped
    EXPECT_EQ(controller->runningScriptCount(), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(log.contains("hang.sh did not end within 10 s and was stopped"));
    EXPECT_TRUE(dataFilesLeft().isEmpty());
}

// A script starts as itself, never through a shell: a name full of shell syntax runs that file
// with the data file as its one argument, and none of the commands the name spells out runs.
TEST_F(KeypadWindowTest, AScriptStartsAsItselfWithoutAShell)
{
    const QString report = scripts.filePath("report.txt");
    // Each touch sits behind a different piece of shell syntax and would create a file of its own
    // name, so a leftover file tells which construct was interpreted. The name has no slash, as it
    // must be a single file name.
    const QString name = QStringLiteral("go;touch semicolon && touch and $(touch subst) `touch tick` | touch pipe");
    // The script writes its own path, its argument count and its first argument, one per line. The
    // closing newline adds an empty fourth entry to the split below, hence the check for at least
    // three.
    const QString path = writeScript(
        name, "printf '%s\\n' \"$0\" \"$#\" \"$1\" > '" + report.toUtf8() + "'\n");
    setAction(3, kScript + name);
    controller->updateScriptActionNames();
    ASSERT_TRUE(controller->actionNames().contains(kScript + name));
    hit(3, 0);
    ASSERT_TRUE(waitForScript());
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], path);
    EXPECT_EQ(lines[1], "1");
    EXPECT_TRUE(lines[2].startsWith(dataFiles.path())) << lines[2].toStdString();
    // Nothing else ran, in the scripts folder (the script's working folder) or here.
    for (const char* made : {"semicolon", "and", "subst", "tick", "pipe"}) {
        EXPECT_FALSE(QFile::exists(scripts.filePath(QLatin1String(made)))) << made;
        EXPECT_FALSE(QFile::exists(QDir::current().filePath(QLatin1String(made)))) << made;
    }
}

// Each block captures its own log, so a message from one fault cannot satisfy the check of
// another.
TEST_F(KeypadWindowTest, ScriptFaultsAreToldAndLeaveNothingBehind)
{
    // Output past 64 KiB is cut; bytes that are no text are shown escaped.
    writeScript("loud.sh", "head -c 100000 /dev/zero | tr '\\0' 'x'\nprintf '\\001\\377end'\n");
    // The control bytes 1 and 27 (escape) must appear as the visible text \x01 and \x1b, so that
    // output cannot send a terminal sequence into the log.
    writeScript("binary.sh", "printf 'a\\001\\033[2Jb'\n");
    setAction(1, kScript + "loud.sh");
    setAction(2, kScript + "binary.sh");
    setAction(4, kMissing + "gone");
    controller->updateScriptActionNames();
    {
        DiagnosticCapture log;
        hit(1, 0);
        ASSERT_TRUE(waitForScript());
        QString line;
        for (const QString& l : log.captured())
            if (l.startsWith("loud.sh Output (rc=0): "))
                line = l;
        // The limit is 65536 characters of output plus room for the heading, which takes 23 of the
        // 40. The script writes 100000 x characters before its end marker, so the marker falls
        // beyond the cut.
        EXPECT_LE(line.size(), 64 * 1024 + 40);
        EXPECT_FALSE(line.contains("end"));
        EXPECT_EQ(beeps, 0);
    }
    {
        DiagnosticCapture log;
        hit(2, 0);
        ASSERT_TRUE(waitForScript());
        EXPECT_TRUE(log.contains("binary.sh Output (rc=0): a\\x01\\x1b[2Jb")) << log.captured().join('\n').toStdString();
    }
    {
        // A name the scan did not find never runs.
        DiagnosticCapture log;
        // The name points out of the scripts folder. The key press must refuse it because it is
        // not among the scanned names, and must mark the stored action as missing.
        setAction(3, kScript + "../x"); // stored behind the window's back
        hit(3, 0);
        EXPECT_EQ(controller->runningScriptCount(), 0);
        EXPECT_TRUE(log.contains("../x is not a script of the scripts folder; it is not run"));
        EXPECT_TRUE(log.contains("Warning: Action " + kScript + "../x for KeyID=3 no longer exists. Marking as missing"));
        // Key 4 already carries the missing prefix, which matches no action, so it ends as
        // unhandled and starts nothing.
        hit(4, 1);
        EXPECT_TRUE(log.contains("Unhandled action " + kMissing + "gone"));
    }
    {
        // The data file cannot be written: the script starts without it.
        const QString args = scripts.filePath("args.txt");
        writeScript("count.sh", "echo $# > '" + args.toUtf8() + "'\n");
        // The script was written after the last explicit scan, yet it must run: the key press
        // itself has to find it in the folder.
        setAction(8, kScript + "count.sh");
        controller->setDataFileFolder(dataFiles.filePath("missing"));
        DiagnosticCapture log;
        hit(8, 0);
        ASSERT_TRUE(waitForScript());
        EXPECT_TRUE(log.contains("Unable to write JSON to " + dataFiles.filePath("missing")));
        QFile f(args);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The script starts with no argument at all, rather than with an empty one or a path that
        // does not exist.
        EXPECT_EQ(f.readAll().trimmed(), "0");
    }
    {
        // A script whose interpreter is missing cannot start: the beep, the message, and its
        // data file removed all the same.
        const QString path = scripts.filePath("broken.sh");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/nonexistent/interpreter\n");
        f.close();
        // The execute bit lets the file pass the scan; the failure comes only when the system
        // tries to start its interpreter.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setAction(9, kScript + "broken.sh");
        // The folder must be usable again, otherwise no data file would be written and its removal
        // would prove nothing.
        controller->setDataFileFolder(dataFiles.path());
        DiagnosticCapture log;
        // Set back so that the one beep expected below belongs to the failed start.
        beeps = 0;
        hit(9, 0);
        ASSERT_TRUE(waitForScript());
        EXPECT_EQ(beeps, 1);
        EXPECT_TRUE(log.contains("broken.sh Expection occurred ")) << log.captured().join('\n').toStdString();
        EXPECT_TRUE(dataFilesLeft().isEmpty());
    }
}

// ---- Actions ----

TEST_F(KeypadWindowTest, KeysReachTheirActions)
{
    RadioController* radios = RadioController::sharedInstance();
    // done is evaluated after the key was hit, so it can compare the state left behind with the
    // values taken before.
    struct Case {
        QString action;
        int radio;
        std::function<bool()> done;
    };
    // A toggle has no fixed result, so the submodes of before are kept and the cases only ask for
    // a change.
    const int submode0 = radios->subModeForRadio(0);
    const int submode1 = radios->subModeForRadio(1);
    // For the Pan actions the radio comes from how long the key is held. For the submode actions
    // it comes from the name: Radio 2 is toggled by a short press, which stands for radio 1.
    const QList<Case> cases{
        {"Pan B Wide", 0, [] { return storedSpanMode(u'B', 0) == 2; }},
        {"Pan B Wide", 1, [] { return storedSpanMode(u'B', 1) == 2; }},
        {"Pan A Narrow", 1, [] { return storedSpanMode(u'A', 1) == 0; }},
        {"Pan A Focus", 0, [] { return storedSpanMode(u'A', 0) == 3; }},
        {"Pan B Medium", 0, [] { return storedSpanMode(u'B', 0) == 1; }},
        {"Radio 1 > Toggle Submode", 0, [&] { return radios->subModeForRadio(0) != submode0; }},
        {"Radio 2 > Toggle Submode", 0, [&] { return radios->subModeForRadio(1) != submode1; }},
        {"Morse > Keyboard Mode", 0, [&] { return called.endsWith("keyboard mode"); }},
        {"2T2R > Listen to Radio 1", 0, [&] { return called.endsWith("listen 1"); }},
        {"2T2R > Listen to Radio 2", 0, [&] { return called.endsWith("listen 2"); }},
        {"2T2R > Listen to Both Radios", 0, [&] { return called.endsWith("listen both"); }},
        {"2T2R > 2BSIQ", 0, [&] { return called.endsWith("2BSIQ"); }},
        {"2T2R > Radio 1", 0, [&] { return called.endsWith("2T2R radio 1"); }},
        {"2T2R > Radio 2", 0, [&] { return called.endsWith("2T2R radio 2"); }},
        {"Messages > Abort", 1, [&] { return called.endsWith("cancel"); }},
    };
    for (const Case& c : cases) {
        setAction(10, c.action);
        hit(10, c.radio);
        EXPECT_TRUE(c.done()) << c.action.toStdString() << " radio " << c.radio;
    }
    // The band map of the band radio 2 listens on (Phantom's 21 MHz: 15 m) is the one asked.
    {
        // The environment is shared by the whole process. The replacement refers to locals of this
        // block, so the previous function must be back before the block ends.
        ActivityEnvironment& env = ActivityController::environment();
        const auto previous = env.makeView;
        QList<quint64> asked;
        env.makeView = [&](ActivityController& store) -> ActivityView* {
            asked << store.bandNumber();
            // With no view returned nothing is opened; the band number has already been noted.
            return nullptr;
        };
        setAction(10, "Activity > Grab to Radio 2");
        // The name decides here as well: a short press on Grab to Radio 2 asks for band 15, and
        // the long press on Grab to Radio 1 asks for band 20.
        hit(10, 0);
        setAction(10, "Activity > Grab to Radio 1");
        hit(10, 1);
        env.makeView = previous;
        EXPECT_EQ(asked, (QList<quint64>{15, 20}));
    }
    // The rest run without a log, radio or rotator to reach and change nothing.
    DiagnosticCapture log;
    // Runs each built-in name for both radios. A name that is offered in the menu but has no
    // branch in the controller would log an unhandled action.
    for (const QString& name : XK24KeyPadWindowController::nonScriptActionNames()) {
        setAction(11, name);
        hit(11, 0);
        hit(11, 1);
    }
    EXPECT_FALSE(log.contains("Unhandled action"));
    DiagnosticCapture unknown;
    setAction(12, kMissing + "x");
    hit(12, 0);
    EXPECT_TRUE(unknown.contains("Unhandled action " + kMissing + "x"));
}

// Follows a key press through the antenna controller to the selection notification it posts.
// Antennas are found by the key ID stored with them, which differs here from the antenna ID.
TEST_F(KeypadWindowTest, AntennaKeysReachTheAntennaSwitchController)
{
    YXAntennaController* antennas = YXAntennaController::sharedInstance();
    // Both frequencies lie in the 20m band, the one band the antennas below have a segment for, so
    // each antenna can be considered for either radio.
    antennas->setTransmitFrequencyProvider([](int radio) { return radio == 0 ? 14'025'000ull : 14'200'000ull; });
    // Relay 1 serves the first radio and relay 2 the second.
    auto segment = [](const QString& band, bool isDefault) {
        BandSegment s;
        s.bandName = band;
        s.isDefault = isDefault;
        s.patternTypeName = "Unidirectional";
        s.mainLobeBeamwidth = 60;
        s.radio1RelayIDs = {1};
        s.radio2RelayIDs = {2};
        return s;
    };
    auto antenna = [&](qint64 id, const QString& name, qint64 key, bool receive, bool isDefault, double bearing) {
        YXAntenna a;
        a.mainLobeBearing = bearing;
        a.antennaID = id;
        a.antennaName = name;
        a.keyID = key;
        a.receiveOnly = receive;
        a.bandSegments = {segment("20m", isDefault)};
        return a;
    };
    // Yagi and Beverage point to 45° and Dipole to 225°. With lobes 60° wide, the first two cover
    // 15° to 75° and Dipole does not reach the target used later.
    antennas->setAntennas({antenna(1, "Yagi", 5, false, true, 45), antenna(2, "Dipole", 6, false, false, 225),
                           antenna(3, "Beverage", 7, true, true, 45)});
    // The radios get their bands before the observer is added, so selections made by the band
    // change itself do not end up in seen.
    antennas->handleFrequencyDidChange(14'025'000, 0);
    antennas->handleFrequencyDidChange(14'200'000, 1);

    QStringList seen;
    // Serves only as the identity under which the observer is registered and later removed. The
    // callback writes to the local seen, so it must be removed before the test returns.
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(
        &owner, YXAntennaController::kSelectionDidChangeNotification, [&](const Notification& n) {
            // Each entry is the zero-based radio and the antenna name, or a dash when the
            // notification carries no antenna.
            const QVariant a = n.userInfo.value("Antenna");
            seen << QStringLiteral("%1:%2").arg(n.userInfo.value("WhichRadio").toInt())
                        .arg(a.isValid() ? a.value<YXAntenna>().antennaName : "-");
        });
    setAction(5, "Select Antenna for Key ID");
    setAction(6, "Select Antenna for Key ID");
    setAction(7, "Select Receive Antenna for Key ID");
    setAction(8, "Select Best Antennas");
    setAction(9, "2T2R > Swap Antennas");

    hit(6, 1);
    EXPECT_EQ(seen, QStringList{"1:Dipole"});
    hit(5, 0);
    EXPECT_EQ(seen.last(), "0:Yagi");
    hit(7, 0);
    EXPECT_EQ(seen.last(), "0:Beverage");
    // The best antennas towards the worked station: transmit first, then receive.
    hit(6, 0);
    antennas->setMyLocation(QLLocation(0.0, 0.0));
    antennas->setTargetLocation(QLLocation(1.0, 1.0)); // 45°
    // Earlier selections are dropped, so the comparison shows exactly the two that this one key
    // press makes, and their order.
    seen.clear();
    hit(8, 0);
    EXPECT_EQ(seen, (QStringList{"0:Yagi", "0:Beverage"}));
    // Swapping needs the antennas a switch reported; without a switch the controller says so.
    DiagnosticCapture log;
    hit(9, 0);
    EXPECT_TRUE(log.contains("Cannot Swap"));
    NotificationCenter::defaultCenter().removeObserver(&owner);
}

// ---- Backlights ----

TEST_F(KeypadWindowTest, AntennaSelectionsLightTheirKeys)
{
    setAction(2, "Select Antenna for Key ID");
    setAction(3, "Select Antenna for Key ID");
    setAction(4, "Select Receive Antenna for Key ID");
    setAction(5, "Select Receive Antenna for Key ID");
    YXAntenna yagi;
    // The antenna IDs differ from the key IDs, so lighting a key by antenna ID would fail the
    // test.
    yagi.antennaID = 1;
    yagi.keyID = 3;
    YXAntenna beverage;
    beverage.antennaID = 20;
    beverage.keyID = 5;
    beverage.receiveOnly = true;
    YXAntenna unkeyed;
    // It keeps its default key ID, so no key belongs to it and its selection must send no report.
    unkeyed.antennaID = 9;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Posts what the antenna controller would post, so no antenna switch or antenna list is needed
    // here.
    const auto select = [&](const YXAntenna& a, int radio) {
        center.post(YXAntennaController::kSelectionDidChangeNotification, nullptr,
                    {{"Antenna", QVariant::fromValue(a)}, {"WhichRadio", radio}});
    };
    select(yagi, 0);
    // First the two transmit antenna keys, 2 and 3, go out, then key 3 lights. The receive keys 4
    // and 5 are not touched, as the two kinds are lit separately.
    EXPECT_EQ(sent(), (QList<QByteArray>{light(false, 0, 2), light(false, 0, 3), light(false, 1, 3)}));
    mark();
    select(yagi, 1);
    // The second radio uses the red light, so the light set for the first radio stays on and the
    // same key can show both.
    EXPECT_EQ(sent(), (QList<QByteArray>{light(true, 0, 2), light(true, 0, 3), light(true, 1, 3)}));
    mark();
    select(beverage, 1);
    // A receive antenna uses the light that is not red for the second radio too.
    EXPECT_EQ(sent(), (QList<QByteArray>{light(false, 0, 4), light(false, 0, 5), light(false, 1, 5)}));
    mark();
    select(unkeyed, 0);
    center.post(YXAntennaController::kSelectionDidChangeNotification, nullptr, {{"WhichRadio", 0}});
    EXPECT_TRUE(sent().isEmpty());

    // A conflict on radio 2 blinks the refused antenna's key red until another is selected.
    YXAntenna refused;
    refused.antennaID = 2;
    refused.keyID = 2;
    center.post(YXAntennaController::kSelectionDidConflictNotification, nullptr,
                {{"Antenna", QVariant::fromValue(refused)}, {"WhichRadio", 1}});
    EXPECT_EQ(controller->conflictAntennaID(1), 2);
    // The conflict puts out both red transmit keys at once; the blinking starts with the next
    // timer step.
    EXPECT_EQ(sent(), (QList<QByteArray>{light(true, 0, 2), light(true, 0, 3)}));
    mark();
    // The light changes every 0.5 s: on after the first step, then off and on again within the
    // following 1.0 s.
    profile.clock().advance(0.5);
    EXPECT_EQ(sent(), QList<QByteArray>{light(true, 1, 2)});
    mark();
    profile.clock().advance(1.0);
    EXPECT_EQ(sent(), (QList<QByteArray>{light(true, 0, 2), light(true, 1, 2)}));
    mark();
    select(yagi, 1);
    // The value -1 means no conflict. The selection must also end the blinking: the 2.0 s that
    // follow would otherwise add four more reports to the three of the selection.
    EXPECT_EQ(controller->conflictAntennaID(1), -1);
    profile.clock().advance(2.0);
    EXPECT_EQ(sent(), (QList<QByteArray>{light(true, 0, 2), light(true, 0, 3), light(true, 1, 3)}));
}

// Checks three sources of light changes in turn. Each one puts out the keys of its own group
// before it lights the new one, so the order of the reports is part of the check.
TEST_F(KeypadWindowTest, SpanRoutingAndMorseModeLightTheirKeys)
{
    setAction(1, "Pan A Narrow");
    setAction(2, "Pan A Medium");
    setAction(3, "Pan A Wide");
    setAction(4, "Pan A Focus");
    setAction(9, "Pan A Wide"); // the higher key of two is the one lit
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post("PanSpanWidthDidChange", nullptr, {{"PanSpanMode", 2}, {"WhichRadio", 0}, {"WhichVFO", 1}});
    // The keys go out in the order narrow, medium, wide, focus. Wide is assigned to keys 3 and 9,
    // and only 9 gets reports.
    EXPECT_EQ(sent(), (QList<QByteArray>{light(false, 0, 1), light(false, 0, 2), light(false, 0, 9),
                                         light(false, 0, 4), light(false, 1, 9)}));
    mark();
    // Neither notification may change a light: one carries a WhichVFO for which no key is assigned
    // here, the other a radio beyond 0 and 1.
    center.post("PanSpanWidthDidChange", nullptr, {{"PanSpanMode", 2}, {"WhichRadio", 0}, {"WhichVFO", 3}});
    center.post("PanSpanWidthDidChange", nullptr, {{"PanSpanMode", 2}, {"WhichRadio", 2}, {"WhichVFO", 1}});
    EXPECT_TRUE(sent().isEmpty());

    setAction(13, "2T2R > Listen to Radio 1");
    setAction(14, "2T2R > Listen to Radio 2");
    setAction(15, "2T2R > Listen to Both Radios");
    // The routing value 1 lights key 14, the one for Radio 2.
    controller->audioRoutingChangedTo(1);
    EXPECT_EQ(sent(), (QList<QByteArray>{light(true, 0, 13), light(true, 0, 14), light(true, 0, 15),
                                         light(true, 1, 14)}));
    mark();
    // With the value 3 the three keys go out and none is lit.
    controller->audioRoutingChangedTo(3);
    EXPECT_EQ(sent(), (QList<QByteArray>{light(true, 0, 13), light(true, 0, 14), light(true, 0, 15)}));
    mark();

    // The Morse-mode key lights from the first change on.
    setAction(20, "Morse > Keyboard Mode");
    controller->immediateMorseModeChanged(true);
    EXPECT_EQ(sent(), QList<QByteArray>{light(true, 1, 20)});
    mark();
    controller->immediateMorseModeChanged(false);
    EXPECT_EQ(sent(), QList<QByteArray>{light(true, 0, 20)});
}

// ---- Lifecycle ----

TEST_F(KeypadWindowTest, QuitRemembersTheWindowAndReopenShowsIt)
{
    // The window's state is stored by quit(), so what counts is whether it is visible at that
    // moment.
    controller->showWindow();
    controller->quit();
    EXPECT_TRUE(UserDefaults::standard().boolean(XK24KeyPadWindowController::kVisibleAtQuitKey));
    controller->close();
    EXPECT_FALSE(controller->isWindowVisible());
    // Sleeping, waking and being enabled again must not bring a closed window back; reopenWindow()
    // does.
    controller->sleep();
    controller->awake();
    controller->reenable();
    EXPECT_FALSE(controller->isWindowVisible());
    controller->reopenWindow();
    EXPECT_TRUE(controller->isWindowVisible());
    controller->close();
    // A second quit with the window closed has to overwrite the true stored by the first.
    controller->quit();
    EXPECT_FALSE(UserDefaults::standard().boolean(XK24KeyPadWindowController::kVisibleAtQuitKey));
}
