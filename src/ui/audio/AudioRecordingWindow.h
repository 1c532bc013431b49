#pragma once
// The audio recording window of a log: the input chooser, the snippet, event and pause
// buttons, and the folder and file commands, all over the log's AudioRecordingController.
// Its visibility is remembered under "AudioRecordingControllerIsVisible".
#include <QPointer>
#include <QWidget>

class AudioRecordingController;
class QComboBox;
class QPushButton;

class AudioRecordingWindow : public QWidget {
    Q_OBJECT
public:
    explicit AudioRecordingWindow(AudioRecordingController* controller, QWidget* parent = nullptr);

    QComboBox* inputDeviceChooser() const { return m_chooser; }
    QPushButton* recordSnippetButton() const { return m_snippet; }
    QPushButton* recordEventButton() const { return m_event; }
    QPushButton* pauseEventButton() const { return m_pause; }

    // The window of a controller, made on first use.
    static AudioRecordingWindow* windowFor(AudioRecordingController* controller, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reload();
    void refreshButtons();
    QPointer<AudioRecordingController> m_controller;
    QComboBox* m_chooser;
    QPushButton* m_snippet;
    QPushButton* m_event;
    QPushButton* m_pause;
    bool m_reloading = false;
};
