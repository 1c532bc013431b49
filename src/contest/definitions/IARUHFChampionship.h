#pragma once
#include <QString>

#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"

// What the IARU HF Championship and the WRTC championships share of the member-society table.
namespace IaruSocietySupport {

// The society table, its alternate abbreviations and the society of a DXCC code; empty when
// the program has no society list.
std::shared_ptr<const RegionTable> societies();
std::shared_ptr<const AlternateCodeMap> alternateCodes();
QString societyCodeForDxccCode(const QString& dxccCode);

// Records a worked society in the rules' other-multiplier table: a copy of the station's
// country record named after the society ("Unknown society code" for a code the table does
// not hold). Nothing when the code is already there or the call has no country.
void recordWorkedSociety(ContestRulesBase& rules, const TransientQso& qso, const QString& code);

// The key of a society multiplier worked from a country: the IARU's own bodies (its three
// regions and its Administrative Council) count once in all, any other code once for each
// country it is worked from. Null for an empty code.
QString societyKeyPerCountry(const ContestRulesBase& rules, const TransientQso& qso, const QString& code,
                             quint64 band, const QString& mode);

// Points of the IARU family by the two country records: the same ITU zone 1, the same
// continent 3, else 5 (a missing record counts as zone 0 on no continent).
qint64 zoneContinentPoints(const MultiplierInfoPtr& mine, const MultiplierInfoPtr& theirs);

} // namespace IaruSocietySupport

// The IARU HF Championship: ITU zones and IARU member societies (headquarters stations and
// the IARU's own bodies) as multipliers on each band.
class IARUHFChampionship : public ContestRulesBase {
    QL_RULES_CLASS(IARUHFChampionship)
public:
    PracticeExchangeGenerator* practiceGenerator() const override;
    bool couldBeOtherMultiplier(const TransientQso& qso) const override;
    void resetOtherMultipliers() override;
    QString otherMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    void updateOtherMultipliers(const TransientQso& qso) override;
    bool couldBeZoneMultiplier(const TransientQso& qso) const override;
    QString infoKind(const TransientQso& qso) const override;
    QStringList possibleInfoKinds(const TransientQso& qso) const override;
    QString zoneMultiplierCode(const TransientQso& qso, QLError* error = nullptr) const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureForStation() override;
    void configureEvents();

private:
    PracticeGeneratorSlot<WRTCPracticeGenerator> m_generator;
};
