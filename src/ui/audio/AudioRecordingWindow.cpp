/*
 * Puts the audio recording controls in a tool window and keeps them in step with an
 * AudioRecordingController. Clicks go to the controller, and its signals come back to reload the
 * device list, refresh the buttons or close the window. The recording state belongs to the
 * controller; the buttons only mirror it. The window also keeps a visibility flag in the user
 * defaults.
 */
#include "ui/audio/AudioRecordingWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "audio/AudioRecordingController.h"
#include "platform/UserDefaults.h"

namespace {
// Set when the window is shown, and cleared on hiding only while the controller is not closed.
const QString kVisibleKey = QStringLiteral("AudioRecordingControllerIsVisible");
}

AudioRecordingWindow::AudioRecordingWindow(AudioRecordingController* controller, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_controller(controller)
{
    setObjectName(QStringLiteral("AudioRecordingController"));
    setWindowTitle(tr("Audio Recording"));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Input:"), this));
    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(QStringLiteral("inputDeviceChooser"));
    row->addWidget(m_chooser, 1);
    column->addLayout(row);

    auto* buttons = new QHBoxLayout;
    m_snippet = new QPushButton(tr("Record Snippet"), this);
    m_snippet->setObjectName(QStringLiteral("recordSnippetButton"));
    // A checkable button flips before clicked is emitted, so the handlers below receive the new
    // state: true to start, false to stop.
    m_snippet->setCheckable(true);
    m_event = new QPushButton(tr("Record Event"), this);
    m_event->setObjectName(QStringLiteral("recordEventButton"));
    m_event->setCheckable(true);
    m_pause = new QPushButton(tr("Pause Event"), this);
    m_pause->setObjectName(QStringLiteral("pauseEventButton"));
    m_pause->setCheckable(true);
    buttons->addWidget(m_snippet);
    buttons->addWidget(m_event);
    buttons->addWidget(m_pause);
    column->addLayout(buttons);

    auto* folders = new QHBoxLayout;
    auto* qsoFolder = new QPushButton(tr("QSO Recordings"), this);
    auto* snippetFolder = new QPushButton(tr("Snippets"), this);
    auto* lastSnippet = new QPushButton(tr("Last Snippet"), this);
    folders->addWidget(qsoFolder);
    folders->addWidget(snippetFolder);
    folders->addWidget(lastSnippet);
    column->addLayout(folders);

    // Without a controller the widgets exist but nothing is connected or filled.
    if (!controller)
        return;
    connect(m_chooser, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        // Only a choice by the operator may reach the controller. Refilling the list changes the
        // current text too, and clearing it gives an empty name.
        if (!m_reloading && m_controller && !name.isEmpty())
            m_controller->chooseInputDevice(name);
    });
    // clicked comes from the operator only, unlike toggled, which setChecked in refreshButtons
    // would also emit and so send the state back as a new command.
    connect(m_snippet, &QPushButton::clicked, this, [this](bool on) {
        if (m_controller)
            m_controller->recordSnippet(on);
    });
    connect(m_event, &QPushButton::clicked, this, [this](bool on) {
        if (m_controller)
            m_controller->recordEvent(on);
    });
    connect(m_pause, &QPushButton::clicked, this, [this](bool on) {
        if (m_controller)
            m_controller->pauseEventRecorder(on);
    });
    connect(qsoFolder, &QPushButton::clicked, controller, &AudioRecordingController::openQsoRecordingsFolder);
    connect(snippetFolder, &QPushButton::clicked, controller, &AudioRecordingController::openSnippetRecordingsFolder);
    connect(lastSnippet, &QPushButton::clicked, controller, &AudioRecordingController::openSnippetRecording);
    connect(controller, &AudioRecordingController::devicesUpdated, this, &AudioRecordingWindow::reload);
    connect(controller, &AudioRecordingController::buttonsChanged, this, &AudioRecordingWindow::refreshButtons);
    connect(controller, &AudioRecordingController::closeWindowRequested, this, &QWidget::close);
    // Filled at once, since devicesUpdated may not come until the devices next change.
    reload();
}

AudioRecordingWindow* AudioRecordingWindow::windowFor(AudioRecordingController* controller, QWidget* parent)
{
    if (!controller)
        return nullptr;
    // Reuses the window found under the parent if it serves this controller. Without a parent
    // there is nowhere to search, so each call makes a new window.
    if (auto* w = parent ? parent->findChild<AudioRecordingWindow*>() : nullptr)
        if (w->m_controller == controller)
            return w;
    return new AudioRecordingWindow(controller, parent);
}

void AudioRecordingWindow::reload()
{
    if (!m_controller)
        return;
    // The first addItem into the empty box makes that device current and emits currentTextChanged.
    // Without this flag, a reload would choose the first device in place of the selected one.
    m_reloading = true;
    m_chooser->clear();
    for (const auto& d : m_controller->inputDevices())
        m_chooser->addItem(d.name);
    // This must come before the flag is cleared, as it can change the current text as well.
    m_chooser->setCurrentText(m_controller->selectedDeviceName());
    m_reloading = false;
    refreshButtons();
}

void AudioRecordingWindow::refreshButtons()
{
    if (!m_controller)
        return;
    // Takes the controller's state over the button's own, so a button pressed for a recording that
    // did not start goes back up once buttonsChanged arrives.
    m_snippet->setChecked(m_controller->snippetButtonOn());
    m_event->setChecked(m_controller->eventButtonOn());
}

void AudioRecordingWindow::showEvent(QShowEvent* event)
{
    // Written on each show, so the flag is right however the window was opened.
    UserDefaults::standard().setBool(kVisibleKey, true);
    QWidget::showEvent(event);
}

void AudioRecordingWindow::hideEvent(QHideEvent* event)
{
    // Closing with the log keeps "visible" for the next open; the operator's close clears it.
    if (m_controller && !m_controller->isClosed())
        UserDefaults::standard().setBool(kVisibleKey, false);
    QWidget::hideEvent(event);
}
