// The voice keyer window and the message editors of the application object.
#include "app/AppController.h"

#include "app/wiring/VoiceKeyerProgram.h"
#include "platform/UserDefaults.h"
#include "ui/AuxiliaryWindowController.h"

AuxiliaryWindowController* AppController::voiceKeyerController() const
{
    return toolWindow(ToolWindow::VoiceKeyer);
}

AuxiliaryWindowController* AppController::morseMessagesEditorPanelController() const
{
    return VoiceKeyerProgram::morseMessagesEditor();
}

AuxiliaryWindowController* AppController::dataMessagesEditorPanelController() const
{
    return VoiceKeyerProgram::dataMessagesEditor();
}

// Acts only while Control is held; a plain click returns before anything changes.
void AppController::changeVoiceKeyerType(int tag, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ControlModifier))
        return;
    // The window may be absent, and the setting below is still switched.
    if (AuxiliaryWindowController* window = voiceKeyerController())
        window->showWindow();
    // Tag 0 picks radio 1; every other tag falls to radio 2.
    const QString key = tag == 0 ? QStringLiteral("Radio1VoiceKeyerType") : QStringLiteral("Radio2VoiceKeyerType");
    UserDefaults& d = UserDefaults::standard();
    // Toggles between 0 and 1; another stored value, such as 2, goes back to 0.
    d.setInteger(key, d.integer(key) == 0 ? 1 : 0);
}
