#pragma once
#include "contest/ContestRulesBase.h"
#include "contest/definitions/DefinitionSupport.h"

// The field days. ARRL and Winter Field Day exchange the operating class and the ARRL section
// and score by mode and power; Winter Field Day adds mode-group multipliers per band and the
// soapbox bonuses. The Vuri Ririr field day exchanges report, serial and NZART branch, lets a
// station be worked again every clock hour and has a mandatory six-hour rest.
class ARRLFieldDay : public ContestRulesBase {
    QL_RULES_CLASS(ARRLFieldDay)
public:
    bool hasSectionMultipliers() const override { return true; }
    bool hasMultipliers() const override { return false; }
    QString infoKind(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    PracticeExchangeGenerator* practiceGenerator() const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();

private:
    PracticeGeneratorSlot<ARRLFieldDayPracticeGenerator> m_generator;
};

class WinterFieldDay : public ContestRulesBase {
    QL_RULES_CLASS(WinterFieldDay)
public:
    bool hasSectionMultipliers() const override { return true; }
    bool hasMultipliers() const override { return true; }
    // The multipliers are the mode groups (CW, phone, digital) worked on each band.
    void adjustScoreMultipliers(ScoreCounts& counts) const override;
    QString infoKind(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;
    PracticeExchangeGenerator* practiceGenerator() const override;

    // The bonus the soapbox text claims: 1500 for each activity phrase found, once each.
    static qint64 soapboxBonus(const QString& soapbox);

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;

private:
    PracticeGeneratorSlot<ARRLFieldDayPracticeGenerator> m_generator;
};

class VuriWhiteMemorialFieldDay : public ContestRulesBase {
    QL_RULES_CLASS(VuriWhiteMemorialFieldDay)
public:
    QString infoKind(const TransientQso& qso) const override;
    bool couldBeRegionMultiplier(const TransientQso& qso) const override;
    using ContestRulesBase::qsoHash;
    QString qsoHash(const TransientQso& qso, quint64 band, const QString& mode) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();
};
