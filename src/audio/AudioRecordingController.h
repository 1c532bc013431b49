#pragma once
// The log's audio recorder. Recording is not built yet: this stand-in keeps the calls the
// log makes, so the recording indicator and the log's life cycle work around it.
#include <QObject>

class AudioRecordingController : public QObject {
    Q_OBJECT
public:
    explicit AudioRecordingController(QObject* parent = nullptr) : QObject(parent) {}

    // Resumes recording for a log that has just opened (nothing is recorded yet).
    void reopen() { ++m_reopenCount; }
    int reopenCount() const { return m_reopenCount; }
    bool isRecording() const { return false; }

private:
    int m_reopenCount = 0;
};
