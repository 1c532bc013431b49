#pragma once
// What the entry lines and the exchange history ask of a contest's rules. The contest
// rules implement it (directly, or through an adapter); the defaults describe a contest
// that guesses nothing and has no multipliers.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "entry/EntryFields.h"
#include "entry/EntryServices.h"

struct QLError;

// A country or region record as the information line shows it.
struct EntryPlaceInfo {
    QString code;       // "K", "VE", "KH6"
    QString continent;  // "NA"
    int cqZone = 0;
    int ituZone = 0;
    QString name;
};

class EntryRules {
public:
    virtual ~EntryRules() = default;

    virtual QList<int> activeQsoEntryFieldTags() const { return {0}; }
    virtual bool hasSentSerial() const { return false; }
    // Tag → guessed text for the contest's active tags; empty guesses are left out.
    virtual QHash<int, QString> guessesForQso(const TransientQso& q) const
    {
        (void)q;
        return {};
    }
    virtual bool hasRovers() const { return false; }
    virtual bool checkIsNumeric() const { return false; }
    virtual bool infoMightBeSerial() const { return false; }
    virtual bool couldBeRegionMultiplier(const TransientQso& q) const
    {
        (void)q;
        return false;
    }
    virtual std::optional<EntryPlaceInfo> infoForQso(const TransientQso& q) const
    {
        (void)q;
        return std::nullopt;
    }
    virtual std::optional<EntryLocation> guessLocation(const TransientQso& q) const
    {
        (void)q;
        return std::nullopt;
    }
    virtual int qsoPoints(const TransientQso& q) const
    {
        (void)q;
        return -1;
    }
    virtual void reformatInfo(TransientQso& q) const { (void)q; }
    virtual bool isExchangeComplete(const TransientQso& q, QLError* error) const
    {
        (void)q;
        (void)error;
        return true;
    }
    // The name the info field is remembered under ("InfoKindState"); empty for none.
    virtual QString infoKind(const TransientQso& q) const
    {
        (void)q;
        return {};
    }
    // 0 CQ zone, 1 ITU zone, other values neither.
    virtual int zoneKind() const { return 0; }
    // An ARRL or Winter field-day contest (the received check is the field-day class).
    virtual bool isFieldDayContest() const { return false; }
    // The Sweepstakes rules (or rules derived from them): space jumps from the call to the serial.
    virtual bool isSweepstakes() const { return false; }
    // The info codes offered as completions in the info field; empty for none.
    virtual QStringList infoCodes() const { return {}; }
    // The county codes this station may send, sorted, when the station is inside the area and
    // sends counties; empty otherwise.
    virtual QStringList sentCountyCodes() const { return {}; }

    // Multiplier kinds in the order country, locator, other, prefix, region, zone.
    virtual bool hasMultipliersOfKind(int kind) const
    {
        (void)kind;
        return false;
    }
    // The key of the kind for the QSO as if worked on that band and mode; empty for none.
    virtual QString multiplierHash(int kind, const TransientQso& q, uint band, const QString& modeName) const
    {
        (void)kind;
        (void)q;
        (void)band;
        (void)modeName;
        return {};
    }
};
