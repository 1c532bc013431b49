/*
 * Declares a base with the scoring and Cabrillo output, and three subclasses that differ in their
 * modes. Only the data class adds a check of its own, which reaches the inherited qsoPoints()
 * through the virtual call.
 */
#pragma once
#include "contest/ContestRulesBase.h"

// The RSGB 80-40 m Affiliated Societies contests: 10 points a QSO, a station once per band.
class RSGBAFS : public ContestRulesBase {
    QL_RULES_CLASS(RSGBAFS)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};

class RSGBAFSCW : public RSGBAFS {
    QL_RULES_CLASS(RSGBAFSCW)
protected:
    using RSGBAFS::RSGBAFS;
    void initialize() override;
    void configureEvents();
};

class RSGBAFSSSB : public RSGBAFS {
    QL_RULES_CLASS(RSGBAFSSSB)
protected:
    using RSGBAFS::RSGBAFS;
    void initialize() override;
};

class RSGBAFSData : public RSGBAFS {
    QL_RULES_CLASS(RSGBAFSData)
public:
    // The error is optional: qsoPoints() asks without one.
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;

protected:
    using RSGBAFS::RSGBAFS;
    void initialize() override;
    void configureEvents();
};
