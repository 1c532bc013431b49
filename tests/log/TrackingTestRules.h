/*
 * Lets a test decide what the check sheet is told about a contest by setting public fields, with
 * no real contest behind the answers. sheetQso builds a QSO from a few strings, multiplierCode
 * reads a code out of its received exchange, and multiplierHash joins that code with band and, on
 * request, mode. The fields are read at each call, so a change made mid-test shows in the next
 * answer.
 */
#pragma once
// Check-sheet rules a test shapes by hand: codes come from the QSO's exchange fields
// (country = first letter of the call, zone = zone field, region = info, prefix = first two
// letters, grid = grid field, other = check field), records from small tables.
#include <QHash>

#include "model/Bands.h"
#include "log/CheckSheetRules.h"

class FakeChecksheetRules : public ChecksheetRules {
public:
    QList<uint> bands = {160, 80, 40, 20, 15, 10};
    QStringList modes = {QStringLiteral("CW"), QStringLiteral("SSB")};
    // Names are matched against kindName(), so a kind is switched on by listing its name here.
    QStringList kinds = {QStringLiteral("Zone")};
    QHash<QString, MultiplierInfoPtr> countries; // by country code
    QList<MultiplierInfoPtr> regions;
    // With the defaults, one call on 20 in CW and in SSB gives two QSO hashes but a single
    // multiplier hash per code.
    bool perModeQsos = true;
    bool perModeMults = false;
    int zoneKindValue = 0;
    bool gridField = false;

    // Builds a new object on each call, so two records for one code are different pointers;
    // compare codes, not addresses.
    static MultiplierInfoPtr record(const QString& code, const QString& name, const QString& continent = {},
                                    const QString& area = {})
    {
        auto m = std::make_shared<MultiplierInfo>();
        m->code = code;
        m->prefix = code;
        m->name = name;
        m->continent = continent;
        m->area = area;
        return m;
    }

    QString contestName() const override { return QStringLiteral("Fake"); }
    QList<uint> contestBands() const override { return bands; }
    QStringList contestQsoModeNames() const override { return modes; }
    QStringList contestMultTypeNames() const override { return kinds; }
    bool couldBeMultiplier(int kind, const TransientQso&) const override
    {
        // Country passes even when kinds leaves it out; multiplierCode then returns an empty code
        // for it.
        return kind == Country || kinds.contains(kindName(kind));
    }
    QString multiplierCode(int kind, const TransientQso& q) const override
    {
        const Exchange& r = q.receivedExchange;
        switch (kind) {
        case Country:
            return kinds.contains(kindName(Country)) ? r.call().left(1) : QString();
        case Grid:
            return r.grid();
        case Other:
            return r.check();
        case Prefix:
            return r.call().left(2);
        case Region:
            return r.info();
        case Zone:
            return r.zone();
        }
        return {};
    }
    MultiplierInfoPtr infoForQso(const TransientQso& q) const override
    {
        // An unlisted country yields a null pointer, and a record is made up instead: K1ABC with
        // no "K" entry gets code "K" and name "Land K".
        const MultiplierInfoPtr c = countries.value(q.receivedExchange.call().left(1));
        return c ? c
                 : record(q.receivedExchange.call().left(1),
                          QStringLiteral("Land ") + q.receivedExchange.call().left(1));
    }
    MultiplierInfoPtr otherInfoForQso(const TransientQso& q) const override
    {
        return record(q.receivedExchange.check(), QStringLiteral("Other ") + q.receivedExchange.check());
    }
    QList<MultiplierInfoPtr> regionMultiplierInfos() const override { return regions; }
    QList<MultiplierInfoPtr> countryMultiplierInfos() const override
    {
        // QHash has no dependable order, so the keys are sorted to give the same list on each run.
        QStringList keys = countries.keys();
        std::sort(keys.begin(), keys.end());
        QList<MultiplierInfoPtr> out;
        for (const QString& k : keys)
            out.append(countries.value(k));
        return out;
    }
    int zoneKind() const override { return zoneKindValue; }
    quint64 maxZones() const override { return 40; }
    bool gridIsEntryField() const override { return gridField; }
    QString gridGuess(const TransientQso& q) const override { return q.receivedExchange.grid().left(4); }
    std::optional<QLLocation> myLocation() const override { return QLLocation(QStringLiteral("FN31pr")); }
    QString qsoHash(const TransientQso& q, uint band, const QString& mode) const override
    {
        // K1ABC on 20 in CW gives "K1ABC#20#CW", or "K1ABC#20" when modes are not kept apart.
        return q.receivedExchange.call() + u'#' + QString::number(band) +
               (perModeQsos ? u'#' + mode : QString());
    }
    QString multiplierHash(int kind, const TransientQso& q, uint band, const QString& mode) const override
    {
        const QString code = multiplierCode(kind, q);
        // Without this return, all QSOs lacking a code on one band would share a hash such as
        // "#20" and look like one multiplier.
        if (code.isEmpty())
            return {};
        return code + u'#' + QString::number(band) + (perModeMults ? u'#' + mode : QString());
    }
    bool qsosArePerMode() const override { return perModeQsos; }
    bool multipliersArePerMode() const override { return perModeMults; }
    int qsoPoints(const TransientQso&) const override { return 1; }
};

// Zone and info left out stay empty, which makes their codes and hashes empty too. Grid and check
// are not set here, so a test of those kinds must fill them in itself.
inline TransientQso sheetQso(const QString& call, uint band, const QString& mode, const QString& zone = {},
                          const QString& info = {})
{
    TransientQso q;
    q.receivedExchange.setCall(call);
    q.receivedExchange.setZone(zone);
    q.receivedExchange.setInfo(info);
    // The band is given through a frequency, the band's edge, not stored as a number.
    q.setTransmitFrequency(Bands::bandEdgeForBand(band));
    q.setModeKeepingReports(mode);
    return q;
}
