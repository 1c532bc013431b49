#pragma once
// Joins the country database to the program: loads the country file at start-up, gives the
// "Countries" version line, says when no country file is installed, adds the menu commands
// (update the country file, open the country alias editor) and the band table's phone
// sub-band edges import and export.
namespace CountryFileProgram {
void connect();
} // namespace CountryFileProgram
