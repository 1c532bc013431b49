/*
 * Builds a window with two tabs, one view each for radio index 0 and 1, and finds a view or brings
 * its tab forward.
 */
#include "ui/radio/RadiosWindow.h"

#include "radio/RadioController.h"
#include "ui/radio/RadioTabView.h"

#include <QTabWidget>
#include <QVBoxLayout>

RadiosWindow::RadiosWindow(RadioController* hub, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("RadioDevices"));
    setWindowTitle(QStringLiteral("Radios"));
    m_tabs = new QTabWidget(this);
    for (int n = 0; n < 2; ++n) {
        m_views[n] = new RadioTabView(hub, n, m_tabs);
        m_tabs->addTab(m_views[n], QStringLiteral("Radio %1").arg(n + 1));
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
}

RadioTabView* RadiosWindow::tab(int which) const
{
    // Values other than 1 fall back to the first view, unlike showRadioWindowTabForRadio: 2 gives
    // view 0 here but selects view 1 there.
    return m_views[which == 1 ? 1 : 0];
}

void RadiosWindow::showRadioWindowTabForRadio(int tag)
{
    m_tabs->setCurrentWidget(m_views[tag == 0 ? 0 : 1]);
}
