#pragma once
#include "contest/ContestRulesBase.h"

#include <QHash>
#include <QMutex>

// The RSGB Commonwealth contest: CW between stations of Commonwealth call areas, with a bonus
// for the first three QSOs with each call area (and each area's HQ station) on each band.
class RSGBCommonwealthContest : public ContestRulesBase {
    QL_RULES_CLASS(RSGBCommonwealthContest)
public:
    // The Commonwealth entities, as country-file codes.
    static const QStringList& commonwealthDXCCList();
    bool isCommonwealthDXCCCountry(const MultiplierInfoPtr& info) const;
    // "G", "VK3", "ON" (a Canadian province), with "-HQ" for an HQ station; null outside the
    // Commonwealth or when no area can be formed.
    QString commonwealthCallAreaForCall(const QString& call, const QString& info) const;

    QString infoKind(const TransientQso& qso) const override;
    bool maybeViable(const TransientQso& qso, QLError* error = nullptr) const override;
    qint64 qsoPoints(const TransientQso& qso) const override;
    qint64 bonusPoints(const QList<const TransientQso*>& qsos) const override;
    bool scoreReadsCountedQsos() const override { return true; }
    void appendCabrillo(QString& text, const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
    void configureEvents();

private:
    // The area of a call whose country-file entity is already known.
    QString areaForEntity(const MultiplierInfoPtr& entity, const QString& call, const QString& info) const;
    // The bonus is asked over the whole log at every rescore: each call's area (the HQ ending
    // aside) is kept while the country lookup's answers stay the same.
    struct AreaMemo {
        quint64 generation = 0;
        int listId = -1;
        QHash<QString, QString> areaByCall;
    };
    mutable QMutex m_areaMemoLock;
    mutable AreaMemo m_areaMemo;
};
