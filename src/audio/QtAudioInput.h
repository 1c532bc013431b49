#pragma once
// Capture over Qt Multimedia: a QAudioSource in float samples on a thread of its own; each
// block it reads is split into one buffer per channel and delivered on that thread.
#include <QByteArray>
#include <QThread>
#include <memory>

#include "audio/AudioInput.h"

class QAudioSource;
class QIODevice;

class QtAudioInput : public AudioInputBackend {
public:
    QtAudioInput();
    ~QtAudioInput() override;
    bool start(const AudioDevice& device, AudioStreamFormat* format, Delivery delivery, QString* error) override;
    void stop() override;

private:
    void readAvailable();
    QThread m_thread;
    QObject* m_worker = nullptr; // lives on m_thread
    QAudioSource* m_source = nullptr;
    QIODevice* m_io = nullptr;
    Delivery m_delivery;
    uint32_t m_channels = 1;
    std::vector<std::vector<float>> m_split;
};
