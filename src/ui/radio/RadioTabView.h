#pragma once
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class RadioConnectionSettingsPane;
class RadioController;

// One radio's page of the Radios window: the type menu, the connection text, the enable
// switch, the frequency readout and the frequency entry.
class RadioTabView : public QWidget {
    Q_OBJECT
public:
    RadioTabView(RadioController* hub, int which, QWidget* parent = nullptr);

    // Rebuilds the type menu: an empty first item, then one submenu per maker.
    static void configureRadioTypeMenu(QMenu* menu, RadioController* hub, int which);
    void refresh();

    QToolButton* typeButton() const { return m_type; }
    QLabel* connectionLabel() const { return m_connection; }
    QCheckBox* enableBox() const { return m_enable; }
    QLineEdit* receiveEntry() const { return m_rxEntry; }
    QLineEdit* transmitEntry() const { return m_txEntry; }
    QPushButton* setButton() const { return m_set; }
    QLabel* readout() const { return m_readout; }
    RadioConnectionSettingsPane* connectionPane() const { return m_connectionPane; }

private:
    void applyFrequencies();

    RadioController* m_hub;
    int m_which;
    QToolButton* m_type;
    QLabel* m_connection;
    QCheckBox* m_enable;
    QLabel* m_readout;
    QLineEdit* m_rxEntry;
    QLineEdit* m_txEntry;
    QPushButton* m_set;
    RadioConnectionSettingsPane* m_connectionPane;
};
