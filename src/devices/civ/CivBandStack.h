#pragma once
// Values numbered differently per model (the band-stack bands and the scope's fixed ranges),
// the per-model lookups behind them, and the band-stack register contents with their layouts.
#include "io/DeviceUtilities.h"
#include "devices/civ/CivValues.h"

#include <QString>

#include <optional>

namespace CIV {

// The bands of the band-stack register command.
enum class Band : quint8 {
    Band160m, Band80m, Band40m, Band30m, Band20m, Band17m, Band15m, Band12m, Band10m, Band6m,
    Band2m, Band70cm, Band23cm, BandGeneral,
};
inline constexpr int kBandCount = 14;
QString caseName(Band band);
// The package's general band this case stands for.
::Band generalBand(Band band);
// The default band number (1 to 14).
quint8 defaultCode(Band band);

// The fixed-edge ranges of the scope.
enum class ScopeFreqRange : quint8 {
    Range_30kHz_1600kHz, Range_1600kHz_2MHz, Range_2MHz_6MHz, Range_6MHz_8MHz, Range_8MHz_11MHz,
    Range_11MHz_15MHz, Range_15MHz_20MHz, Range_20MHz_22MHz, Range_22MHz_26MHz, Range_26MHz_30MHz,
    Range_30MHz_45MHz, Range_45MHz_60MHz, Range_144MHz_148MHz, Range_430MHz_450MHz, Range_1240MHz_1300MHz,
};
inline constexpr int kRangeCount = 15;
QString caseName(ScopeFreqRange range);
quint8 defaultCode(ScopeFreqRange range); // 1 to 15

// The byte layouts of band-stack register contents.
enum class BandStackLayout {
    Long705,   // 47 bytes
    Long9700,  // 47 bytes, the same layout
    Short7610, // 14 bytes
    Generic,   // the frequency alone, 5 bytes
};
QString layoutName(BandStackLayout layout); // "BandStackFormat_705" ...

// What a model numbers differently. A code of nothing means the model lacks the band or range.
class ModelTables {
public:
    struct Code {
        bool known = true;          // false: the model lacks it
        quint8 number = 0;
    };
    virtual ~ModelTables();
    virtual Code bandCode(Band band, Model model) const;             // defaults: 1 to 14
    virtual Code rangeCode(ScopeFreqRange range, Model model) const; // defaults: 1 to 15
    virtual std::optional<BandStackLayout> bandStackLayout(Model model) const; // default: none

    // The tables in use (the models' own, from the ICOM family rows, unless replaced), and a
    // replacement (nullptr restores the models' own). A replacement must outlive its use;
    // tests restore the previous tables when they end.
    static const ModelTables& current();
    static const ModelTables* install(const ModelTables* tables);
};

// The numbers each ICOM model gives its band-stack bands, scope ranges and register layout, as
// the ICOM family rows hold them; a rig of no model gets the defaults.
class ModelRowTables : public ModelTables {
public:
    Code bandCode(Band band, Model model) const override;
    Code rangeCode(ScopeFreqRange range, Model model) const override;
    std::optional<BandStackLayout> bandStackLayout(Model model) const override;
};

// Band and range numbers for the rig: one BCD byte; invalidBandForDevice or
// invalidRangeForDevice when the model lacks the value.
Encoded encodeBand(Band band, const CIVDevice& device);
Encoded encodeRange(ScopeFreqRange range, const CIVDevice& device);
// The value whose number for the rig is the byte's (the last one wins); nothing, silently,
// when none is; bad BCD logs "Unable to decode BCD for Band from [..]".
std::optional<Band> decodeBand(const QByteArray& bytes, const CIVDevice& device);
std::optional<ScopeFreqRange> decodeRange(const QByteArray& bytes, const CIVDevice& device);

// The contents of one band-stack register; every field is optional.
struct BandStackFormat {
    std::optional<Frequency> frequency;
    std::optional<Mode> mode;
    std::optional<Filter> filter;
    std::optional<bool> dataMode;
    std::optional<MemDuplex> duplex;
    std::optional<MemTone> toneType;
    std::optional<MemDigitalSquelch> digitalSquelch;
    std::optional<MemRepeaterTone> repeaterTone;
    std::optional<MemRepeaterTone> plTone;
    std::optional<MemDTCS> dtcs;
    std::optional<MemDigitalSquelch> dvDigitalSquelch;
    std::optional<MemDuplexOffset> duplexOffset;
    std::optional<QString> urCallsign;
    std::optional<QString> r1Callsign;
    std::optional<QString> r2Callsign;
    // The layout the record was read with, or is to be written with; when absent the rig's
    // model decides.
    std::optional<BandStackLayout> layout;

    bool operator==(const BandStackFormat&) const = default;
    QString text() const;

    // The register contents in a layout; nothing after the field's and the layout's log lines.
    static std::optional<BandStackFormat> read(BandStackLayout layout, const QByteArray& bytes);
    // The layout's bytes. Call signs go out as exactly 8 bytes, blank-padded or cut; a long
    // or short record with an absent field is refused (incompleteRecord), since every later
    // byte would move. The frequency-only layout writes nothing for an absent frequency.
    Encoded write(BandStackLayout layout) const;
    // Through the rig's model: its layout, or the record's own (noInfoForDevice without one).
    static std::optional<BandStackFormat> read(const QByteArray& bytes, const CIVDevice& device);
    Encoded write(const CIVDevice& device) const;
};

// The contents of a memory channel: a frequency only, with no byte layout.
struct MemoryFormat {
    std::optional<Frequency> frequency;
    bool operator==(const MemoryFormat&) const = default;
};

} // namespace CIV
