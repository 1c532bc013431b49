#pragma once
#include <QPointer>
#include <QWidget>

#include "ui/AuxiliaryWindowController.h"

class DecodedTextPanel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

// The receive pane: a read-only text view whose double click hands the word under the
// pointer to the panel's call-field copy.
class TextDecodeReceiveView;

// The decoded-text window ("TextDecodeWindow"): the received and sent text, the send line and
// the grab button, over a DecodedTextPanel.
class TextDecodeWindow : public QWidget {
    Q_OBJECT
public:
    explicit TextDecodeWindow(DecodedTextPanel* panel, QWidget* parent = nullptr);

    QTextEdit* receiveView() const;
    QLineEdit* sendField() const { return m_send; }
    QPushButton* grabButton() const { return m_grab; }
    QPushButton* clearButton() const { return m_clear; }
    void focusSendField();

private:
    void p_redraw(qsizetype removedFromStart);

    DecodedTextPanel* m_panel;
    TextDecodeReceiveView* m_receive;
    QLineEdit* m_send;
    QPushButton* m_grab;
    QPushButton* m_clear;
};

// The tool window's controller: remembers its visibility like every tool window.
class TextDecodePanelController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit TextDecodePanelController(DecodedTextPanel* panel, QObject* parent = nullptr);
    DecodedTextPanel* panel() const { return m_panel; }
    // Shows the window with the send line taking the keys.
    void showWithSendFocus();

protected:
    QWidget* makeWindow() override;

private:
    DecodedTextPanel* m_panel;
};
