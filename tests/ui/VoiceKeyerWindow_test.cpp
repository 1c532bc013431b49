// The voice keyer window offscreen over its controller, with keyers whose speech engine the
// test drives and radios the test describes.
#include <gtest/gtest.h>
#include <thread>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QThread>

#include "app/ProgramDefaults.h"
#include "messages/VoiceKeyer.h"
#include "messages/VoicePhonetics.h"
#include "platform/AudioDevice.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/DrivenSpeaker.h"
#include "support/TestProfile.h"
#include "ui/messages/VoiceKeyerWindow.h"
#include "ui/messages/VoiceKeyerWindowController.h"

namespace {

// Radio control that keys whenever asked.
class KeyingRadio : public VoiceKeyerRadioLink {
public:
    // Keying and unkeying report success and the other calls do nothing, so whether a DVR plays is
    // told to the controller by the fixture's dvrPlaying alone.
    bool assertPTT() override { return true; }
    bool deassertPTT() override { return true; }
    void setVoicesynthIsPlaying(bool) override {}
    void setVoicesynthMessageQueueItem(const MessageQueueItemPtr&) override {}
    void setDvrIsPlaying(bool) override {}
    void playDVRMessage(const MessageQueueItemPtr&) override {}
};

// Two keyers and a controller whose view of the radios is a set of callbacks reading plain
// members. A test changes a radio by assigning to transmit, dvrPlaying, ssb or ptt, and the next
// question to the controller sees it. Indexes 0 and 1 are radios 1 and 2.
class VoiceKeyerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        // Reads the devices member at each call, so a test changes the hardware by assigning a new
        // list. It captures the fixture, which is why TearDown has to put an empty source in its
        // place.
        AudioDevice::setSource([this] {
            QList<AudioDevice> list;
            for (const QString& n : devices)
                list.append({n, false, false});
            return list;
        });
        for (int r = 0; r < 2; ++r) {
            auto s = std::make_unique<DrivenSpeaker>();
            // Taken before the move, as the keyer owns the speaker from then on; the pointer is
            // good only as long as keyers[r] lives.
            speakers[r] = s.get();
            keyers[r] = std::make_unique<VoiceKeyer>(r, nullptr, &keying, std::move(s));
            VoiceKeyer::setSharedInstance(r, keyers[r].get());
        }
        VoiceKeyerWindowController::Radios radios;
        radios.whichRadioIsTransmit = [this] { return transmit; };
        radios.dvrIsPlaying = [this] { return dvrPlaying; };
        radios.hasSSBMode = [this](int r) { return ssb[r]; };
        radios.hasPTT = [this](int r) { return ptt[r]; };
        controller = std::make_unique<VoiceKeyerWindowController>(nullptr, radios);
    }
    void TearDown() override
    {
        // The controller goes first, while the keyers still exist. Each shared slot is then
        // emptied before its keyer is destroyed, so the slot is not left pointing at a dead keyer.
        controller.reset();
        for (int r = 0; r < 2; ++r) {
            VoiceKeyer::setSharedInstance(r, nullptr);
            keyers[r].reset();
        }
        AudioDevice::setSource({});
    }
    UserDefaults& d() { return UserDefaults::standard(); }

    // Members are destroyed from last to first, so the profile and the radio link, whose address
    // the keyers were given, outlive the keyers and the controller.
    TestProfile profile;
    KeyingRadio keying;
    QStringList devices{"Speakers", "Headphones"};
    DrivenSpeaker* speakers[2] = {nullptr, nullptr};
    std::unique_ptr<VoiceKeyer> keyers[2];
    std::unique_ptr<VoiceKeyerWindowController> controller;
    int transmit = 0;
    bool dvrPlaying = false;
    bool ssb[2] = {true, true};
    bool ptt[2] = {true, true};
};

TEST_F(VoiceKeyerWindowTest, EnabledStatesFollowTheConfigurationTypesAndRadios)
{
    // One radio: radio 2 counts as playing whatever it reports.
    d().setInteger("RadioConfiguration", 1);
    EXPECT_TRUE(controller->messageIsPlayingForRadio2());
    EXPECT_FALSE(controller->canModifyVoiceKeyerRadio2());
    // Radio 1 on DVR.
    d().setInteger("Radio1VoiceKeyerType", 0);
    // Type 0 closes radio 1 here, while radio 2 with type 0 is open under the other configuration
    // at the end of this test. The type alone does not decide it.
    EXPECT_FALSE(controller->canModifyVoiceKeyerRadio1());
    d().setInteger("Radio1VoiceKeyerType", 1);
    EXPECT_TRUE(controller->canModifyVoiceKeyerRadio1());
    EXPECT_TRUE(controller->canModifyVoiceKeyer());
    // Type 1 is not enough without SSB. No signal is sent for this change, so the answer has to
    // come from asking the callback again.
    ssb[0] = false;
    EXPECT_FALSE(controller->canModifyVoiceKeyerRadio1());
    ssb[0] = true;
    // Speaking on radio 1 (the transmit radio), or its DVR playing.
    keyers[0]->speakString("CQ", 1);
    // Speech lasts until stopSpeaking, as the test drives the engine, so both answers are read in
    // the middle of a message.
    EXPECT_TRUE(controller->messageIsPlayingForRadio1());
    EXPECT_FALSE(controller->canModifyVoiceKeyerRadio1());
    keyers[0]->stopSpeaking();
    dvrPlaying = true;
    EXPECT_TRUE(controller->messageIsPlayingForRadio1());
    dvrPlaying = false;
    // Two transmitters: radio 2 on DVR, idle, with SSB and PTT, may be set up.
    d().setInteger("RadioConfiguration", 0);
    d().setInteger("Radio2VoiceKeyerType", 0);
    // Radio 2 is as idle as at the start of the test, where it counted as playing; only the
    // configuration has changed.
    EXPECT_FALSE(controller->messageIsPlayingForRadio2());
    EXPECT_TRUE(controller->canModifyVoiceKeyerRadio2());
    ptt[1] = false;
    EXPECT_FALSE(controller->canModifyVoiceKeyerRadio2());
}

TEST_F(VoiceKeyerWindowTest, TheSelectedTabDecidesUsingRadioDVR)
{
    d().setInteger("Radio1VoiceKeyerType", 0);
    d().setInteger("Radio2VoiceKeyerType", 1);
    // The first tab is shown at the start, so the type of radio 1 decides.
    EXPECT_TRUE(controller->usingRadioDVR());
    controller->selectTab(1);
    EXPECT_EQ(controller->selectedRadio(), 1);
    EXPECT_FALSE(controller->usingRadioDVR());
    // A baseline, since the steps above may have asked already; only the difference from here on
    // counts.
    const int asked = controller->permissionRequests();
    d().setInteger("Radio1VoiceKeyerType", 1); // radio 1 changes while tab 2 is shown
    EXPECT_FALSE(controller->usingRadioDVR());
    // Setting a type to 1 asks for permission once, even for the radio whose tab is hidden.
    // Setting one to 0 below asks for nothing, so the count stays at asked + 1.
    EXPECT_EQ(controller->permissionRequests(), asked + 1);
    d().setInteger("Radio2VoiceKeyerType", 0);
    EXPECT_TRUE(controller->usingRadioDVR());
    EXPECT_EQ(controller->permissionRequests(), asked + 1);
}

TEST_F(VoiceKeyerWindowTest, ListChangesFromAnotherThreadReloadOnTheMainThread)
{
    // One entry per signal received, so the size counts the reloads and the entry tells which
    // thread the slot ran in.
    QList<QThread*> deviceThreads, voiceThreads;
    QObject::connect(controller.get(), &VoiceKeyerWindowController::outputDevicesChanged, controller.get(),
                     [&] { deviceThreads << QThread::currentThread(); });
    QObject::connect(controller.get(), &VoiceKeyerWindowController::voicesChanged, controller.get(),
                     [&] { voiceThreads << QThread::currentThread(); });
    // The devices member has "Speakers" first; the controller gives the names sorted.
    EXPECT_EQ(controller->outputDevicesForRadio(1), (QStringList{"Headphones", "Speakers"}));
    // Assigned before the thread starts, and the thread is joined before the list is used again
    // here, so no lock is needed.
    devices = QStringList{"USB Interface"};
    std::thread poster([] { NotificationCenter::defaultCenter().post(AudioDevice::kDevicesChangedNotification); });
    poster.join();
    EXPECT_TRUE(deviceThreads.isEmpty()); // not yet: queued to the main thread
    QCoreApplication::processEvents();
    ASSERT_EQ(deviceThreads.size(), 1);
    EXPECT_EQ(deviceThreads.first(), QThread::currentThread());
    // A single post renews the list of both radios.
    EXPECT_EQ(controller->outputDevicesForRadio(0), QStringList{"USB Interface"});
    EXPECT_EQ(controller->outputDevicesForRadio(1), QStringList{"USB Interface"});

    speakers[0]->installed = {{"Zoe", "en-US", "z"}};
    std::thread voices([this] { emit speakers[0]->voicesChanged(); });
    voices.join();
    // The news may take more than one queued step from the speaker to the controller, and a step
    // queued in one round can be left for the next, so two rounds are run. For the same reason the
    // checks below ask for at least one signal and look at the last, not for an exact count.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_FALSE(voiceThreads.isEmpty());
    EXPECT_EQ(voiceThreads.last(), QThread::currentThread());
    ASSERT_EQ(controller->voicesForRadio(0).size(), 1);
    EXPECT_EQ(controller->voicesForRadio(0).first().name, "Zoe");
}

TEST_F(VoiceKeyerWindowTest, ResetPhoneticsRestoresTheWordsOnly)
{
    d().setString("VoiceKeyerPhoneticForA", "Able");
    d().setString("VoiceKeyerPhoneticFor5", "Fife");
    d().setString("VoiceKeyerPhoneticForStroke", "Slash");
    d().setString("Radio1VoiceKeyerPhoneticForA", "Amsterdam");
    d().setBool("VoiceKeyerPhoneticAppliedForOnly5", true);
    // The characters in brackets are spelled out one by one, with "/" taking the word stored for
    // Stroke. A gives "Able" and not "Amsterdam", so the word stored for radio 1 plays no part in
    // this call.
    EXPECT_EQ(VoicePhonetics::substitutePhonetics("[A/]"), "Able Slash");
    controller->resetPhoneticsPrefs();
    EXPECT_EQ(VoicePhonetics::substitutePhonetics("[A/]"), "Alfa Stroke");
    EXPECT_EQ(d().string("VoiceKeyerPhoneticFor5"), "Five");
    // The reset touches neither the word kept for one radio nor the switch, only the common words,
    // which go back to "Alfa", "Five" and "Stroke".
    EXPECT_EQ(d().string("Radio1VoiceKeyerPhoneticForA"), "Amsterdam");
    EXPECT_TRUE(d().boolean("VoiceKeyerPhoneticAppliedForOnly5"));
}

TEST_F(VoiceKeyerWindowTest, TheWindowShowsEachControlsHintAndEditsTheSettings)
{
    auto* window = qobject_cast<VoiceKeyerWindow*>(controller->window());
    ASSERT_TRUE(window);
    // The output device hint in this table belongs to the voice set at the start. It depends on
    // the voice, so the table has to be checked before the voice is changed below.
    const struct {
        const char* control;
        const char* hint;
    } hints[] = {
        {"availableVoicesRadio1Button", "Selects the synthesized voice to be used"},
        {"availableVoicesRadio2Button", "Selects the synthesized voice to be used"},
        {"availableOutputDevicesRadio1Button",
         "This voice plays on the system's sound output. Choose your device as the output in your desktop's "
         "sound settings"},
        {"pitchMultiplierRadio1Field", "Select a pitch multiplier value from 0.5 to 2.0"},
        {"pitchMultiplierRadio2Field", "Select a pitch multiplier value from 0.5 to 2.0"},
        {"rateRadio1Field", "Select a rate value from 0.0 to 1.0"},
        {"rateRadio2Field", "Select a rate value from 0.0 to 1.0"},
    };
    for (const auto& h : hints) {
        auto* w = window->findChild<QWidget*>(QString::fromLatin1(h.control));
        ASSERT_TRUE(w) << h.control;
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(h.hint)) << h.control;
    }
    // A voice no longer installed: the plain hint for the output device.
    d().setValue("VoiceKeyerDefaultVoice", QVariantList{"Gone", "en-US"});
    // Read straight after the setting is written, with no events processed between, so the window
    // has to follow the settings at once.
    EXPECT_EQ(window->findChild<QWidget*>("availableOutputDevicesRadio1Button")->toolTip(),
              "The output device where audio will be sent");

    // The voice pop-up stores the chosen voice in its stored form; the rate field its value.
    auto* voices = window->findChild<QComboBox*>("availableVoicesRadio1Button");
    // The stored voice "Gone" gets no entry of its own; only the two installed voices are listed.
    ASSERT_EQ(voices->count(), 2);
    EXPECT_EQ(voices->itemText(0), "Alan (en-US)");
    voices->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it to have the voice stored as a pair of name and language.
    emit voices->activated(1);
    EXPECT_EQ(d().array("VoiceKeyerDefaultVoice"), (QVariantList{"Bob", "en-GB"}));
    // setValue emits valueChanged by itself, so nothing has to be emitted here. The key holds no
    // radio number: this field of radio 2 writes a default setting, as the voice pop-up of radio 1
    // does.
    window->findChild<QDoubleSpinBox*>("rateRadio2Field")->setValue(0.75);
    EXPECT_DOUBLE_EQ(d().doubleValue("VoiceKeyerDefaultRate"), 0.75);
    // The tab view tells the controller which radio is shown.
    window->tabView()->setCurrentIndex(1);
    EXPECT_EQ(controller->selectedRadio(), 1);
}

} // namespace
