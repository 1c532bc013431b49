// The voice keyer over the real message engine and a real log file, with a speech engine the
// test drives, scripted radio control and the test's clock.
#include <gtest/gtest.h>

#include "support/FakeClock.h"
#include "messages/MessageIds.h"
#include "messages/SpeechVoiceTransformer.h"
#include "messages/VoicePhonetics.h"
#include "messages/VoiceKeyerTestSupport.h"
#include "platform/AudioDevice.h"
#include "support/Positions.h"

namespace {

// Puts a VoiceKeyer for radio 0 on top of the engine fixture. The test plays the speech engine
// through speaker, whose start, word, finish, cancel and fail deliver the reports the keyer waits
// for. What the keyer does in response is read from ends, endObjects, ptt.calls and diagnostics.
class VoiceKeyerTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Has to be in place before the keyer is built, because construction picks the default
        // output device from this list. Of the four entries only Speakers and Headphones qualify:
        // Mic is an input and Aggregate is flagged as an aggregate.
        AudioDevice::setSource([] {
            return QList<AudioDevice>{{"Speakers", false, false}, {"Mic", true, false}, {"Aggregate", false, true},
                                      {"Headphones", false, false}};
        });
        set("Radio1VoiceKeyerType", 1);
        radio.modes[0] = 1; // SSB
        auto s = std::make_unique<DrivenSpeaker>();
        // Ownership moves into the keyer two lines on, so this plain pointer is taken first and is
        // valid only while the keyer lives.
        speaker = s.get();
        keyer = std::make_unique<VoiceKeyer>(0, engine.get(), &ptt, std::move(s));
        engine->setVoiceKeyer(0, keyer.get());
        QObject::connect(keyer.get(), &VoiceKeyer::diagnostic, [this](const QString& l) { diagnostics << l; });
        // Stores the sender as well as the count, so a test can check that the end came from this
        // keyer.
        NotificationCenter::defaultCenter().addObserver(&observer, VoiceKeyer::kDidEndVoiceSynthPlay,
                                                        [this](const Notification& n) {
                                                            ++ends;
                                                            endObjects << n.object;
                                                        });
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(&observer);
        // The engine was given a plain pointer, so it gets the base fixture's voice1 back before
        // the keyer is destroyed.
        engine->setVoiceKeyer(0, &voice1);
        keyer.reset();
        // The source is static and would otherwise carry over into later tests.
        AudioDevice::setSource({});
        EngineTest::TearDown();
    }
    // Builds an item for handing directly to handleMessage. The memory tests fill in playID
    // themselves.
    MessageQueueItemPtr item(const QString& text, qint64 id = 1)
    {
        auto i = std::make_shared<MessageQueueItem>();
        i->message = text;
        i->messageID = id;
        i->qsoMode = 1;
        return i;
    }

    // Declared ahead of keyer, which holds its address: members are destroyed in reverse order, so
    // the link outlives its user.
    FakePttRadio ptt{&radio};
    DrivenSpeaker* speaker = nullptr;
    std::unique_ptr<VoiceKeyer> keyer;
    QObject observer;
    int ends = 0;
    QList<QObject*> endObjects;
    QStringList diagnostics;
};

// ---- phonetics -------------------------------------------------------------------------------

TEST_F(VoiceKeyerTest, BracketedPartsAreSaidInPhoneticWords)
{
    set("VoiceKeyerPhoneticFor5", "Fife");
    // onlyAlone decides where the user's word Fife replaces the standard Five. When it is false,
    // [A5] gives Alfa Fife but a lone [5] stays Five; when it is true, the two swap.
    struct Case {
        const char* text;
        bool onlyAlone; // "VoiceKeyerPhoneticAppliedForOnly5"
        const char* said;
    };
    // Capitals matter after a stroke: /P becomes Portable, while /p is dropped. A stroke with no
    // word of its own, as in /7, is read out as Stroke Seven. A hyphen inside brackets is kept,
    // and words outside brackets pass through unchanged.
    const Case cases[] = {
        {"[5]", false, "Five"},
        {"[5]", true, "Fife"},
        {"QSL [A5]", false, "QSL Alfa Fife"},
        {"QSL [A5]", true, "QSL Alfa Five"},
        {" ,[5]? ", false, "Five"}, // punctuation around a lone digit is dropped
        {"[AB/P]", false, "Alfa Bravo Portable"},
        {"[ab/p]", false, "Alfa Bravo"},
        {"[AB/M]", false, "Alfa Bravo Mobile"},
        {"[AB/MM]", false, "Alfa Bravo Maritime Mobile"},
        {"[A] [B]", false, "Alfa Bravo"},
        {"TEST [A1] [B2]", false, "TEST Alfa One Bravo Two"},
        {"[A-B]", false, "Alfa-Bravo"},
        {"[K1AB/7]", false, "Kilo One Alfa Bravo Stroke Seven"},
        {"[]", false, ""},
        {"CQ contest W1XYZ", false, "CQ contest W1XYZ"},
    };
    for (const Case& c : cases) {
        set("VoiceKeyerPhoneticAppliedForOnly5", c.onlyAlone);
        EXPECT_EQ(VoicePhonetics::substitutePhonetics(QString::fromUtf8(c.text)), QString::fromUtf8(c.said))
            << c.text << " alone-only " << c.onlyAlone;
    }
}

// Replaced text is not scanned a second time. Here the word for A is itself [A], so expanding
// until no bracket was left would never finish.
TEST_F(VoiceKeyerTest, AUserWordWithBracketsIsNotExpandedAgain)
{
    set("VoiceKeyerPhoneticForA", "[A]");
    EXPECT_EQ(VoicePhonetics::substitutePhonetics("[A] X"), "[A] X");
}

// ---- speech path -----------------------------------------------------------------------------

TEST_F(VoiceKeyerTest, TextWithNothingToSayEndsAtOnceWithoutKeying)
{
    // Each of these reduces to no words at all. The end has to be posted inside handleMessage,
    // since no speech is started and so no report would ever arrive to end the item.
    for (const char* text : {"*", ", ?", "[]"}) {
        ends = 0;
        keyer->handleMessage(item(QString::fromUtf8(text)));
        EXPECT_EQ(ends, 1) << text;
        EXPECT_TRUE(speaker->spoken.isEmpty()) << text;
        EXPECT_TRUE(ptt.calls.isEmpty()) << text;
    }
    EXPECT_EQ(endObjects.first(), keyer.get());
}

TEST_F(VoiceKeyerTest, LeadingBlanksAndPunctuationAreNotSpoken)
{
    // handleMessage returns with the speech still under way. PTT and the voicesynth flag are up,
    // and ends stays 0 because the speaker has not reported a finish.
    keyer->handleMessage(item(" 5NN"));
    ASSERT_EQ(speaker->spoken.size(), 1);
    EXPECT_EQ(speaker->spoken.first().text, "5NN");
    EXPECT_TRUE(diagnostics.contains("Speak: >5NN<"));
    EXPECT_EQ(ptt.calls, QStringList{"assert"});
    EXPECT_TRUE(radio.voicesynth);
    EXPECT_EQ(ends, 0);
}

TEST_F(VoiceKeyerTest, UnstackSpeaksAndCachesTheStackedCallForTheKeyersRadio)
{
    typeCall(run(), QStringLiteral("K1ABC,W2XYZ"));
    ASSERT_TRUE(positionOf(log)->hasStackedCall());
    // Read before the keyer runs, so the comparison does not depend on whether speaking takes the
    // call off the stack.
    const QString stacked = positionOf(log)->nextStackedCall();
    ASSERT_FALSE(stacked.isEmpty());
    keyer->handleMessage(item("[*] 59", MessageIds::Unstack));
    ASSERT_EQ(speaker->spoken.size(), 1);
    EXPECT_TRUE(speaker->spoken.first().text.endsWith(" 59"));
    // The engine keeps the call as plain text, while the speaker gets it in phonetic words: the
    // two forms must not be mixed up.
    EXPECT_EQ(engine->sentCall(0), stacked);
    EXPECT_EQ(speaker->spoken.first().text, VoicePhonetics::phoneticizeString(stacked) + " 59");
}

// ---- settings --------------------------------------------------------------------------------

TEST_F(VoiceKeyerTest, EachIdentifierTakesItsVoiceMessagesSettings)
{
    // Identifiers above 16, and negative ones, have no settings of their own. They borrow those of
    // a numbered message, as 27, 52 and 53 do from 201, or fall back to the default keys, as 17,
    // -3 and 54 do.
    struct Case {
        QList<qint64> ids;
        int message; // 0: the default keys
    };
    const Case cases[] = {{{27, 52, 53}, 201}, {{28, 50, 63, 64}, 202}, {{23, 24, 61}, 203}, {{62}, 204},
                          {{22, 29, 60}, 205}, {{26}, 209},         {{17, -3, 54}, 0}};
    // The direct range adds 200 to the number: 1 reads VoiceKeyerMessage201Voice and 16 reads
    // VoiceKeyerMessage216Voice.
    for (int n = 1; n <= 16; ++n) {
        const VoiceKeyer::SettingsKeys k = VoiceKeyer::settingsKeysForMessage(n);
        EXPECT_EQ(k.voice, QStringLiteral("VoiceKeyerMessage%1Voice").arg(200 + n));
    }
    for (const Case& c : cases) {
        for (qint64 id : c.ids) {
            const VoiceKeyer::SettingsKeys k = VoiceKeyer::settingsKeysForMessage(id);
            const QString stem = c.message ? QStringLiteral("VoiceKeyerMessage%1").arg(c.message)
                                           : QStringLiteral("VoiceKeyerDefault");
            EXPECT_EQ(k.voice, stem + "Voice") << id;
            EXPECT_EQ(k.rate, stem + "Rate") << id;
            EXPECT_EQ(k.pitchMultiplier, stem + "PitchMultiplier") << id;
        }
    }
}

TEST_F(VoiceKeyerTest, TheUtteranceTakesTheMessagesVoiceRateAndPitchOrTheFirstVoice)
{
    set("VoiceKeyerMessage203Voice", QVariantList{"Bob", "en-GB"});
    set("VoiceKeyerMessage203Rate", 0.7);
    set("VoiceKeyerMessage203PitchMultiplier", 1.5);
    // Identifier 24 borrows the settings of message 3, which is why the 203 keys set above apply
    // to it.
    keyer->speakString("TU", 24);
    ASSERT_EQ(speaker->spoken.size(), 1);
    EXPECT_EQ(speaker->spoken.last().voice.name, "Bob");
    EXPECT_DOUBLE_EQ(speaker->spoken.last().rate, 0.7);
    EXPECT_DOUBLE_EQ(speaker->spoken.last().pitchMultiplier, 1.5);
    // Unset, and no longer installed: the first voice by name.
    for (const QVariant& stored : {QVariant(QVariantList()), QVariant(QVariantList{"Gone", "en-US"})}) {
        set("VoiceKeyerMessage203Voice", stored);
        // Settings are looked up at each call, so a new stored voice counts without rebuilding the
        // keyer. No finish is reported between calls, so spoken keeps growing and only its last
        // entry belongs to this one.
        keyer->speakString("TU", 24);
        EXPECT_EQ(speaker->spoken.last().voice.name, "Alan");
    }
    // Identifier 17 speaks with the default rate (registered 0.5).
    keyer->speakString("QTC", 17);
    EXPECT_DOUBLE_EQ(speaker->spoken.last().rate, 0.5);
}

// ---- ends ------------------------------------------------------------------------------------

TEST_F(VoiceKeyerTest, TheEndKeepsPTTForTheNextItemOfTheSameRadioAndPostsOnce)
{
    engine->sendFunctionKeyMessage(1);
    ASSERT_EQ(speaker->spoken.size(), 1);
    engine->sendFunctionKeyMessage(2); // queued behind F1
    ASSERT_EQ(engine->queue().size(), 1);
    speaker->start();
    // The whole handover happens inside this call: the keyer posts its end, the engine finishes F1
    // and takes F2 off the queue, and F2 asserts PTT. No deassert may appear in between, or the
    // transmitter would drop between two messages of one radio.
    speaker->finish();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(endObjects.last(), keyer.get());
    EXPECT_EQ(ptt.calls, (QStringList{"assert", "assert"})); // kept keyed, F2 keys again
    ASSERT_EQ(speaker->spoken.size(), 2);
    // The queue is empty now, so this end does release PTT.
    speaker->finish();
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(ptt.calls.last(), "deassert");
    EXPECT_FALSE(radio.voicesynth);
    EXPECT_FALSE(engine->currentItem());
}

TEST_F(VoiceKeyerTest, ACancellationReleasesPTTAndPosts)
{
    keyer->handleMessage(item("CQ TEST"));
    // A cancellation reported by the speech engine counts as an end: one notification, PTT
    // released, and the utterance number back to 0, which stands for nothing being spoken.
    speaker->cancel();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(ptt.calls, (QStringList{"assert", "deassert"}));
    EXPECT_EQ(keyer->currentUtterance(), 0u);
}

TEST_F(VoiceKeyerTest, ReportsOfOtherUtterancesAndStopPostNothing)
{
    keyer->handleMessage(item("CQ TEST"));
    // Every report carries an utterance number and counts only if it matches the current one. With
    // n running, reports for n + 7 leave a diagnostic and change nothing else.
    const quint64 n = keyer->currentUtterance();
    speaker->finish(n + 7);
    speaker->cancel(n + 7);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("didFinishSpeechUtterance: different utterance(%1)").arg(n + 7)));
    // A stop asked for through the keyer releases PTT but posts no end, unlike a cancellation that
    // the speech engine reports unasked. The report for n that follows no longer matches anything,
    // so it must not turn into an end either.
    keyer->stopSpeaking();
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(ptt.calls, (QStringList{"assert", "deassert"}));
    speaker->cancel(n); // the engine's late report of the stop
    EXPECT_EQ(ends, 0);
}

// The running speech is closed completely before the next begins. PTT drops and is asserted again,
// in that order, since a deassert arriving after the second assert would leave TWO unkeyed. ONE is
// replaced rather than finished, so no end is posted for it.
TEST_F(VoiceKeyerTest, ANewSpeechFirstStopsTheRunningOne)
{
    keyer->speakString("ONE", 1);
    keyer->speakString("TWO", 2);
    EXPECT_EQ(speaker->calls, (QStringList{"speak:ONE", "stop", "speak:TWO"}));
    EXPECT_EQ(ptt.calls, (QStringList{"assert", "deassert", "assert"}));
    EXPECT_EQ(ends, 0);
}

// ---- watchdog --------------------------------------------------------------------------------

TEST_F(VoiceKeyerTest, TheWatchdogEndsASpeechWhoseEndIsNeverReported)
{
    set("VoiceKeyerWDT", 1.2);
    keyer->handleMessage(item("CQ TEST"));
    speaker->start();
    speaker->word();
    // The limit is 1.2 s from the latest report. The word at 1.0 s moves the deadline from 1.2 to
    // 2.2, so the speech is still running at 2.0 and is ended at 2.2.
    profile.clock().advance(1.0);
    speaker->word(); // the deadline moves
    profile.clock().advance(1.0);
    EXPECT_EQ(ends, 0);
    profile.clock().advance(0.2);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(ptt.calls.last(), "deassert");
    EXPECT_EQ(keyer->currentUtterance(), 0u);
    EXPECT_FALSE(radio.voicesynth);

    set("VoiceKeyerWDT", 0.0);
    // A limit of 0 switches the watchdog off: a minute without reports passes and ends stays at
    // the 1 left by the first speech. The same keyer picks up the changed setting with its next
    // message.
    keyer->handleMessage(item("CQ TEST"));
    speaker->word();
    profile.clock().advance(60);
    EXPECT_EQ(ends, 1);
}

// ---- DVR and types ---------------------------------------------------------------------------

TEST_F(VoiceKeyerTest, TypeZeroPlaysTheRadiosMemoryAndMinusOneEndsTheItemItself)
{
    set("Radio1VoiceKeyerType", 0);
    EXPECT_TRUE(keyer->isDVR());
    // The text is empty because a memory is chosen by playID. The link must receive this very
    // item, not a copy, as the pointer comparison below requires.
    auto memory = item("", 1);
    memory->playID = 3;
    keyer->handleMessage(memory);
    ASSERT_EQ(ptt.dvrItems.size(), 1);
    EXPECT_EQ(ptt.dvrItems.first(), memory);

    // Play number -1 with a logging identifier: the QSO is logged when the item ends.
    typeCall(run(), QStringLiteral("K1ABC"));
    // Raised by hand so that the check below proves the keyer lowers it, whatever the memory above
    // left behind.
    radio.dvr = true;
    auto end = item("", -1);
    end->playID = -1;
    end->shouldLog = true;
    // Nothing is played for -1, so no radio will report an end. The keyer has to finish the item
    // during this call, which clears the dvr flag and logs the typed call because shouldLog is
    // set.
    keyer->handleMessage(end);
    EXPECT_FALSE(radio.dvr);
    EXPECT_EQ(log->qsoCount(), 1);
    EXPECT_TRUE(speaker->spoken.isEmpty());
}

// Type 2 goes down the speech path although both predicates are false, so isVoiceSynth() alone
// does not tell whether a keyer speaks.
TEST_F(VoiceKeyerTest, TypeTwoSpeaksButIsNotVoiceSynth)
{
    set("Radio1VoiceKeyerType", 2);
    EXPECT_FALSE(keyer->isDVR());
    EXPECT_FALSE(keyer->isVoiceSynth());
    keyer->handleMessage(item("CQ"));
    EXPECT_EQ(speaker->spoken.size(), 1);
}

TEST_F(VoiceKeyerTest, CreationFillsTheEmptyVoiceAndDeviceAndKeepsChosenOnes)
{
    // SetUp has already built a keyer, and its construction wrote both settings. Alan and
    // Headphones are the first entries of the sorted voice and device lists.
    EXPECT_EQ(UserDefaults::standard().array("VoiceKeyerDefaultVoice"), (QVariantList{"Alan", "en-US"}));
    EXPECT_EQ(UserDefaults::standard().string("VoiceKeyerDefaultOutputDevice"), "Headphones");
    EXPECT_EQ(keyer->availableOutputDevices(), (QStringList{"Headphones", "Speakers"}));
    set("VoiceKeyerDefaultVoice", QVariantList{"Bob", "en-GB"});
    set("VoiceKeyerDefaultOutputDevice", "Speakers");
    // Built over settings that already hold a choice, so it must leave them alone. Radio indexes
    // start at 0 while the keys count from 1, hence Radio2 for index 1.
    VoiceKeyer second(1, engine.get(), &ptt, std::make_unique<DrivenSpeaker>());
    EXPECT_EQ(UserDefaults::standard().array("VoiceKeyerDefaultVoice"), (QVariantList{"Bob", "en-GB"}));
    EXPECT_EQ(UserDefaults::standard().string("VoiceKeyerDefaultOutputDevice"), "Speakers");
    EXPECT_EQ(second.keyerTypeDefaultsKey(), "Radio2VoiceKeyerType");
    EXPECT_TRUE(second.isPersonalVoice());
    EXPECT_EQ(second.voice().name, "Bob");
}

TEST_F(VoiceKeyerTest, AvailableVoicesAreSortedByNameAndFollowTheEngine)
{
    EXPECT_EQ(keyer->availableVoices().first().name, "Alan");
    // Delivered out of order on purpose. The keyer's list must drop the old voices and put Carl
    // ahead of Zed.
    speaker->changeVoices({{"Zed", "en-US", "z"}, {"Carl", "de-DE", "c"}});
    ASSERT_EQ(keyer->availableVoices().size(), 2);
    EXPECT_EQ(keyer->availableVoices().first().name, "Carl");
}

// ---- transformer -----------------------------------------------------------------------------

TEST(SpeechVoiceTransformer, StoredFormsAndVoices)
{
    // The stored form is a name and a language. first and twin differ only in their third value,
    // which is not stored, so they cannot be told apart once saved.
    const SpeechVoice first{"Alan", "en-US", "1"}, twin{"Alan", "en-US", "2"}, other{"Bob", "en-GB", "3"};
    AVSpeechSynthesisVoiceTransformer t([&] { return QList<SpeechVoice>{first, twin, other}; });
    // Covers one element, three elements, a bare string, an unknown name, a known name in another
    // language, and null. Each gives an invalid value rather than a substitute voice; falling back
    // to the first voice is the keyer's part.
    for (const QVariant& bad : {QVariant(QVariantList{"Alan"}), QVariant(QVariantList{"Alan", "en-US", "x"}),
                                QVariant(QStringLiteral("Alan")), QVariant(QVariantList{"Nobody", "en-US"}),
                                QVariant(QVariantList{"Alan", "de-DE"}), QVariant()})
        EXPECT_FALSE(t.transformedValue(bad).isValid()) << bad.toString().toStdString();
    const QVariant stored = t.reverseTransformedValue(QVariant::fromValue(other));
    EXPECT_EQ(stored, QVariant(QVariantList{"Bob", "en-GB"}));
    EXPECT_EQ(t.transformedValue(stored).value<SpeechVoice>(), other);
    // Two voices of one name and language: the first comes back.
    EXPECT_EQ(t.transformedValue(t.reverseTransformedValue(QVariant::fromValue(twin))).value<SpeechVoice>(), first);
    EXPECT_FALSE(t.reverseTransformedValue(QVariant()).isValid());
    EXPECT_TRUE(AVSpeechSynthesisVoiceTransformer::allowsReverseTransformation());
}

TEST_F(VoiceKeyerTest, OutputDevicesFromTheHardwareListAreTheOutputsOnceEach)
{
    // The device list gives an entry per direction (output first) and the system aggregate;
    // the keyer offers each device that plays once, by name, sorted, and follows a change.
    auto hw = [](const char* id, const char* name, uint32_t out, uint32_t in) {
        AudioHardwareDevice h;
        h.id = id;
        h.name = QString::fromLatin1(name);
        h.outputChannels = out;
        h.inputChannels = in;
        return h;
    };
    // The numbers are output and input channels. USB Codec at 2 and 1 works both ways yet must be
    // listed once, Mic has no outputs, the aggregate is left out despite its 2 outputs, and
    // Headphones qualifies.
    QList<AudioHardwareDevice> hardware{hw("usb", "USB Codec", 2, 1), hw("mic", "Mic", 0, 1),
                                        hw("agg", "CADefaultDeviceAggregate-7", 2, 2), hw("hp", "Headphones", 2, 0)};
    // Replaces the fixed list from SetUp, so Speakers is no longer offered. Capturing by reference
    // lets the removal below change what the next query sees.
    AudioDevice::setHardwareSource([&] { return hardware; });
    EXPECT_EQ(keyer->availableOutputDevices(), (QStringList{"Headphones", "USB Codec"}));
    hardware.removeFirst();
    // The shorter list has to be announced, and the event loop is run before reading again so that
    // a queued delivery has taken place.
    AudioDevice::devicesChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(keyer->availableOutputDevices(), QStringList{"Headphones"});
}

TEST(AudioDeviceTransformer, NamesOfCurrentOutputDevices)
{
    // A name resolves only to a device that is present and can play: In is present but is an
    // input, Gone is absent, and an empty name matches nothing.
    AudioDevice::setSource([] { return QList<AudioDevice>{{"Out", false, false}, {"In", true, false}}; });
    EXPECT_EQ(AudioDeviceTransformer::transformedValue("Out").value<AudioDevice>().name, "Out");
    EXPECT_FALSE(AudioDeviceTransformer::transformedValue("In").isValid());
    EXPECT_FALSE(AudioDeviceTransformer::transformedValue("").isValid());
    EXPECT_FALSE(AudioDeviceTransformer::transformedValue("Gone").isValid());
    EXPECT_EQ(AudioDeviceTransformer::reverseTransformedValue(QVariant::fromValue(AudioDevice{"Out"})), "Out");
    AudioDevice::setSource({});
    EXPECT_TRUE(AudioDevice::outputDevices().isEmpty());
}

// ---- bad input -------------------------------------------------------------------------------

TEST_F(VoiceKeyerTest, FailuresEndTheItemAtOnceAndTheNextOneStarts)
{
    // The first two cases set up a lasting condition in arrange, so F1 and F2 both fail. The third
    // breaks only the speech that is running, which leaves F2 free to be spoken.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> during; // after the first item started
        const char* reason;
    };
    const Case cases[] = {
        {"refused PTT", [this] { ptt.canKey = false; }, [] {}, "the transmitter could not be keyed"},
        {"no voice", [this] { speaker->changeVoices({}); }, [] {}, "no speech voice is installed"},
        {"engine error", [] {}, [this] { speaker->fail("Playback"); }, "the speech engine failed (Playback)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The passes share one engine and keyer. Stopping comes first, so whatever it adds to the
        // counters and logs is cleared along with the rest.
        engine->stopTransmitting();
        speaker->changeVoices({{"Alan", "en-US", "a"}});
        ptt.canKey = true;
        ptt.calls.clear();
        ends = 0;
        StatusLog::shared().clear();
        diagnostics.clear();
        c.arrange();
        engine->sendFunctionKeyMessage(1);
        engine->sendFunctionKeyMessage(2); // waits behind F1 unless F1 ended already
        c.during();
        // Two ends are expected when both messages fail, but the engine error ends only F1, so the
        // shared check asks for at least one.
        EXPECT_GE(ends, 1);
        EXPECT_TRUE(statusLines().join('\n').contains(QStringLiteral("Voice message 1 was not spoken: %1").arg(c.reason)))
            << statusLines().join('\n').toStdString();
        // F2 was started: it failed in the same way, or it is being spoken.
        EXPECT_TRUE(engine->queue().isEmpty());
        if (QString(c.what) == "engine error") {
            // PTT is released after an error even though F2 is waiting, whereas a normal finish
            // keeps it for the queued item.
            EXPECT_EQ(ptt.calls, (QStringList{"assert", "deassert", "assert"}));
            ASSERT_TRUE(engine->currentItem());
            EXPECT_EQ(engine->currentItem()->messageID, 2);
        } else {
            EXPECT_FALSE(ptt.keyed);
            EXPECT_FALSE(engine->currentItem());
            EXPECT_EQ(ends, 2);
        }
        if (QString(c.what) == "no voice")
            EXPECT_TRUE(diagnostics.contains("Error: no valid voice found"));
    }
}

} // namespace
