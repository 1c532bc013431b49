#pragma once
#include <QString>

#include "contest/ContestRulesBase.h"
#include "model/CabrilloFields.h"
#include "model/MultiplierInfo.h"
#include "model/TransientQso.h"

// Small shared pieces of the European and worldwide contest families.
namespace WorldwideSupport {

// A typed text as one Cabrillo column: blanks for control characters, padded on the right and
// cut to the width.
inline QString column(const QString& text, qsizetype width)
{
    return CabrilloFields::field(text, width).left(width);
}

// The own country (myInfo) and the worked one (infoForQso), both known and equal by code or
// by continent.
enum class Relation { Unknown, SameCountry, SameContinent, OtherContinent };
inline Relation relationOf(const ContestRulesBase& rules, const TransientQso& qso)
{
    const MultiplierInfoPtr mine = rules.myInfo();
    const MultiplierInfoPtr theirs = rules.infoForQso(qso);
    if (!mine || !theirs)
        return Relation::Unknown;
    if (mine->code == theirs->code)
        return Relation::SameCountry;
    return mine->continent == theirs->continent ? Relation::SameContinent : Relation::OtherContinent;
}

// The country code of the received call in the rules' list; empty when it has none.
inline QString receivedCountryCode(const ContestRulesBase& rules, const TransientQso& qso)
{
    const MultiplierInfoPtr info = rules.infoForQso(qso);
    return info ? info->code : QString();
}

// Replaces the duration (seconds) of the rules' event template, keeping the rest.
inline void setEventDuration(ContestRulesBase& rules, double seconds)
{
    const ContestEventTemplatePtr current = rules.contestEventTemplate();
    auto changed = current ? std::make_shared<ContestEventTemplate>(*current) : std::make_shared<ContestEventTemplate>();
    changed->setDuration(seconds);
    rules.setContestEventTemplate(changed);
}

} // namespace WorldwideSupport
