#pragma once
#include <QPointer>

#include "ui/AuxiliaryWindowController.h"

class DXClusterController;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The DX Cluster window: what the node sent above, what the operator sends below (Return sends
// the caret's line), the Log In / Log Out button, the spot counter and the switch that shows
// spot lines too. Everything it shows comes from the client; the texts are plain text. The
// window's frame and the division between the texts are kept across launches.
class DXClusterWindowController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit DXClusterWindowController(DXClusterController* client, QObject* parent = nullptr);

    QPlainTextEdit* transcriptView() const { return m_from; }
    QPlainTextEdit* outgoingView() const { return m_to; }
    QPushButton* connectButton() const { return m_button; }
    QLabel* spotCountLabel() const { return m_spots; }
    QCheckBox* showSpotsSwitch() const { return m_showSpots; }

protected:
    QWidget* makeWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void p_updateState();
    void p_updateTranscript();
    void p_updateOutgoing();

    QPointer<DXClusterController> m_client;
    QPointer<QWidget> m_window;
    QPlainTextEdit* m_from = nullptr;
    QPlainTextEdit* m_to = nullptr;
    QPushButton* m_button = nullptr;
    QLabel* m_spots = nullptr;
    QCheckBox* m_showSpots = nullptr;
    bool m_settingOutgoing = false;
    unsigned m_clickModifiers = 0; // ModifierKeys of the button's last mouse release
};
