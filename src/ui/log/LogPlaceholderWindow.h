#pragma once
// A small window for the current log until the full log window exists: the run and
// pounce lines, the QSO count and the score.
#include <QPointer>
#include <QWidget>

class EntryLinesPane;
class Log;
#include "entry/OperatingPosition.h"
class QLabel;
class QLineEdit;

class LogPlaceholderWindow : public QWidget {
    Q_OBJECT
public:
    explicit LogPlaceholderWindow(OperatingPosition* position);

    QLineEdit* callField() const { return m_call; }
    EntryLinesPane* entryLines() const { return m_lines; }

private:
    void p_refresh();

    QPointer<OperatingPosition> m_position;
    QPointer<Log> m_log;
    EntryLinesPane* m_lines;
    QLineEdit* m_call;
    QLabel* m_status;
    QLabel* m_count;
};
