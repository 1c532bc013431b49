#pragma once
// Joins the partial-call database and the partial-call check to the running program: the
// database loads at launch and names its release in the version lines, call validation
// consults it, the entry lines' call changes reach the check (whose panes sit under the lines
// in each log window), and the File menu offers the database download.
class PartialCheckController;

namespace PartialCheckProgram {
void connectToProgram();
// The program's check (null before connectToProgram).
PartialCheckController* controller();
// The title of the download command in the "File" menu.
const char* downloadCommandTitle();
} // namespace PartialCheckProgram
