#pragma once
// The ICOM transceivers, one row per model: what radio control needs of each (its CI-V
// address, its default serial speed and its bands), what the CI-V serial driver needs besides,
// and what the device package's rig of the model is (its capabilities, bands, scope frame and
// the numbers it gives its band-stack bands and scope ranges). The command table knows each
// model by its address and its setting numbers by its `model`. This is the one table of ICOM
// facts: the type menu, the CI-V serial driver, the ICOM radio driver and the rig all read it.
#include <QList>
#include <QString>
#include <utility>

#include "devices/civ/CivBandStack.h"
#include "devices/civ/CivCore.h"
#include "io/DeviceUtilities.h"

#include <array>
#include <optional>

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
    qint32 serialDriverBaud = 19200; // the CI-V serial driver's port speed (defaultBaud is the rig's)
    // The device package's rig of the model:
    QList<CIV::ICOMFeature> features; // in case order
    QList<::Band> rigBands;           // the bands the rig reports it covers
    std::optional<quint32> samplesPerFrame; // amplitude bytes in one complete scope frame
    // Band-stack band numbers (by CIV::Band) and scope fixed-edge range numbers (by
    // CIV::ScopeFreqRange); nothing: the model lacks the band or range.
    std::array<std::optional<quint8>, CIV::kBandCount> bandNumbers{};
    std::array<std::optional<quint8>, CIV::kRangeCount> rangeNumbers{};
    std::optional<CIV::BandStackLayout> bandStackLayout;
    bool hasFeature(CIV::ICOMFeature f) const { return features.contains(f); }
    bool lanEnabled() const { return hasFeature(CIV::ICOMFeature::LAN); }
};

QString familyName(); // "ICOM"
// Every ICOM model, in the type menu's order (the one the menu does not offer last).
const QList<Row>& rows();
// The row of a type name or of its older spelling; nullptr for a name no row has.
const Row* row(const QString& typeName);
// The row of a type name, or for a name no row has, the row the CI-V serial driver uses then:
// address 74, 19200 baud, the nine HF bands and 6 m.
Row rowOrDefault(const QString& typeName);
// The row of a device-package model; nullptr for none.
const Row* row(CIV::Model model);

} // namespace IcomFamily
