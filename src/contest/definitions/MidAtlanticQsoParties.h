#pragma once
#include "contest/definitions/QsoPartyBases.h"

// The QSO parties of Delaware and of Maryland and the District of Columbia, both kept by
// stations outside the area; the log's power weighs the score.

class DelawareQsoPartyOutsideDelaware : public QsoPartyOutside {
    QL_RULES_CLASS(DelawareQsoPartyOutsideDelaware)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};

// 50 once the bonus station is in the log.
class MarylandDCQsoPartyOutsideMarylandDC : public QsoPartyOutside {
    QL_RULES_CLASS(MarylandDCQsoPartyOutsideMarylandDC)
public:
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }

protected:
    using QsoPartyOutside::QsoPartyOutside;
    void initialize() override;
    void configureEvents() override;
};
