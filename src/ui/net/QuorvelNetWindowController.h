#pragma once
#include <QPointer>

#include "ui/AuxiliaryWindowController.h"

class QuorvelNetController;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTextEdit;

// The QuorvelNet window (titled with the station's name): the peer table, the chat text with
// the line the operator types below it, the Join/Leave button, Merge Logs and the merge
// indicator. Everything it shows comes from the controller; chat lines are plain text.
class QuorvelNetWindowController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit QuorvelNetWindowController(QuorvelNetController* controller, QObject* parent = nullptr);

    QTableView* peerTableView() const { return m_table; }
    QTextEdit* messagesView() const { return m_messages; }
    QLineEdit* messageEntryField() const { return m_entry; }
    QPushButton* activeToggleButton() const { return m_toggle; }
    QPushButton* mergeButton() const { return m_merge; }
    QProgressBar* progressIndicator() const { return m_progress; }

protected:
    QWidget* makeWindow() override;

private:
    void p_showMessages();

    QPointer<QuorvelNetController> m_controller;
    QTableView* m_table = nullptr;
    QTextEdit* m_messages = nullptr;
    QLineEdit* m_entry = nullptr;
    QPushButton* m_toggle = nullptr;
    QPushButton* m_merge = nullptr;
    QProgressBar* m_progress = nullptr;
};
