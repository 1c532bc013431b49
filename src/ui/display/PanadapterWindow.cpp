/*
 * Puts together a panadapter window: a toolbar above a splitter holding the spectrum and the
 * waterfall. Frames enter through PanadapterDrawnView, which passes them to the panes that are
 * open, and the spectrum's announcements go straight to the waterfall. Toolbar choices are
 * forwarded to the PanadapterController, while the select methods show a state in the toolbar
 * without sending it back. Closing the window releases the radio.
 */
#include "ui/display/PanadapterWindow.h"

#include "ui/display/PanadapterOverlayView.h"
#include "ui/display/PanadapterSpectrumView.h"
#include "ui/display/PanadapterWaterfallView.h"

#include "platform/UserDefaults.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

PanadapterDrawnView::PanadapterDrawnView(PanadapterController* controller, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), m_spectrum(new PanadapterSpectrumView(controller)),
      m_waterfall(new PanadapterWaterfallView(controller)), m_autosaveName(controller->windowNibName())
{
    // The order of adding decides the places: spectrum above, waterfall below. The splitter
    // becomes the parent of both.
    addWidget(m_spectrum);
    addWidget(m_waterfall);
    setHandleWidth(1);
    setChildrenCollapsible(true);
    setSizes({300, 200});
    // The divider stays where the operator last left it in this window.
    const QByteArray stored = UserDefaults::standard().value(dividerSettingKey(m_autosaveName)).toByteArray();
    // restoreState answers false for data it does not recognise; the 300 to 200 split is then set
    // again. With nothing stored, the split from above stays.
    if (!stored.isEmpty() && !restoreState(stored))
        setSizes({300, 200});
    // The position is stored at every move, so closing the window has nothing left to save.
    connect(this, &QSplitter::splitterMoved, this, [this] {
        UserDefaults::standard().setValue(dividerSettingKey(m_autosaveName), saveState());
    });
    connect(m_spectrum, &PanadapterSpectrumView::passbandChanged, m_waterfall,
            &PanadapterWaterfallView::handlePassbandAnnouncement);
    // Both panes show the tracking cursor at the same x.
    PanadapterOverlayView* top = m_spectrum->overlay();
    PanadapterOverlayView* bottom = m_waterfall->overlay();
    connect(top, &PanadapterOverlayView::cursorChanged, bottom, &PanadapterOverlayView::followCursor);
    connect(bottom, &PanadapterOverlayView::cursorChanged, top, &PanadapterOverlayView::followCursor);
    connect(controller, &PanadapterController::availabilityChanged, this, [this](bool enabled, const QString& reason) {
        m_spectrum->updateOverlayText(enabled, reason);
        m_waterfall->updateOverlayText(enabled, reason);
    });
    // The signal reports only later changes, so the present state is applied once by hand.
    m_spectrum->updateOverlayText(controller->canShowPanadapterWindow(), controller->disabledReason());
    m_waterfall->updateOverlayText(controller->canShowPanadapterWindow(), controller->disabledReason());
}

QString PanadapterDrawnView::dividerSettingKey(const QString& autosaveName)
{
    return autosaveName + QStringLiteral("Divider");
}

// Reaches both panes even when one is collapsed, unlike handleData.
void PanadapterDrawnView::reset()
{
    m_spectrum->reset();
    m_waterfall->reset();
}

void PanadapterDrawnView::handleData(const PanadapterData& frame, bool reset)
{
    // A collapsed pane gets no frames. When the waterfall is opened again, the rows for that time
    // are absent.
    if (m_spectrum->height() > 1)
        m_spectrum->handleData(frame, reset);
    if (m_waterfall->height() > 1)
        m_waterfall->handleData(frame, reset);
    update();
}

QList<PanadapterOverlayView*> PanadapterDrawnView::overlays() const
{
    return {m_spectrum->overlay(), m_waterfall->overlay()};
}

// Each of these widgets is the parent of a later one, and members are initialised in the order of
// their declaration, so the toolbar must be declared before m_fullTools and that before the two
// boxes.
PanadapterWindow::PanadapterWindow(PanadapterController* controller)
    : m_controller(controller), m_toolbar(new QWidget(this)), m_fullTools(new QWidget(m_toolbar)),
      m_presets(new QComboBox(m_fullTools)), m_tracking(new QComboBox(m_fullTools)),
      m_drawn(new PanadapterDrawnView(controller, this))
{
    setObjectName(controller->uniqueWindowNibName());
    setWindowTitle(controller->title());
    m_presets->setObjectName(QStringLiteral("presetsPopupButton"));
    m_tracking->setObjectName(QStringLiteral("trackingModePopupButton"));
    const QStringList presets = {tr("Narrow"), tr("Medium"), tr("Wide"), tr("Focus")};
    // Each item carries its preset number as data, which selectPreset searches for.
    for (int i = 0; i < presets.size(); ++i)
        m_presets->addItem(presets[i], i);
    const QStringList tracking = {tr("Fixed"), tr("Track 1"), tr("Track 2"), tr("Track 3"), tr("Track 4"),
                                  tr("Track 5")};
    for (int i = 0; i < tracking.size(); ++i)
        m_tracking->addItem(tracking[i], i);
    auto* recenter = new QPushButton(tr("Recenter"), m_fullTools);
    recenter->setObjectName(QStringLiteral("recenterButton"));
    // A child of the toolbar itself and not of m_fullTools, so it stays when the reduced toolbar
    // hides the other controls.
    auto* settings = new QPushButton(tr("Settings…"), m_toolbar);
    settings->setObjectName(QStringLiteral("settingsButton"));
    auto* full = new QHBoxLayout(m_fullTools);
    full->setContentsMargins(0, 0, 0, 0);
    full->addWidget(m_presets);
    full->addWidget(m_tracking);
    full->addWidget(recenter);
    auto* bar = new QHBoxLayout(m_toolbar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(m_fullTools);
    bar->addStretch(1);
    bar->addWidget(settings);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    // The stretch factor gives all spare height to the drawing, and the toolbar keeps its own.
    layout->addWidget(m_drawn, 1);
    resize(800, 500);

    // activated comes only from a choice by the user. The index equals the preset number because
    // the items were added in order. With the controller as context object, the connection ends
    // when it is destroyed.
    connect(m_presets, qOverload<int>(&QComboBox::activated), controller,
            [controller](int index) { controller->changeSpanMode(index); });
    connect(m_tracking, qOverload<int>(&QComboBox::activated), controller,
            [controller](int index) { controller->changeTrackingMode(index); });
    connect(recenter, &QPushButton::clicked, controller, [controller] { controller->recenterPanadapter(); });
    connect(settings, &QPushButton::clicked, controller, [controller] { controller->showSettings(); });
}

void PanadapterWindow::showReducedToolbar(bool reduced)
{
    m_fullTools->setVisible(!reduced);
}

void PanadapterWindow::setToolbarVisible(bool visible)
{
    m_toolbar->setVisible(visible);
}

bool PanadapterWindow::toolbarVisible() const
{
    // isHidden tells whether the toolbar itself was hidden; isVisible would also be false while
    // the window is not on screen.
    return !m_toolbar->isHidden();
}

void PanadapterWindow::selectPreset(int preset)
{
    // Keeps the box silent while it is set from code. An unknown preset makes findData give -1,
    // which leaves the box with no selection.
    const QSignalBlocker block(m_presets);
    m_presets->setCurrentIndex(m_presets->findData(preset));
}

void PanadapterWindow::selectTrackingMode(int mode)
{
    const QSignalBlocker block(m_tracking);
    m_tracking->setCurrentIndex(m_tracking->findData(mode));
}

void PanadapterWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Positions of frequencies depend on the width, so the overlays are updated after each change
    // of size.
    m_controller->updateOverlays();
}

void PanadapterWindow::closeEvent(QCloseEvent* event)
{
    // Closing unbinds the radio (and so ends the subscription).
    m_controller->setRadio(nullptr);
    // Comes last, so the radio is already unbound when the base class handles the close.
    QWidget::closeEvent(event);
}
