#pragma once
// What the check sheets and the pass information ask of a contest's rules: the bands and
// modes, the multiplier kinds and codes of a QSO, the multiplier records, and the dupe and
// multiplier keys of a QSO on any band and mode.
#include <memory>
#include <QList>
#include <QString>
#include <QStringList>

#include "model/TransientQso.h"
#include <optional>

#include "model/MultiplierInfo.h"
#include "model/QLLocation.h"

class ContestRulesBase;

class ChecksheetRules {
public:
    // Kinds in their fixed order (the log's multiplier kind numbers).
    enum Kind { Country = 0, Grid = 1, Other = 2, Prefix = 3, Region = 4, Zone = 5 };
    static constexpr int kKindCount = 6;
    static QString kindName(int kind); // "Country", "Grid", ...

    virtual ~ChecksheetRules() = default;
    virtual QString contestName() const = 0;
    virtual QList<uint> contestBands() const = 0;
    virtual QStringList contestQsoModeNames() const = 0;
    virtual QStringList contestMultTypeNames() const = 0;
    bool hasKind(int kind) const { return contestMultTypeNames().contains(kindName(kind)); }

    virtual bool couldBeMultiplier(int kind, const TransientQso& q) const = 0;
    virtual QString multiplierCode(int kind, const TransientQso& q) const = 0;
    // The QSO's multiplier record (country of the call) and its other-multiplier record.
    virtual MultiplierInfoPtr infoForQso(const TransientQso& q) const = 0;
    virtual MultiplierInfoPtr otherInfoForQso(const TransientQso& q) const = 0;
    virtual QList<MultiplierInfoPtr> regionMultiplierInfos() const = 0;
    // The region record of a QSO (its section in a section contest).
    virtual MultiplierInfoPtr regionInfoForQso(const TransientQso& q) const { return nullptr; }
    virtual bool hasSectionMultipliers() const { return false; }
    virtual QList<MultiplierInfoPtr> countryMultiplierInfos() const = 0; // the country multipliers' records
    virtual int zoneKind() const = 0;                                    // 0 CQ, 1 ITU
    virtual quint64 maxZones() const = 0;
    virtual bool gridIsEntryField() const = 0;
    virtual QString gridGuess(const TransientQso& q) const = 0; // four-character square, or empty
    virtual std::optional<QLLocation> myLocation() const = 0;

    // Keys of the QSO as if made on that band and mode; empty for none.
    virtual QString qsoHash(const TransientQso& q, uint band, const QString& mode) const = 0;
    virtual QString multiplierHash(int kind, const TransientQso& q, uint band, const QString& mode) const = 0;
    virtual bool qsosArePerMode() const = 0;
    virtual bool multipliersArePerMode() const = 0;
    virtual int qsoPoints(const TransientQso& q) const = 0;
};

// The sheets' view of a log's rules: the rules framework's answers where the log's rules come
// from it, plain defaults otherwise.
std::shared_ptr<const ChecksheetRules> checksheetRulesFor(std::shared_ptr<const ContestRulesBase> rules);
