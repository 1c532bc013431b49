// Speed of the voice keyer: the phonetic spelling of a message text, one queue item up to the
// utterance handed to the speech engine, and the sorted voice list a window reads.
#include <benchmark/benchmark.h>
#include <QTemporaryDir>

#include "app/ProgramDefaults.h"
#include "messages/VoiceKeyer.h"
#include "messages/VoicePhonetics.h"
#include "platform/UserDefaults.h"

namespace {

// Gives a benchmark its own settings in a temporary folder, leaving the user's untouched. Declare
// it before the objects that read settings: it is then set up first and destroyed last, after
// them.
class Settings {
public:
    Settings()
    {
        // The file has to be chosen first, so that the registration and the write below work on
        // the temporary settings.
        UserDefaults::useSettingsFile(m_dir.filePath(QStringLiteral("settings.ini")));
        ProgramDefaults::registerAll();
        UserDefaults::standard().setInteger(QStringLiteral("Radio1VoiceKeyerType"), 1);
    }

private:
    QTemporaryDir m_dir;
};

// A speech engine that takes utterances and never reports.
class SilentSpeaker : public Speaker {
public:
    explicit SilentSpeaker(int voiceCount)
    {
        // Shuffles the names so that sorting has work to do. For 300 voices, i = 0, 1, 2, 3 give
        // 000, 119, 238 and 057. As 7919 is prime, the names stay distinct unless the count is a
        // multiple of it. Three padded digits make text order match number order.
        for (int i = 0; i < voiceCount; ++i)
            m_voices.append({QStringLiteral("Voice %1").arg((i * 7919) % voiceCount, 3, 10, QLatin1Char('0')),
                             QStringLiteral("en-US"), QString::number(i)});
    }
    bool isAvailable() const override { return true; }
    void say(const QString&, const QString&) override {}
    void stop() override {}
    QStringList voices() const override { return {}; }
    QList<SpeechVoice> speechVoices() const override { return m_voices; }
    // Keeps a copy of the request and returns at once with a fresh number, so no speech time
    // enters the measurement.
    quint64 speak(const SpeechRequest& r) override
    {
        last = r;
        return nextUtteranceNumber();
    }
    SpeechRequest last;

private:
    QList<SpeechVoice> m_voices;
};

// A radio link whose PTT calls succeed at once and whose other calls do nothing, so the keyer runs
// without a radio.
class Keying : public VoiceKeyerRadioLink {
public:
    bool assertPTT() override { return true; }
    bool deassertPTT() override { return true; }
    void setVoicesynthIsPlaying(bool) override {}
    void setVoicesynthMessageQueueItem(const MessageQueueItemPtr&) override {}
    void setDvrIsPlaying(bool) override {}
    void playDVRMessage(const MessageQueueItemPtr&) override {}
};

void BM_PhoneticSubstitution(benchmark::State& state)
{
    Settings settings;
    // 60 characters with four bracketed parts.
    const QString text = QStringLiteral("CQ [K1AB/P] de [W1XYZ] QSL [5] TU [DL1ABC/MM] contest now.");
    for (auto _ : state)
        benchmark::DoNotOptimize(VoicePhonetics::substitutePhonetics(text));
}
BENCHMARK(BM_PhoneticSubstitution);

void BM_VoiceHandleMessage(benchmark::State& state)
{
    Settings settings;
    Keying radio;
    auto speaker = std::make_unique<SilentSpeaker>(3);
    // Taken before the move below, which hands the speaker to the keyer and leaves the unique_ptr
    // empty. The pointer is good only while the keyer lives.
    SilentSpeaker* s = speaker.get();
    VoiceKeyer keyer(0, nullptr, &radio, std::move(speaker));
    auto item = std::make_shared<MessageQueueItem>();
    item->message = QStringLiteral(" [W1XYZ] 5NN [14] TU");
    item->messageID = 24;
    item->qsoMode = 1;
    for (auto _ : state) {
        keyer.handleMessage(item);
        // Reads the text that speak() stored, the far end of the path being timed.
        benchmark::DoNotOptimize(s->last.text);
    }
}
BENCHMARK(BM_VoiceHandleMessage);

void BM_AvailableVoices(benchmark::State& state)
{
    Settings settings;
    Keying radio;
    // 300 voices in shuffled order make the sorting show in the time.
    VoiceKeyer keyer(0, nullptr, &radio, std::make_unique<SilentSpeaker>(300));
    for (auto _ : state)
        benchmark::DoNotOptimize(keyer.availableVoices());
}
BENCHMARK(BM_AvailableVoices);

} // namespace
