/*
 * Declares five Qt widgets built on one pattern: the constructor takes the controller, reload() is
 * public so a refresh can be asked for from outside, and the accessors hand out child widgets as
 * plain pointers. Four of the windows keep their controller as a plain pointer, so it must stay
 * alive for as long as the window uses it. The check sheet window keeps a QPointer instead, which
 * reads null once its controller is destroyed.
 */
#pragma once
// The windows of the score, pass information, time and rate panels and of the check sheets.
// Each shows its controller's state and sends the operator's choices back to it.
#include <QPointer>
#include <QWidget>

class ChecksheetController;
class PassInformationPanelController;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class RateTrackerPanelController;
class ScorePanelController;
class TimeTrackerPanelController;

class ScorePanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScorePanelWindow(ScorePanelController* controller);
    QTableWidget* table() const { return m_table; }
    void reload();

private:
    void p_configure();
    ScorePanelController* m_controller;
    QTableWidget* m_table;
};

class PassInformationWindow : public QWidget {
    Q_OBJECT
public:
    explicit PassInformationWindow(PassInformationPanelController* controller);
    QTableWidget* table() const { return m_table; }
    QLabel* callField() const { return m_call; }
    void reload();

private:
    PassInformationPanelController* m_controller;
    QLabel* m_call;
    QTableWidget* m_table;
};

class RateTrackerWindow : public QWidget {
    Q_OBJECT
public:
    explicit RateTrackerWindow(RateTrackerPanelController* controller);
    void reload();
    QWidget* cumulativeRatesBox() const { return m_box; }
    // QList::value() gives null for an index outside the list: with three bars stored,
    // indicator(3) returns null instead of asserting, so callers must test the result.
    QProgressBar* indicator(int index) const { return m_indicators.value(index); }

private:
    void p_layout();
    RateTrackerPanelController* m_controller;
    QList<QProgressBar*> m_indicators;
    QList<QLabel*> m_values;
    QWidget* m_box;
    QPushButton* m_disclose;
    // Keyed by number, not by position, so the keys may have gaps, and QHash promises no order
    // when iterated.
    QHash<uint, QLabel*> m_bandLabels;
    QHash<uint, QProgressBar*> m_bandLevels;
    QHash<uint, QLabel*> m_bandValues;
};

class TimeTrackerWindow : public QWidget {
    Q_OBJECT
public:
    explicit TimeTrackerWindow(TimeTrackerPanelController* controller);
    void reload();
    QTableWidget* offPeriodTable() const { return m_table; }
    QComboBox* futureEventsButton() const { return m_events; }
    QLabel* logDueDateField() const { return m_due; }

private:
    TimeTrackerPanelController* m_controller;
    QLabel* m_values;
    QLabel* m_due;
    QComboBox* m_events;
    QPushButton* m_disclose;
    QTableWidget* m_table;
};

class ChecksheetWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChecksheetWindow(ChecksheetController* sheet);
    QTableWidget* table() const { return m_table; }
    QComboBox* modeButton() const { return m_mode; }
    QComboBox* statusButton() const { return m_status; }
    void reload();

private:
    // Test for null before each use, since the controller can be destroyed while the window is
    // still open.
    QPointer<ChecksheetController> m_sheet;
    QComboBox* m_mode;
    QComboBox* m_status;
    // Null until set, unlike the other widget pointers here, which have no defined value before
    // the constructor assigns them.
    QComboBox* m_area = nullptr;
    QTableWidget* m_table;
};
