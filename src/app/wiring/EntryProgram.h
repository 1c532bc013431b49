#pragma once
// Joins the entry lines to the running program: the radio hub, the rotators and the simulator
// behind the lines' services, and the run/pounce commands in the menus, acting on the current
// log.
namespace EntryProgram {
void connectToProgram();
} // namespace EntryProgram
