#pragma once
// The magic-message setting: "MagicMessageProtocolVersion" (0 off, 1 the special key's
// protocol, 2 Enter's). Registered when the message engine joins the program.
class PreferencesMagicMessage {
public:
    // Registers "MagicMessageProtocolVersion" = 0.
    static void registerDefaults();
    PreferencesMagicMessage() { registerDefaults(); }
};
