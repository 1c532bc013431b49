#pragma once
// What follows one open log besides its trackers: its six check sheets and its event
// recording. Made when the log becomes the program's current log; the log feeds it through
// its window hooks (TrackingWindowHooks).
#include <functional>
#include <memory>
#include <QObject>
#include <QPointer>

#include "log/CheckSheet.h"
#include "log/LogTrackers.h"

class AudioRecordingController;
class QDateTime;
class Log;
class ContestRulesBase;

class LogTracking : public QObject {
    Q_OBJECT
public:
    // Finds the log's one recorder (made by its window once the microphone may be used).
    using RecorderLookup = std::function<AudioRecordingController*(const Log* log)>;
    // Without a lookup the log has no recorder here.
    explicit LogTracking(Log* log, RecorderLookup findRecorder = {}, QObject* parent = nullptr);
    ~LogTracking() override;

    // The tracking of the program's current log (none without one).
    static LogTracking* current();
    static void setCurrent(LogTracking* tracking);
    // The tracking of a log, when it has one.
    static LogTracking* forLog(const Log* log);

    Log* log() const { return m_log; }
    LogChecksheets& checksheets() { return *m_sheets; }
    AudioRecordingController* audioRecordingController() const
    {
        return m_findRecorder && m_log ? m_findRecorder(m_log) : nullptr;
    }
    std::shared_ptr<const ChecksheetRules> rules() const { return m_rules; }

    // Takes the log's rules again and rebuilds the sheets from its QSOs.
    void rebuild();
    // The log's side of the sheets.
    void resetChecksheets();
    void updateChecksheets(const TransientQso& q, bool rebuild);
    void refreshChecksheets();
    // Closes the sheet windows and stops the log's time tracker (the log closes).
    void prepareToClose();

signals:
    void rulesChanged();

private:
    QPointer<Log> m_log;
    std::shared_ptr<const ChecksheetRules> m_rules;
    const ContestRulesBase* m_rulesSource = nullptr; // the log's rules object the sheets' rules wrap
    LogChecksheets* m_sheets;
    RecorderLookup m_findRecorder;
};

// The log's hooks for the sheets, the pass information and the score panel; the log window's
// own hooks derive from these.
class TrackingWindowHooks : public LogWindowHooks {
public:
    void updatePassInformation(const TransientQso& q) override;
    void updateChecksheets(const TransientQso& q, bool rebuild) override;
    void resetChecksheets() override;
    void resetSectionHighlighting() override;
    void refreshChecksheets() override;
    void scorePanelUpdate() override;

    // Where pass-information updates go (the panel of the program), and the score panel's refresh.
    static void setPassInformationSink(std::function<void(const TransientQso*, Log*)> sink);
    static void setScorePanelSink(std::function<void()> sink);
};
