// The ICOM models as rows: the one table of ICOM facts.
#include "devices/civ/CivModelRows.h"

#include <tuple>

namespace {

using CIV::Model;
using IcomFamily::Row;

// Band numbers are metres down to 6. Rows for radios that go higher append to a copy of this list,
// and there the unit changes: 70 stands for 70 cm and 1200 for the 23 cm band.
const QList<int> kHf{160, 80, 60, 40, 30, 20, 17, 15, 12, 10, 6};
// For rows that give the hub no band list. Such a row still gets stack codes from makeRow, so an
// empty bands list does not mean that bandStackCodes is empty too.
const QList<int> kNone{};

QList<std::pair<int, quint8>> hfStackCodes()
{
    QList<std::pair<int, quint8>> codes;
    // The code is the band's position in the list below: 160 gets 1, 80 gets 2, 40 gets 3 and so
    // on to 10, which gets 9. A band inserted in the middle would renumber those after it. 60 m is
    // left out, so a search for its code finds nothing.
    quint8 code = 1;
    for (const int band : {160, 80, 40, 30, 20, 17, 15, 12, 10})
        codes.append({band, code++});
    return codes;
}

// The CI-V serial driver's band-stacking codes: the nine HF bands (and 6 m) on most models,
// the VHF and UHF bands on the VHF radios.
QList<std::pair<int, quint8>> stackCodesHf() { return hfStackCodes(); }
// The codes are decimal digits packed into a byte: the tenth band, 6 m, is 0x10, where counting on
// from 9 would give 0x0A. The IC-705's extra codes 0x13 and 0x14 likewise match its band numbers
// 13 and 14 below.
QList<std::pair<int, quint8>> stackCodesHfAnd6() { return hfStackCodes() << std::pair<int, quint8>{6, 0x10}; }
QList<std::pair<int, quint8>> stackCodesVhf() { return {{2, 0x01}, {70, 0x02}}; }
QList<std::pair<int, quint8>> stackCodesVhfAnd23() { return {{2, 0x01}, {70, 0x02}, {1200, 0x03}}; }

// Sets what the rows have in common. otherName, mainAndSub and rts keep the defaults of Row unless
// the caller changes them afterwards, and the rig's side stays empty until fillRig has run.
Row makeRow(const char* name, Model model, quint8 address, qint32 baud, QList<int> bands, int place,
            QList<std::pair<int, quint8>> stackCodes)
{
    Row r;
    r.name = QString::fromLatin1(name);
    r.model = model;
    r.civAddress = address;
    r.defaultBaud = baud;
    r.bands = std::move(bands);
    r.place = place;
    r.bandStackCodes = std::move(stackCodes);
    return r;
}

// The rig's side of each model: its capabilities, its bands, its scope frame, and how it
// numbers the band-stack bands and the scope's fixed ranges.
using CIV::ICOMFeature;
using Numbers14 = std::array<std::optional<quint8>, CIV::kBandCount>;
using Numbers15 = std::array<std::optional<quint8>, CIV::kRangeCount>;
constexpr std::optional<quint8> no = std::nullopt;

// 160, 80, 40, 30, 20, 17, 15, 12, 10, 6 m, 2 m, 70 cm, 23 cm, general coverage.
const Numbers14 kBandsGroupA{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, no, no, no, 11};
// The position picks the band and the value is the number sent for it, so the values may jump: 6 m
// is 10 and 2 m is 13. The empty place for 23 cm must stay, or general coverage would move into
// its position.
const Numbers14 kBands705{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, no, 15};
const Numbers14 kBands746Pro{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, no, no, 12};
const Numbers14 kBands7000{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, no, 13};
const Numbers14 kBands9100{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
// General coverage comes first in this model's numbering, which shifts the HF bands up by one: 160
// m is 2 and 10 m is 10. 6 m and above have no number.
const Numbers14 kBands775{2, 3, 4, 5, 6, 7, 8, 9, 10, no, no, no, no, 1};
const Numbers14 kBands9700{no, no, no, no, no, no, no, no, no, no, 1, 2, 3, no};
// Value-initialising the array leaves each optional empty, the same as writing `no` in each place.
const Numbers14 kBandsNone{};

const Numbers15 kRanges705{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, no, no, no};
const Numbers15 kRanges7610{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// The three ranges sit in the last three positions but are numbered from 1, so a range's position
// cannot be used as its number.
const Numbers15 kRanges9700{no, no, no, no, no, no, no, no, no, no, no, no, 1, 2, 3};
const Numbers15 kRangesNone{};

// Sorted by the text of the band's name, not by frequency: 160 m stands between 15 m and 17 m, and
// 60 m before 6 m. The lists written out in fillRig keep the same order.
const QList<::Band> kRigHf{::Band::Band10m, ::Band::Band12m, ::Band::Band15m, ::Band::Band160m,
                           ::Band::Band17m, ::Band::Band20m, ::Band::Band30m, ::Band::Band40m,
                           ::Band::Band60m, ::Band::Band6m,  ::Band::Band80m, ::Band::BandGeneral};

// Derives the rig's side of a row from its model and civAddress, so both must be set before the
// call. What a case does not assign keeps the default of Row: no features, no scope frame size, no
// stack layout.
void fillRig(Row& r)
{
    using B = ::Band;
    using L = CIV::BandStackLayout;
    r.rangeNumbers = kRangesNone;
    // The CI-V serial driver's port speed goes by the address.
    r.serialDriverBaud = (r.civAddress == 0x1C || r.civAddress == 0x6A || r.civAddress == 0xA4) ? 9600
                         : r.civAddress == 0x98                                                  ? 115200
                                                                                                 : 19200;
    // There is no default label, so a new model needs a case of its own; without one it would keep
    // empty band numbers and no layout.
    switch (r.model) {
    case Model::IC_703:
    case Model::IC_756Pro:
    case Model::IC_756ProII:
    case Model::IC_756ProIII:
    case Model::IC_7200:
        r.rigBands = kRigHf;
        r.bandNumbers = kBandsGroupA;
        r.bandStackLayout = L::Generic;
        break;
    case Model::IC_7300:
        r.features = {ICOMFeature::voicetx};
        r.rigBands = kRigHf;
        r.bandNumbers = kBandsGroupA;
        r.bandStackLayout = L::Generic;
        break;
    case Model::IC_7600:
    case Model::IC_7700:
    case Model::IC_7800:
    case Model::IC_7850:
    case Model::IC_7610:
        r.rigBands = kRigHf;
        r.bandNumbers = kBandsGroupA;
        r.bandStackLayout = L::Short7610;
        // These five models share bands, numbers and layout and differ in features. The last else
        // serves both the IC-7850 and the IC-7610.
        if (r.model == Model::IC_7600)
            r.features = {ICOMFeature::dualwatch};
        else if (r.model == Model::IC_7700)
            r.features = {ICOMFeature::LAN};
        else if (r.model == Model::IC_7800)
            r.features = {ICOMFeature::dualwatch, ICOMFeature::LAN};
        else
            r.features = {ICOMFeature::dualwatch, ICOMFeature::LAN, ICOMFeature::panadapter, ICOMFeature::voicetx};
        // Of this group the IC-7610 alone gets a scope frame size and range numbers; the others
        // keep an empty samplesPerFrame and kRangesNone.
        if (r.model == Model::IC_7610) {
            r.samplesPerFrame = 689;
            r.rangeNumbers = kRanges7610;
        }
        break;
    case Model::IC_705:
        r.features = {ICOMFeature::LAN, ICOMFeature::panadapter, ICOMFeature::voicetx};
        r.rigBands = {B::Band10m, B::Band12m, B::Band15m, B::Band160m, B::Band17m, B::Band20m, B::Band2m, B::Band30m,
                      B::Band40m, B::Band60m, B::Band6m,  B::Band70cm, B::Band80m, B::BandAir, B::BandGeneral, B::BandWFM};
        r.samplesPerFrame = 475;
        r.bandNumbers = kBands705;
        r.rangeNumbers = kRanges705;
        r.bandStackLayout = L::Long705;
        break;
    case Model::IC_746Pro:
        r.rigBands = {B::Band10m, B::Band12m, B::Band15m, B::Band160m, B::Band17m, B::Band20m, B::Band2m,
                      B::Band30m, B::Band40m, B::Band60m, B::Band6m,  B::Band80m, B::BandGeneral};
        r.bandNumbers = kBands746Pro;
        r.bandStackLayout = L::Generic;
        break;
    case Model::IC_775:
        r.features = {ICOMFeature::dualwatch};
        r.rigBands = {B::Band10m, B::Band12m, B::Band15m, B::Band160m, B::Band17m,
                      B::Band20m, B::Band30m, B::Band40m, B::Band80m,  B::BandGeneral};
        r.bandNumbers = kBands775;
        r.bandStackLayout = L::Generic;
        break;
    case Model::IC_7000:
    case Model::IC_7100:
        r.rigBands = {B::Band10m, B::Band12m, B::Band15m, B::Band160m, B::Band17m, B::Band20m, B::Band2m,
                      B::Band30m, B::Band40m, B::Band60m, B::Band6m,  B::Band70cm, B::Band80m, B::BandGeneral};
        r.bandNumbers = kBands7000;
        r.bandStackLayout = L::Generic;
        break;
    case Model::IC_9100:
        r.rigBands = {B::Band10m, B::Band12m, B::Band15m, B::Band160m, B::Band17m, B::Band20m, B::Band23cm, B::Band2m,
                      B::Band30m, B::Band40m, B::Band60m, B::Band6m,  B::Band70cm, B::Band80m, B::BandGeneral};
        r.bandNumbers = kBands9100;
        r.bandStackLayout = L::Generic;
        break;
    case Model::IC_9700:
        r.features = {ICOMFeature::dualwatch, ICOMFeature::LAN, ICOMFeature::panadapter, ICOMFeature::voicetx};
        r.rigBands = {B::Band23cm, B::Band2m, B::Band70cm};
        r.samplesPerFrame = 475;
        r.bandNumbers = kBands9700;
        r.rangeNumbers = kRanges9700;
        r.bandStackLayout = L::Long9700;
        break;
    case Model::IC_706MKII:
    case Model::IC_706MKIIG:
    case Model::IC_718:
    case Model::IC_751A:
    case Model::IC_756:
    case Model::IC_910H:
    case Model::none:
        // These models get no rig bands, features or stack layout, so readers must be ready for an
        // empty bandStackLayout.
        r.bandNumbers = kBandsNone;
        break;
    }
}

} // namespace

namespace IcomFamily {

QString familyName()
{
    return QStringLiteral("ICOM");
}

const QList<Row>& rows()
{
    // Built once, on the first call, and constant from then on. Pointers and references to its
    // rows therefore stay valid for the rest of the run, which row() and the rigs that keep a row
    // pointer rely on.
    static const QList<Row> table = [] {
        QList<Row> t;
        const auto add = [&](Row r) { t.append(std::move(r)); };
        add(makeRow("IC-703", Model::IC_703, 0x68, 19200, kHf, 10, stackCodesHf()));
        {
            Row r = makeRow("IC-705", Model::IC_705, 0xA4, 115200, kHf + QList<int>{2, 70}, 20, stackCodesHfAnd6());
            // Added to this row's own copy, after the ten codes of HF and 6 m, so the shared code
            // lists stay as they are.
            r.bandStackCodes << std::pair<int, quint8>{2, 0x13} << std::pair<int, quint8>{70, 0x14};
            add(r);
        }
        add(makeRow("IC-706 MKIIG", Model::IC_706MKIIG, 0x58, 19200, kNone, 30, stackCodesHfAnd6()));
        add(makeRow("IC-718", Model::IC_718, 0x5E, 19200, kNone, 40, stackCodesHf()));
        add(makeRow("IC-746 Pro", Model::IC_746Pro, 0x66, 19200, kHf + QList<int>{2}, 50, stackCodesHfAnd6()));
        add(makeRow("IC-751A", Model::IC_751A, 0x1C, 300, kNone, 60, stackCodesHfAnd6()));
        {
            Row r = makeRow("IC-756", Model::IC_756, 0x50, 19200, kNone, 70, stackCodesHfAnd6());
            r.mainAndSub = true;
            add(r);
        }
        // The tuples must all have the same type to stand in one braced list. The string literals
        // decay to const char*, and the quint8 casts give the address its type in each of them.
        for (const auto& [name, older, model, address, place] :
             {std::tuple{"IC-756 Pro", "", Model::IC_756Pro, quint8(0x5C), 80},
              std::tuple{"IC-756 Pro II", "IC-756 ProII", Model::IC_756ProII, quint8(0x64), 90},
              std::tuple{"IC-756 Pro III", "IC-756 ProIII", Model::IC_756ProIII, quint8(0x6E), 100}}) {
            Row r = makeRow(name, model, address, 19200, kHf, place, stackCodesHfAnd6());
            r.otherName = QString::fromLatin1(older);
            r.mainAndSub = true;
            add(r);
        }
        add(makeRow("IC-775", Model::IC_775, 0x46, 19200, {160, 80, 40, 30, 20, 17, 15, 12, 10}, 110,
                    stackCodesHfAnd6()));
        {
            Row r = makeRow("IC-910H", Model::IC_910H, 0x60, 19200, kNone, 120, stackCodesVhfAnd23());
            // This row and the IC-9100's turn rts off; the rest keep the default of true.
            r.rts = false;
            add(r);
        }
        add(makeRow("IC-7200", Model::IC_7200, 0x76, 19200, kHf, 130, stackCodesHfAnd6()));
        add(makeRow("IC-7300", Model::IC_7300, 0x94, 19200, kHf, 140, stackCodesHfAnd6()));
        {
            Row r = makeRow("IC-7600", Model::IC_7600, 0x7A, 19200, kHf, 150, stackCodesHfAnd6());
            r.mainAndSub = true;
            add(r);
        }
        {
            Row r = makeRow("IC-7610", Model::IC_7610, 0x98, 115200, kHf, 160, stackCodesHfAnd6());
            r.mainAndSub = true;
            add(r);
        }
        add(makeRow("IC-7000", Model::IC_7000, 0x70, 19200, kHf + QList<int>{2, 70}, 170, stackCodesVhf()));
        add(makeRow("IC-7100", Model::IC_7100, 0x88, 19200, kHf + QList<int>{2, 70}, 180, stackCodesHfAnd6()));
        add(makeRow("IC-7700", Model::IC_7700, 0x74, 19200, kHf, 190, stackCodesHfAnd6()));
        for (const auto& [name, model, address, baud, place] :
             {std::tuple{"IC-7800", Model::IC_7800, quint8(0x6A), 19200, 200},
              std::tuple{"IC-7850", Model::IC_7850, quint8(0x8E), 115200, 210}}) {
            Row r = makeRow(name, model, address, baud, kHf, place, stackCodesHfAnd6());
            r.mainAndSub = true;
            add(r);
        }
        {
            Row r = makeRow("IC-9100", Model::IC_9100, 0x7C, 19200, kHf + QList<int>{2, 70, 1200}, 220,
                            stackCodesVhf());
            r.rts = false;
            add(r);
        }
        add(makeRow("IC-9700", Model::IC_9700, 0xA2, 115200, {2, 70, 1200}, 230, stackCodesVhfAnd23()));
        // A model of the device package that the type menu does not offer.
        add(makeRow("IC-706 MKII", Model::IC_706MKII, 0x48, 19200, kNone, 0, stackCodesHfAnd6()));
        // Runs over the finished list, so rows changed after makeRow and rows added in a loop are
        // filled in the same way.
        for (Row& r : t)
            fillRig(r);
        return t;
    }();
    return table;
}

const Row* row(const QString& typeName)
{
    // The match is exact, including case and spaces. The test for an empty otherName keeps an
    // empty type name from matching a row that has no older spelling.
    for (const Row& r : rows())
        if (r.name == typeName || (!r.otherName.isEmpty() && r.otherName == typeName))
            return &r;
    return nullptr;
}

const Row* row(CIV::Model model)
{
    // Indexed by the model's numeric value. The fill below does not check the index, so a model
    // with a value of 25 or more needs a larger array here and in the lambda. Values without a row
    // stay nullptr.
    static const std::array<const Row*, 25> byModel = [] {
        std::array<const Row*, 25> a{};
        for (const Row& r : rows())
            a[size_t(r.model)] = &r;
        return a;
    }();
    const auto i = size_t(model);
    // The bounds check covers a model value outside the array; one inside it but without a row
    // gives the nullptr stored there.
    return i < byModel.size() ? byModel[i] : nullptr;
}

// Returns a copy, unlike row(), because the fallback row belongs to no table. Do not keep its
// address beyond the copy's life.
Row rowOrDefault(const QString& typeName)
{
    if (const Row* r = row(typeName))
        return *r;
    // fillRig is not called for this row, so it has no rig bands, features or layout, and
    // serialDriverBaud stays at the 19200 of Row. The name is assigned separately because makeRow
    // reads Latin-1 text, while the asked name may hold other characters.
    Row r = makeRow("", Model::none, 0x74, 19200, {}, 0, stackCodesHfAnd6());
    r.name = typeName;
    return r;
}


} // namespace IcomFamily
