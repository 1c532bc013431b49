#pragma once
// The small pane under an entry line that shows the partial or fuzzy matches of its call.
#include <QPointer>
#include <QTextEdit>

class PartialCheckController;
struct PartialPaneContent;

class PartialMatchesPane : public QTextEdit {
    Q_OBJECT
public:
    // radio: 0 the run line's pane, 1 the pounce line's.
    PartialMatchesPane(PartialCheckController* controller, int radio, QWidget* parent = nullptr);

    void showContent(const PartialPaneContent& content);

private:
    QPointer<PartialCheckController> m_controller;
    int m_radio;
};
