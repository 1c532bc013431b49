#pragma once
// The File menu commands that write the current log out (Cabrillo, ADIF, CSV, multipliers
// table), read a Cabrillo file into it, submit it, and import or merge other programs' logs.
class MenuRouter;

namespace LogExportCommands {
void install(MenuRouter& menus);
} // namespace LogExportCommands
