#pragma once
// The small pane under an entry line that shows the partial or fuzzy matches of its call.
#include <QPointer>
#include <QTextEdit>

class PartialCheckController;
#include "entry/QsoEntryController.h"
struct PartialPaneContent;

class PartialMatchesPane : public QTextEdit {
    Q_OBJECT
public:
    // The pane of one entry line: it shows what the check delivers for that line only.
    PartialMatchesPane(PartialCheckController* controller, QsoEntryController* line,
                       QWidget* parent = nullptr);
    // radio: 0 the run line's pane, 1 the pounce line's, whichever log the line is in.
    PartialMatchesPane(PartialCheckController* controller, int radio, QWidget* parent = nullptr);

    void showContent(const PartialPaneContent& content);
    QsoEntryController* line() const { return m_line; }

private:
    void p_setUp();

    QPointer<PartialCheckController> m_controller;
    QPointer<QsoEntryController> m_line;
    int m_radio;
};
