#include "ui/station/RotatorsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/radio/SerialPortMenuView.h"

namespace {
QString named(int index, const char* what)
{
    return QStringLiteral("Rotator%1").arg(index + 1) + QLatin1String(what);
}
} // namespace

RotatorsWindow::RotatorsWindow(const QStringList& typeNames)
{
    setWindowTitle(tr("Rotators"));
    setObjectName(QStringLiteral("RotatorDevices"));
    auto* column = new QVBoxLayout(this);
    for (int i = 0; i < kPanes; ++i) {
        Pane& p = m_panes[i];
        p.disclose = new QToolButton(this);
        p.disclose->setCheckable(true);
        p.disclose->setArrowType(Qt::RightArrow);
        p.disclose->setText(tr("Rotator %1").arg(i + 1));
        p.disclose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        p.disclose->setObjectName(named(i, "Disclose"));
        p.box = new QGroupBox(this);
        p.box->setObjectName(named(i, "Pane"));
        auto* form = new QFormLayout(p.box);
        p.type = new QComboBox(p.box);
        p.type->addItems(typeNames);
        p.type->setObjectName(named(i, "Type"));
        p.port = new QComboBox(p.box);
        p.port->setObjectName(named(i, "Port"));
        p.enable = new QCheckBox(tr("Enable"), p.box);
        p.enable->setObjectName(named(i, "Enable"));
        p.connection = new QLabel(p.box);
        p.connection->setObjectName(named(i, "Connection"));
        p.bearing = new QLabel(p.box);
        p.bearing->setObjectName(named(i, "Bearing"));
        form->addRow(tr("Type"), p.type);
        form->addRow(tr("Port"), p.port);
        form->addRow(p.connection, p.enable);
        form->addRow(tr("Bearing"), p.bearing);
        auto* buttons = new QHBoxLayout;
        p.pointAtQso = new QPushButton(tr("Point at QSO"), p.box);
        p.pointAtQso->setObjectName(named(i, "PointAtQso"));
        p.pointAtQsoLongPath = new QPushButton(tr("Long Path"), p.box);
        p.pointAtQsoLongPath->setObjectName(named(i, "PointAtQsoLongPath"));
        p.stop = new QPushButton(tr("Stop"), p.box);
        p.stop->setObjectName(named(i, "Stop"));
        buttons->addWidget(p.pointAtQso);
        buttons->addWidget(p.pointAtQsoLongPath);
        buttons->addWidget(p.stop);
        form->addRow(buttons);
        column->addWidget(p.disclose);
        column->addWidget(p.box);
        p.box->setVisible(false);
        connect(p.disclose, &QToolButton::toggled, this, [this, i](bool open) { showDisclosed(i, open); });
    }
    m_stopAll = new QPushButton(tr("Stop All"), this);
    m_stopAll->setObjectName(QStringLiteral("RotatorsStopAll"));
    column->addWidget(m_stopAll);
    column->addStretch(1);
}

void RotatorsWindow::fillPorts(int index, const SerialPortRegistry& registry, const QString& storedName)
{
    const QSignalBlocker block(pane(index).port);
    SerialPortMenuView::fill(pane(index).port, registry, storedName);
}

void RotatorsWindow::showType(int index, const QString& typeName)
{
    const QSignalBlocker block(pane(index).type);
    pane(index).type->setCurrentIndex(pane(index).type->findText(typeName));
}

void RotatorsWindow::showEnabled(int index, bool on)
{
    const QSignalBlocker block(pane(index).enable);
    pane(index).enable->setChecked(on);
}

void RotatorsWindow::showConnection(int index, const QString& text)
{
    pane(index).connection->setText(text);
}

void RotatorsWindow::showBearing(int index, double degrees)
{
    pane(index).bearing->setText(QString::asprintf("%03.0f°", degrees));
}

void RotatorsWindow::showDisclosed(int index, bool open)
{
    Pane& p = pane(index);
    {
        const QSignalBlocker block(p.disclose);
        p.disclose->setChecked(open);
    }
    p.disclose->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    p.box->setVisible(open);
    adjustSize();
}
