#pragma once
#include <QWidget>

#include "ui/AuxiliaryWindowController.h"

class QLabel;
class QTableWidget;

// The serial ports with the names the operator gave them; the name column is editable.
class PortDeviceNameWindow : public QWidget {
    Q_OBJECT
public:
    explicit PortDeviceNameWindow(QWidget* parent = nullptr);
    QTableWidget* table() const { return m_table; }
    QLabel* messageLabel() const { return m_message; }
    void reload();

private:
    QTableWidget* m_table;
    QLabel* m_message;
    bool m_loading = false;
};

class PortDeviceNameEditor : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit PortDeviceNameEditor(QObject* parent = nullptr);

protected:
    QWidget* makeWindow() override;
};
