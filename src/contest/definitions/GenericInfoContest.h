#pragma once
#include "contest/ContestRulesBase.h"

// Any contest whose exchange is a report and one free information text: the contest bands,
// a station once per band whatever the mode, and every received info of the kind
// "InfoKindGenericInfo;" (which gives no guess of its own).
class GenericInfoContest : public ContestRulesBase {
    QL_RULES_CLASS(GenericInfoContest)
public:
    QString infoKind(const TransientQso& qso) const override;

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override;
};
