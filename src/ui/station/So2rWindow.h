#pragma once
#include <QList>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class SerialPortRegistry;

// The widgets of the SO2R window ("YCCCSO2RDevices"): the SO2R Mini's port, enable box and
// identification; whether the Mini is used instead of the USB box and whether the switch box's
// keyer keys CW; the box's firmware and the audio output of each radio; the blend; and what to
// hear while not transmitting and while each radio transmits. Its controller fills and follows
// them; each radio-button group's ids are the choice numbers.
class So2rWindow : public QWidget {
    Q_OBJECT
public:
    So2rWindow();

    QComboBox* miniPort() const { return m_miniPort; }
    QCheckBox* miniEnable() const { return m_miniEnable; }
    QLabel* miniIdentification() const { return m_miniIdentification; }
    QCheckBox* useMini() const { return m_useMini; }
    QCheckBox* useKeyer() const { return m_useKeyer; }
    QLabel* boxFirmware() const { return m_boxFirmware; }
    QCheckBox* blend() const { return m_blend; }
    QDoubleSpinBox* blendPercent() const { return m_blendPercent; }
    // Radio 1 or 2's audio output (ids 0 to 3).
    QButtonGroup* map(int radio) const { return radio == 2 ? m_map2 : m_map1; }
    // While not transmitting (ids 0 to 2), radio 1 transmitting, radio 2 transmitting (0 to 3).
    QButtonGroup* notTransmitting() const { return m_notTransmitting; }
    QButtonGroup* transmitting(int radio) const { return radio == 2 ? m_radio2Transmitting : m_radio1Transmitting; }

    void fillPorts(const SerialPortRegistry& registry, const QString& storedName);
    void showChecked(QCheckBox* box, bool on);
    void showChoice(QButtonGroup* group, int id);

private:
    QButtonGroup* p_group(QWidget* owner, const QString& title, const QStringList& labels, const QString& name);

    QComboBox* m_miniPort = nullptr;
    QCheckBox* m_miniEnable = nullptr;
    QLabel* m_miniIdentification = nullptr;
    QCheckBox* m_useMini = nullptr;
    QCheckBox* m_useKeyer = nullptr;
    QLabel* m_boxFirmware = nullptr;
    QCheckBox* m_blend = nullptr;
    QDoubleSpinBox* m_blendPercent = nullptr;
    QButtonGroup* m_map1 = nullptr;
    QButtonGroup* m_map2 = nullptr;
    QButtonGroup* m_notTransmitting = nullptr;
    QButtonGroup* m_radio1Transmitting = nullptr;
    QButtonGroup* m_radio2Transmitting = nullptr;
};
