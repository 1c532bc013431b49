#pragma once
// The log settings sheet: a window-modal sheet on the log window editing the log's category
// (mode and band offered only as the contest allows, operator, power, assisted, station,
// transmitter, time, overlay), its contest period and its operator list.
#include <QDialog>

class LogSettingsController;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

class LogSettingsSheetDialog : public QDialog {
    Q_OBJECT
public:
    LogSettingsSheetDialog(LogSettingsController* controller, QWidget* logWindow);

    // Prepares the choices from the log and shows the sheet on the log window.
    static LogSettingsSheetDialog* showDocumentSettingsSheet(LogSettingsController* controller,
                                                             QWidget* logWindow);

    // The choice texts shown.
    QStringList visibleModeChoices() const;
    QStringList visibleBandChoices() const;

    QComboBox* modeChoice() const { return m_mode; }
    QComboBox* bandChoice() const { return m_band; }
    QTableWidget* operatorTable() const { return m_operators; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QLineEdit* categoryField(const QString& name) const;

    // Writes the edits to the log, closes the sheet and lets the log re-derive its state.
    void endSheet();

private:
    void p_load();
    void p_reloadOperators();
    void p_commitFields();

    LogSettingsController* m_controller;
    QComboBox* m_mode;
    QComboBox* m_band;
    QList<QPair<QString, QLineEdit*>> m_fields;
    QDateTimeEdit* m_start;
    QDoubleSpinBox* m_hours;
    QTableWidget* m_operators;
    QPushButton* m_add;
    QPushButton* m_remove;
    bool m_loading = false;
};
