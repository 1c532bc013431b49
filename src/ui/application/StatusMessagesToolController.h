#pragma once
#include "ui/AuxiliaryWindowController.h"

class StatusMessagesWindow;

// The status-message window ("StatusMessagesTool"): shows the status-message log and follows
// it line by line; comes forward when a message asks to be shown.
class StatusMessagesToolController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit StatusMessagesToolController(QObject* parent = nullptr);

    // The text the window shows (empty while the window was never loaded).
    QString shownText() const;
    int shownLineCount() const;

protected:
    QWidget* makeWindow() override;

private:
    StatusMessagesWindow* statusWindow() const;
};
