#pragma once
class MessagesController;
class QAction;

// Joins the message engine to the running program: the current log, the radio hub, the
// stand-in keyers, and the Messages menu (F1 to F16 titled with the open log's labels, the
// logging sends and the magic message).
namespace MessagesProgram {
void connect();
// The function-key item of key n (1 to 16) once connected; null before.
QAction* functionKeyAction(int n);
} // namespace MessagesProgram
