/*
 * Runs the practice window on top of the shared Practice object, which holds the real on/off
 * state; this class mirrors it in m_enabled and in the button's title. A click on the button goes
 * through changeEnable, which checks the contest and radios before starting but stops without a
 * check. Noise levels go to the user defaults first, and then the radio's graph is told to read
 * them again. Facts about the rest of the program come in through the Sources callbacks, each of
 * which may be left empty.
 */
#include "ui/practice/PracticeController.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/AlertPresenter.h"
#include "platform/UserDefaults.h"
#include "practice/Practice.h"
#include "practice/PracticeGraph.h"
#include "practice/PracticeStartCheck.h"

PracticeController::PracticeController(Sources sources, QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("PracticeWindow"), parent), m_sources(std::move(sources))
{
    Practice& hub = Practice::sharedPractice();
    // The signal reports only later changes, so practice that is already running is picked up
    // here.
    m_enabled = hub.enabled();
    connect(&hub, &Practice::enabledChanged, this, &PracticeController::p_followHub);
    // The supported flag is worked out when the window has loaded and is not refreshed here
    // afterwards; until then it is false unless the setter was called.
    connect(this, &AuxiliaryWindowController::windowDidLoad, this,
            [this] { m_supported = contestIsSupportedForPractice(); });
}

// Reached both from the shared object's signal and directly from changeEnable. It does not compare
// with the old value, so listeners to enabledChanged must accept the same state twice.
void PracticeController::p_followHub(bool on)
{
    m_enabled = on;
    // Practice can be switched before the window exists, and then there is no button to retitle.
    if (m_button)
        m_button->setText(on ? tr("Stop") : tr("Start"));
    emit enabledChanged(on);
}

bool PracticeController::contestIsSupportedForPractice() const
{
    const bool generator = m_sources.hasGenerator && m_sources.hasGenerator();
    // Only the first radio, index 0, is looked at here, whereas canSimulate hands over the
    // callback itself. Without a callback a default-constructed state is judged.
    return PracticeStartCheck::contestIsSupported(generator, m_sources.radio ? m_sources.radio(0) : PracticeRadioState{});
}

bool PracticeController::canSimulate()
{
    const bool generator = m_sources.hasGenerator && m_sources.hasGenerator();
    const qint64 mode = m_sources.opMode ? m_sources.opMode() : PracticeEnvironment::OneTxOneRx;
    // The result holds the reasons as text, and an empty text means that practice may start.
    const QString lines = PracticeStartCheck::problems(generator, mode, m_sources.radio);
    if (lines.isEmpty())
        return true;
    Alert alert;
    alert.messageText = QStringLiteral("Cannot Start practice.");
    alert.informativeText = lines;
    AlertPresenter::shared().runModal(alert);
    return false;
}

void PracticeController::changeEnable()
{
    if (m_button)
        m_button->setFocus();
    Practice& hub = Practice::sharedPractice();
    if (!hub.enabled()) {
        if (!canSimulate())
            return;
        // Done only after the checks have passed and before practice is switched on, so a refused
        // start leaves the prompt as it was.
        if (m_sources.clearSentExchangePrompt)
            m_sources.clearSentExchangePrompt();
        hub.setEnabled(true);
    } else {
        hub.setEnabled(false);
    }
    // The state is read back from the shared object, so the button shows what really holds and not
    // what was asked for.
    p_followHub(hub.enabled());
}

void PracticeController::changeReceiveNoise(int radio)
{
    // A radio may have no graph; then nothing is told, but the level saved by the spin box stays
    // in the defaults.
    if (PracticeGraph* graph = Practice::sharedPractice().practiceGraph(radio))
        graph->changeReceiveNoise();
}

QWidget* PracticeController::makeWindow()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("PracticeWindow"));
    w->setWindowTitle(tr("Practice"));
    auto* layout = new QVBoxLayout(w);
    m_button = new QPushButton(m_enabled ? tr("Stop") : tr("Start"), w);
    m_button->setObjectName(QStringLiteral("startStop"));
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &PracticeController::changeEnable);
    auto* form = new QFormLayout;
    const QString keys[2] = {QStringLiteral("PracticeRadioOneReceiveNoiseAmplitude"),
                             QStringLiteral("PracticeRadioTwoReceiveNoiseAmplitude")};
    // Radios count from 0 in the code and from 1 for the user: index 0 gives "noiseRadio1" and the
    // label "Radio 1 noise".
    for (int radio = 0; radio < 2; ++radio) {
        auto* noise = new QDoubleSpinBox(w);
        noise->setObjectName(QStringLiteral("noiseRadio%1").arg(radio + 1));
        noise->setRange(0, 100);
        noise->setDecimals(1);
        noise->setSuffix(QStringLiteral(" %"));
        // Set after the range and decimals, which limit it: a stored 150 shows as 100.0. Set
        // before the connection, so loading neither writes the default back nor disturbs a graph.
        noise->setValue(UserDefaults::standard().doubleValue(keys[radio]));
        // The value must be stored before changeReceiveNoise runs, since that call passes only the
        // radio and the graph fetches the level itself.
        connect(noise, &QDoubleSpinBox::valueChanged, this, [this, radio, key = keys[radio]](double v) {
            UserDefaults::standard().setValue(key, v);
            changeReceiveNoise(radio);
        });
        form->addRow(tr("Radio %1 noise").arg(radio + 1), noise);
    }
    layout->addLayout(form);
    return w;
}
