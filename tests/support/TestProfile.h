#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

class FakeClock;
class AlertRecorder;

// An isolated profile for one test: a temporary settings file, application folder and XDG
// homes, a fake clock and an alert recorder installed as the shared ones. Everything is put
// back when the profile goes away.
class TestProfile {
public:
    explicit TestProfile(bool keepRegisteredDefaults = false);
    ~TestProfile();

    QString root() const { return m_dir.path(); }
    QString supportFolder() const;   // the application folder
    QString resourceFolder() const;  // stands in for the shipped data folder (empty at start)
    QString settingsPath() const;
    FakeClock& clock() { return *m_clock; }
    AlertRecorder& alerts() { return *m_alerts; }

    // Copies a file from ../shared/data into a folder of the profile; false when absent.
    static QString sharedDataPath(const QString& name);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<AlertRecorder> m_alerts;
};
