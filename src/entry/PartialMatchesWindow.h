#pragma once
// A small window with the partial-match panes of the run and pounce lines, for log windows
// that do not place the panes under their entry lines themselves.
#include <QWidget>

class PartialCheckController;
class PartialMatchesPane;

class PartialMatchesWindow : public QWidget {
    Q_OBJECT
public:
    explicit PartialMatchesWindow(PartialCheckController* controller, QWidget* parent = nullptr);
    PartialMatchesPane* pane(int radio) const { return m_panes[radio == 1 ? 1 : 0]; }

private:
    PartialMatchesPane* m_panes[2];
};
