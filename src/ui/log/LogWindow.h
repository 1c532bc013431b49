#pragma once
// The window of a log: the contest name, the UTC clock, the sent-exchange prompt, the search
// field over the QSO table (newest first) and the run and pounce entry lines.
//
// The window owns exactly one UTC clock timer (1 s) and one rate refresh timer (5 s), made by
// the shared clock; configuring the panels again restarts them, and prepareToClose stops both.
#include <functional>
#include <memory>
#include <QMainWindow>
#include <QPointer>

#include "audio/AudioRecordingController.h"
#include "ui/log/RecordingIndicatorView.h"
#include "log/Log.h"
#include "ui/log/LogTableColumns.h"
#include "log/LogTrackers.h"
#include "log/LogTracking.h"

class EntryLinesPane;
class Log;
#include "entry/OperatingPosition.h"
class LogTableModel;
class LogTableProxy;
class MenuRouter;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class Timer;

class LogWindow : public QMainWindow {
    Q_OBJECT
public:
    // The window shows the program's menus from the router it is given.
    LogWindow(OperatingPosition* position, MenuRouter& menus, QWidget* parent = nullptr);
    ~LogWindow() override;

    // The hooks through which a log tells the current log window what it did.
    static std::shared_ptr<LogWindowHooks> makeWindowHooks();
    // The program's current log window (none without a log).
    static LogWindow* current();

    Log* log() const { return m_log; }
    OperatingPosition* position() const { return m_position; }
    QTableView* qsoTableView() const { return m_table; }
    LogTableModel* tableModel() const { return m_model; }
    LogTableProxy* tableProxy() const { return m_proxy; }
    QLineEdit* searchField() const { return m_search; }
    QLabel* contestNameTextField() const { return m_contestName; }
    QLabel* utcClockField() const { return m_clock; }
    QLabel* sentExchangePromptField() const { return m_prompt; }
    // The score line while operating (the score's information text).
    QLabel* scoreDisplay() const { return m_score; }
    EntryLinesPane* entryLines() const { return m_entry; }
    QMenu* columnVisibilityMenu() const { return m_columnMenu; }

    // Table.
    void p_configureLogTable();
    static LogTableRules tableRulesForLog(const Log* log);
    bool isColumnVisible(const QString& identifier) const;
    void changeColumnVisibility(int tag, bool on);
    void toggleColumnVisibility(int tag);
    void scrollToEndOfLog();
    void setQsosFilter(std::function<bool(const struct PersistentQso&)> filter);
    void wipeAndUnfilterLog();
    void focusLogTable();
    // Deletes the QSOs selected in the table (Delete in the table, Edit ▸ Delete Selected QSOs).
    // The log refuses to delete every QSO this way. False when nothing was deleted.
    bool deleteSelectedQsos();
    void focusLogSearchField();
    void makeLogWindowKey();
    void p_select();
    // Appends to the newest QSO's notes: the notes cell of its row is edited with the cursor at
    // the end; when the edit ends, the previous focus comes back and a held save runs.
    void appendToLastQsoNotes();
    bool isAppendingToNotes() const { return m_appendPrevFocus != nullptr || m_appending; }

    // Prompt.
    void setSentExchangePromptString(const QString& text);

    // Panels and timers.
    void p_configurePanels();
    void prepareToClose();
    bool utcClockIsRunning() const;
    bool rateTimerIsRunning() const;
    int clockTickCount() const { return m_clockTicks; }
    int rateRefreshCount() const { return m_rateRefreshes; }
    // Whether someone can see the rates (the rate panel's window, or peers); defaults to none.
    void setRatesAreWatched(std::function<bool()> watched) { m_ratesWatched = std::move(watched); }

    // Microphone and recording (LogWindowRecording.cpp). True only when access is granted;
    // denied switches "EnableAudioRecording" off with an alert; undecided asks and answers no.
    bool checkAudioAuthorizationStatus();
    void p_configureRecordingIndicator();
    AudioRecordingController* audioRecordingController() const { return m_recorder; }
    RecordingIndicatorView* recordingIndicator() const { return m_recordingIndicator; }
    // Opens the clip of each QSO selected in the table (Window ▸ Open Audio File for Selected QSO).
    void openAudioFileForSelectedQso();

    // The application's column menu, kept in line with the table.
    static void setApplicationColumnsMenu(QMenu* menu);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void p_buildColumnMenu();
    // The time column wide enough for the whole UTC date and time of day.
    void p_sizeTimeColumn();
    void p_configureVisibilityMenu(QMenu* menu);
    void p_tickClock();
    void p_refreshRates();
    void p_finishNotesAppend();
    void p_connectPrompt();
    void p_showScore();

    QPointer<OperatingPosition> m_position;
    QPointer<Log> m_log;
    LogTableModel* m_model;
    LogTableProxy* m_proxy;
    QTableView* m_table;
    QLineEdit* m_search;
    QLabel* m_contestName;
    QLabel* m_clock;
    QLabel* m_prompt;
    QLabel* m_score;
    EntryLinesPane* m_entry = nullptr;
    QMenu* m_columnMenu;
    std::unique_ptr<Timer> m_utcTimer;
    std::unique_ptr<Timer> m_rateTimer;
    int m_clockTicks = 0;
    int m_rateRefreshes = 0;
    bool m_closed = false;
    bool m_appending = false;
    QPointer<QWidget> m_appendPrevFocus;
    std::function<bool()> m_ratesWatched;
    void p_setUpRecording();
    void p_makeRecorder();
    QPointer<AudioRecordingController> m_recorder;
    RecordingIndicatorView* m_recordingIndicator = nullptr;
};

// The log's window hooks, answered by the current log window.
class LogWindowLink : public TrackingWindowHooks {
public:
    void select() override;
    void makeLogWindowKey() override;
    void resetTableFilterAndSortNewestFirst() override;
};
