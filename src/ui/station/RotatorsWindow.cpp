/*
 * Builds the Rotators window and passes values on to its widgets. The constructor makes one pane
 * per rotator by calling the shared DevicePane::build() and adding the bearing and button rows to
 * the form it returns. The show and fill methods find their pane through pane(), so an index
 * outside 0 to 2 lands on the first pane. Nothing here reads a setting or turns a rotator: the
 * buttons are only created and named, and their owner connects them.
 */
#include "ui/station/RotatorsWindow.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString named(int index, const char* what)
{
    // Object names count from one while indexes count from zero: named(0, "Stop") gives
    // "Rotator1Stop".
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
        auto* form = p.build(this, tr("Rotator %1").arg(i + 1), named(i, ""), typeNames);
        p.bearing = new QLabel(p.box);
        p.bearing->setObjectName(named(i, "Bearing"));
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
        // The window opens and closes the pane by itself when the operator clicks; i is captured
        // by value because the loop variable is gone by then.
        connect(p.disclose, &QToolButton::toggled, this, [this, i](bool open) { showDisclosed(i, open); });
    }
    m_stopAll = new QPushButton(tr("Stop All"), this);
    m_stopAll->setObjectName(QStringLiteral("RotatorsStopAll"));
    column->addWidget(m_stopAll);
    column->addStretch(1);
}

void RotatorsWindow::fillPorts(int index, const SerialPortRegistry& registry, const QString& storedName)
{
    pane(index).fillPorts(registry, storedName);
}

void RotatorsWindow::showType(int index, const QString& typeName)
{
    pane(index).showType(typeName);
}

void RotatorsWindow::showEnabled(int index, bool on)
{
    pane(index).showEnabled(on);
}

void RotatorsWindow::showConnection(int index, const QString& text)
{
    pane(index).connection->setText(text);
}

void RotatorsWindow::showBearing(int index, double degrees)
{
    // Whole degrees padded to three digits, so 7.4 shows as 007° and 182.6 as 183°.
    pane(index).bearing->setText(QString::asprintf("%03.0f°", degrees));
}

void RotatorsWindow::showDisclosed(int index, bool open)
{
    pane(index).showDisclosed(open);
    // Showing or hiding a box changes the height the layout wants, and a top-level window does not
    // shrink to it unless told to.
    adjustSize();
}
