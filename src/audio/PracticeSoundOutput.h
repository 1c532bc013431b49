#pragma once
// Where the simulator's sound goes: the rendered 16 kHz stereo frames are written into a
// lock-free ring, and a sink takes them from it. The device sink is a QAudioSink on a thread of
// its own, at the device's preferred format, the frames resampled to its rate; the null sink
// takes them at real-time pace and throws them away, so the simulator's time runs on without a
// sound card. What the sinks take is counted: the simulator renders as far as that count (plus
// a little lead), so its clock follows the frames pulled.
//
// Without a device, or when the device will not start, the null sink takes over with one
// status line; so it does when the device is lost while playing.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThread>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class QAudioSink;
class QIODevice;
class QTimer;

// Stereo frames between one writer and one reader, fixed capacity, no locks.
class StereoFrameRing {
public:
    explicit StereoFrameRing(uint32_t capacity);
    // Stores up to `frames` frames; returns how many fitted.
    uint32_t write(const float* left, const float* right, uint32_t frames);
    // Takes up to `frames` frames; returns how many there were.
    uint32_t read(float* left, float* right, uint32_t frames);
    uint32_t size() const;
    uint32_t capacity() const { return m_capacity; }
    void clear();

private:
    uint32_t m_capacity;
    std::vector<float> m_left, m_right;
    std::atomic<uint64_t> m_head{0}, m_tail{0};
};

class PracticeSoundOutput : public QObject {
    Q_OBJECT
public:
    enum class Sink { None, Device, Null };
    static constexpr uint32_t kRingFrames = 16000; // one second

    explicit PracticeSoundOutput(QObject* parent = nullptr);
    ~PracticeSoundOutput() override;

    // Plays on the device with that id (the system's default output when empty). Returns true
    // when the device plays; otherwise the null sink runs (paced by a timer when `paced`,
    // else only by pullNull()) and statusLine() carries the reason.
    bool start(const QByteArray& deviceId = {}, bool paced = true);
    void stop();
    Sink sink() const { return m_sink; }
    QString lastError() const { return m_error; }
    // The device's format once it plays.
    int deviceRate() const { return m_deviceRate; }
    int deviceChannels() const { return m_deviceChannels; }

    // The renderer's side: frames in; returns how many fitted.
    uint32_t write(const float* left, const float* right, uint32_t frames);
    uint32_t queuedFrames() const { return m_ring.size(); }
    // 16 kHz frames the sink has taken, silence for an empty ring included.
    uint64_t framesPulled() const { return m_pulled.load(std::memory_order_acquire); }
    // Frames the sink wanted when the ring was empty.
    uint64_t underrunFrames() const { return m_underruns.load(std::memory_order_relaxed); }

    // The null sink takes `frames` frames now (its timer does this at real-time pace).
    void pullNull(uint32_t frames);

    // Device side: fills `bytes` bytes of the device's format (called on the output thread).
    qint64 fillDevice(char* data, qint64 bytes);

    // The device stopped with an error while playing: the null sink takes over.
    void deviceLost(const QString& why);

signals:
    // One line for the operator: the device could not start, or was lost.
    void statusLine(const QString& text);
    void sinkChanged();

private:
    void p_startNull(bool paced);
    void p_stopDevice();

    StereoFrameRing m_ring{kRingFrames};
    std::atomic<uint64_t> m_pulled{0};
    std::atomic<uint64_t> m_underruns{0};
    Sink m_sink = Sink::None;
    QString m_error;
    bool m_paced = true;

    // A device that stops pulling for two seconds counts as lost (a server gone without a word).
    QTimer* m_watchdog = nullptr;
    uint64_t m_watchedPulled = 0;
    int m_stalledTicks = 0;

    // Null sink.
    QTimer* m_nullTimer = nullptr;
    QElapsedTimer m_nullClock;
    uint64_t m_nullStartPulled = 0;
    std::array<float, 1024> m_discardLeft{}, m_discardRight{};

    // Device sink (its objects live on m_thread).
    QThread m_thread;
    QObject* m_worker = nullptr;
    QAudioSink* m_audioSink = nullptr;
    QIODevice* m_io = nullptr;
    struct DeviceState;
    std::unique_ptr<DeviceState> m_device;
    int m_deviceRate = 0;
    int m_deviceChannels = 0;
};
