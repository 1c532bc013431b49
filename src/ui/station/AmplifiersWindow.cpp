/*
 * Lays out two amplifier panes and offers setters that put given values into them. Each pane
 * starts with the rows DevicePane::build makes and then gains buttons with lights, a power meter,
 * drive power controls and a block of network fields. The window stores no settings and connects
 * no signals itself: its controller reaches the widgets through pane() to connect them, and calls
 * the show and fill methods when values change. An index other than 1 lands on the first pane.
 */
#include "ui/station/AmplifiersWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Object names count from 1 while indexes count from 0: index 0 with "TuneButton" gives
// "Amplifier1TuneButton".
QString named(int index, const char* what)
{
    return QStringLiteral("Amplifier%1").arg(index + 1) + QLatin1String(what);
}
} // namespace

AmplifiersWindow::AmplifiersWindow(const QStringList& typeNames)
{
    setWindowTitle(tr("Amplifiers"));
    setObjectName(QStringLiteral("AmplifierDevices"));
    auto* column = new QVBoxLayout(this);
    for (int i = 0; i < 2; ++i) {
        Pane& p = m_panes[i];
        // The empty suffix makes the bare prefix "Amplifier1" or "Amplifier2", to which build()
        // adds its own endings such as "Port". build() also creates p.box, the parent of the
        // widgets below, so it has to come first.
        auto* form = p.build(this, tr("Amplifier %1").arg(i + 1), named(i, ""), typeNames);

        auto* buttons = new QHBoxLayout;
        p.power = new QPushButton(tr("Power"), p.box);
        p.power->setObjectName(named(i, "PowerButton"));
        p.powerLight = new QLabel(p.box);
        p.powerLight->setObjectName(named(i, "PowerLight"));
        p.operate = new QPushButton(tr("Operate"), p.box);
        p.operate->setObjectName(named(i, "OperateButton"));
        p.operateLight = new QLabel(p.box);
        p.operateLight->setObjectName(named(i, "OperateLight"));
        p.tune = new QPushButton(tr("Tune"), p.box);
        p.tune->setObjectName(named(i, "TuneButton"));
        buttons->addWidget(p.power);
        buttons->addWidget(p.powerLight);
        buttons->addWidget(p.operate);
        buttons->addWidget(p.operateLight);
        buttons->addWidget(p.tune);
        form->addRow(buttons);

        p.forwardPower = new QProgressBar(p.box);
        p.forwardPower->setRange(0, 2000);
        p.forwardPower->setTextVisible(false);
        p.forwardPower->setObjectName(named(i, "ForwardPowerIndicator"));
        p.forwardPowerText = new QLabel(p.box);
        p.forwardPowerText->setObjectName(named(i, "ForwardPowerText"));
        auto* power = new QHBoxLayout;
        power->addWidget(p.forwardPower);
        power->addWidget(p.forwardPowerText);
        form->addRow(tr("Forward power"), power);

        p.automaticDrivePower = new QCheckBox(tr("Set drive power automatically"), p.box);
        p.automaticDrivePower->setObjectName(named(i, "AutomaticDrivePower"));
        p.saveDrivePower = new QPushButton(tr("Save Drive Power"), p.box);
        p.saveDrivePower->setObjectName(named(i, "SaveDrivePower"));
        form->addRow(p.automaticDrivePower, p.saveDrivePower);

        // The network fields share one parent widget, so showDriver can show or hide the whole
        // block with a single call.
        p.network = new QWidget(p.box);
        auto* net = new QFormLayout(p.network);
        net->setContentsMargins(0, 0, 0, 0);
        p.address = new QLineEdit(p.network);
        p.address->setObjectName(named(i, "TCPIP"));
        p.tcpPort = new QLineEdit(p.network);
        p.tcpPort->setObjectName(named(i, "TCPPort"));
        p.mac = new QLineEdit(p.network);
        p.mac->setObjectName(named(i, "MAC"));
        p.applyNetwork = new QPushButton(tr("Apply"), p.network);
        p.applyNetwork->setObjectName(named(i, "ApplyTCP"));
        p.networkMessage = new QLabel(p.network);
        p.networkMessage->setObjectName(named(i, "TCPMessage"));
        net->addRow(tr("Address"), p.address);
        net->addRow(tr("Port"), p.tcpPort);
        net->addRow(tr("MAC address"), p.mac);
        net->addRow(p.networkMessage, p.applyNetwork);
        form->addRow(p.network);

        // build() puts neither of these two into a layout. The button stays outside the box so
        // that it can still be clicked while the box is hidden.
        column->addWidget(p.disclose);
        column->addWidget(p.box);
        // Starts closed, in step with the unchecked button and right arrow from build();
        // showDisclosed opens it later.
        p.box->setVisible(false);
    }
    column->addStretch(1);
}

void AmplifiersWindow::fillPorts(int index, const SerialPortRegistry& registry, const QString& storedName)
{
    pane(index).fillPorts(registry, storedName);
}

void AmplifiersWindow::showType(int index, const QString& typeName)
{
    pane(index).showType(typeName);
}

void AmplifiersWindow::showEnabled(int index, bool on)
{
    pane(index).showEnabled(on);
}

// The lights are plain labels: they show the two states as words, and the buttons beside them keep
// their captions.
void AmplifiersWindow::showStates(int index, bool powerOn, bool operate)
{
    pane(index).powerLight->setText(powerOn ? tr("On") : tr("Off"));
    pane(index).operateLight->setText(operate ? tr("Operate") : tr("Standby"));
}

// Hides the bar and its text when the amplifier reports no power; both are still updated, so they
// are current when shown again.
void AmplifiersWindow::showForwardPower(int index, double watts, bool reported)
{
    Pane& p = pane(index);
    p.forwardPower->setVisible(reported);
    p.forwardPowerText->setVisible(reported);
    // The bar is held to its range of 0 to 2000 while the text keeps the given figure: 2300 fills
    // the bar and reads "2300 W".
    p.forwardPower->setValue(int(qBound(0.0, watts, 2000.0)));
    p.forwardPowerText->setText(tr("%1 W").arg(watts, 0, 'f', 0));
}

// Serial port and network fields exclude each other: with isNetwork true the port pop-up is
// disabled and the address block shown, otherwise the reverse.
void AmplifiersWindow::showDriver(int index, const QString& connection, bool canTune, bool isNetwork)
{
    Pane& p = pane(index);
    p.connection->setText(connection);
    p.tune->setEnabled(canTune);
    p.port->setEnabled(!isNetwork);
    p.network->setVisible(isNetwork);
}

// No signal blocking is needed here, because setText() does not emit returnPressed, the signal of
// these fields that the controller uses.
void AmplifiersWindow::showNetworkSettings(int index, const QString& address, qint64 port, const QString& mac)
{
    Pane& p = pane(index);
    p.address->setText(address);
    p.tcpPort->setText(QString::number(port));
    p.mac->setText(mac);
}

void AmplifiersWindow::showDisclosed(int index, bool open)
{
    pane(index).showDisclosed(open);
}
