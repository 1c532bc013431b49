#pragma once
// The ICOM transceivers, one row per model: what radio control needs of each (its CI-V
// address, its default serial speed and its bands) and what the CI-V serial driver needs
// besides. The device package's CI-V tables (band-stack and scope-range numbers, setting
// numbers, command rows) know each model by its `model` and fill in the rest. This is the one
// table of ICOM facts: the type menu, the CI-V serial driver and the ICOM radio driver all
// read it.
#include <QList>
#include <QString>
#include <utility>

#include "devices/civ/CivCore.h"
#include "radio/RadioModel.h"

namespace IcomFamily {

struct Row {
    QString name;      // the type name, also the device package's model text
    QString otherName; // an older spelling of the name found in stored settings, or empty
    CIV::Model model;
    quint8 civAddress = 0x74; // the model's default CI-V address
    qint32 defaultBaud = 19200;
    QList<int> bands;  // band numbers as the hub names them (160 … 6, 2, 70, 1200)
    int place = 0;     // place in the type menu; 0: a model the menu does not offer
    // The CI-V serial driver's own:
    bool mainAndSub = false; // selects main and sub (07 D0/D1, copy 07 B1) in place of VFO A and B
    bool rts = true;         // RTS stays asserted once the line is set up
    QList<std::pair<int, quint8>> bandStackCodes; // band number → band-stacking register code
};

QString familyName(); // "ICOM"
// Every ICOM model, in the type menu's order (the one the menu does not offer last).
const QList<Row>& rows();
// The row of a type name or of its older spelling; nullptr for a name no row has.
const Row* row(const QString& typeName);
// The row of a type name, or for a name no row has, the row the CI-V serial driver uses then:
// address 74, 19200 baud, the nine HF bands and 6 m.
Row rowOrDefault(const QString& typeName);
// A row as a line of the type table.
RadioModel typeRow(const Row& row);

} // namespace IcomFamily
