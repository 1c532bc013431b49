#pragma once
// The audio devices and capture over Qt Multimedia: installs QMediaDevices as the device
// list's back-end (each device an output entry and an input entry, output first) and marks
// the list changed when Qt reports a change, and installs QtAudioInput as the recorder's
// system back-end.
#include <QObject>

class QMediaDevices;

class QtAudioDevices : public QObject {
    Q_OBJECT
public:
    explicit QtAudioDevices(QObject* parent = nullptr);
    ~QtAudioDevices() override;
    // The program's one instance, made on first use as a child of the application object.
    static void install();

private:
    QMediaDevices* m_devices;
};
