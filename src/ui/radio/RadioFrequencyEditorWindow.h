#pragma once
#include <QWidget>

#include "ui/AuxiliaryWindowController.h"

class QLineEdit;
class QPushButton;
class RadioController;

// Receive and transmit frequencies typed in kHz for either radio; each Set button carries its
// radio's tag (0 radio 1, else radio 2) to the hub.
class RadioFrequencyEditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit RadioFrequencyEditorWindow(RadioController* hub, QWidget* parent = nullptr);
    QLineEdit* receiveField(int n) const { return m_rx[n]; }
    QLineEdit* transmitField(int n) const { return m_tx[n]; }
    QPushButton* setButton(int n) const { return m_set[n]; }
    // The action of the Set buttons and of Return in a field.
    bool changeRadioFrequencies(int tag);

private:
    RadioController* m_hub;
    QLineEdit* m_rx[2];
    QLineEdit* m_tx[2];
    QPushButton* m_set[2];
};

class RadioFrequencyEditorController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit RadioFrequencyEditorController(RadioController* hub, QObject* parent = nullptr);

protected:
    QWidget* makeWindow() override;

private:
    RadioController* m_hub;
};
