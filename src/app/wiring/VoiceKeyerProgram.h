#pragma once
// The voice keyers of the program: one per radio, each with its own speaker from the program's
// speech factory, keying the transmitter through the radio hub; and the menu items of the
// voice keyer and the message editors.
class AuxiliaryWindowController;
class MessagesController;

namespace VoiceKeyerProgram {
// Makes both keyers once and hands them to the engine.
void connect(MessagesController* engine);
// The editors and the menu items (once per application).
void connectMenus();
AuxiliaryWindowController* morseMessagesEditor();
AuxiliaryWindowController* dataMessagesEditor();
} // namespace VoiceKeyerProgram
