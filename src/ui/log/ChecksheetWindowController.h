#pragma once
#include <QPointer>

#include "log/CheckSheet.h"
#include "ui/AuxiliaryWindowController.h"

// Shows one sheet in its window; the window loads when first shown and configures the sheet.
class ChecksheetWindowController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    ChecksheetWindowController(ChecksheetController* sheet, QString categoryMode, QObject* parent = nullptr);
    ChecksheetController* sheet() const { return m_sheet; }
    QString categoryMode() const { return m_categoryMode; }

protected:
    QWidget* makeWindow() override; // in the window's file

private:
    QPointer<ChecksheetController> m_sheet;
    QString m_categoryMode;
};
