#pragma once
// The audio-device list over QMediaDevices: installs itself as the list's source and posts
// "kAudioDevicesChangedNotification" when Qt reports a change of the outputs or inputs.
#include <QObject>

class QMediaDevices;

class QtAudioDevices : public QObject {
    Q_OBJECT
public:
    explicit QtAudioDevices(QObject* parent = nullptr);
    ~QtAudioDevices() override;

private:
    QMediaDevices* m_devices;
};
