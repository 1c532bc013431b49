#pragma once
// The run and pounce lines of a log, one above the other, for the log window; under each line
// the pane of its partial or fuzzy call matches. The checks of this log's lines filter the
// log window's QSO table.
#include <QPointer>
#include <QWidget>

#include "entry/OperatingPosition.h"
class PartialCheckController;
class PartialMatchesPane;
#include "entry/QsoEntryController.h"
class QsoEntryLineView;

class EntryLinesPane : public QWidget {
    Q_OBJECT
public:
    // The matches come from the program's partial-call check when there is one.
    explicit EntryLinesPane(OperatingPosition* position, QWidget* parent = nullptr);
    EntryLinesPane(OperatingPosition* position, PartialCheckController* check, QWidget* parent = nullptr);

    QsoEntryLineView* runLine() const { return m_run; }
    QsoEntryLineView* pounceLine() const { return m_pounce; }
    PartialMatchesPane* runMatches() const { return m_runMatches; }
    PartialMatchesPane* pounceMatches() const { return m_pounceMatches; }

    // Whether the pounce line and its matches take room: always with two radios; with one radio
    // ("RadioConfiguration" 1) only while the operator uses that line (it has the keyboard
    // focus or holds a call), so the log table keeps the room otherwise.
    bool pounceLineShown() const;

private:
    void p_updatePounceLine();
    void p_applyFilter(QsoEntryController* line, const QString& filter);

    QPointer<OperatingPosition> m_position;
    QsoEntryLineView* m_run;
    QsoEntryLineView* m_pounce;
    PartialMatchesPane* m_runMatches;
    PartialMatchesPane* m_pounceMatches;
};
