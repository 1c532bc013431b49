#pragma once
// The simulator's tool window: Start/Stop, which refuses with the reasons when the log's
// contest or the radios do not fit practice, and the receiver-noise level of each radio,
// applied at once.
#include <QPointer>
#include <functional>

#include "practice/PracticeEnvironment.h"
#include "ui/AuxiliaryWindowController.h"

#include <QPushButton>

class PracticeController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    // What the window reads of the program: the radios, whether the log's contest has an
    // exchange generator, the operating mode, and how the log's sent-exchange prompt is cleared.
    struct Sources {
        std::function<PracticeRadioState(int)> radio;
        std::function<bool()> hasGenerator;
        std::function<qint64()> opMode;
        std::function<void()> clearSentExchangePrompt;
    };

    explicit PracticeController(Sources sources, QObject* parent = nullptr);

    bool enabled() const { return m_enabled; }
    bool isSupportedPracticeContest() const { return m_supported; }
    void setIsSupportedPracticeContest(bool on) { m_supported = on; }
    bool contestIsSupportedForPractice() const;
    // The Start/Stop button.
    void changeEnable();
    // False (with the alert "Cannot Start practice.") when something does not fit.
    bool canSimulate();
    // The noise controls of a radio (0 or 1): its graph reads its noise settings again.
    void changeReceiveNoise(int radio);
    QPushButton* startStopButton() const { return m_button; }

signals:
    void enabledChanged(bool on);

protected:
    QWidget* makeWindow() override;

private:
    void p_followHub(bool on);

    Sources m_sources;
    bool m_enabled = false;
    bool m_supported = false;
    QPointer<QPushButton> m_button;
};
