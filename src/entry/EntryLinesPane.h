#pragma once
// The run and pounce lines of a log, one above the other, for the log window.
#include <QWidget>

class Log;
class QsoEntryLineView;

class EntryLinesPane : public QWidget {
    Q_OBJECT
public:
    explicit EntryLinesPane(Log* log, QWidget* parent = nullptr);

    QsoEntryLineView* runLine() const { return m_run; }
    QsoEntryLineView* pounceLine() const { return m_pounce; }

private:
    QsoEntryLineView* m_run;
    QsoEntryLineView* m_pounce;
};
