/*
 * Hands the base class the sheet's window nib name, or an empty one when the sheet is null.
 */
#include "ui/log/ChecksheetWindowController.h"

ChecksheetWindowController::ChecksheetWindowController(ChecksheetController* sheet, QString categoryMode,
                                                       QObject* parent)
    : AuxiliaryWindowController(sheet ? sheet->windowNibName() : QString(), parent), m_sheet(sheet),
      m_categoryMode(std::move(categoryMode))
{
}
