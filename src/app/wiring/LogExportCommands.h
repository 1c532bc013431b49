#pragma once
// The File menu commands that write the current log out (Cabrillo, ADIF, CSV, multipliers
// table) and read a Cabrillo file into it.
class MenuRouter;

namespace LogExportCommands {
void install(MenuRouter& menus);
} // namespace LogExportCommands
