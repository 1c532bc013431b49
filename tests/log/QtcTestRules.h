#pragma once
// Rules of a WAE-like contest for the QTC tests: the WAE trait, the entrant's side from the
// contest name ("... Inside" is in Europe). The log's flags, dupes and suspects come from the
// base class: the log tests' TestRules, or general logging for the log child program.
#include "contest/definitions/GeneralLogging.h"

class ChildWaeRules : public GeneralLogging {
    QL_RULES_CLASS(ChildWaeRules)
public:
    static constexpr const char* kName = "Child WAE";
    bool isWAEDC() const override { return true; }
    // Every QSO with a call counts (the child has no country file and keeps real time).
    bool maybeViable(const TransientQso& q, QLError*) const override { return !q.receivedExchange.call().isEmpty(); }
    bool infoIsValid(const TransientQso&, QLError*) const override { return true; }
    bool isExchangeComplete(const TransientQso&, QLError*) const override { return true; }
    bool validateMultipliers(const TransientQso&) const override { return true; }
    bool isValidSentCountyCode(const QString&, QLError*) const override { return true; }
    bool loggedZoneMatchesZoneForCall(const TransientQso&) const override { return true; }
    bool couldBeCountryMultiplier(const TransientQso&) const override { return false; }
    bool couldBeZoneMultiplier(const TransientQso&) const override { return false; }

protected:
    ChildWaeRules(RulesLogContext* log, const QString& name) : GeneralLogging(log, name) {}
};
