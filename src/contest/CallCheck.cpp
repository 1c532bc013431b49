#include "contest/CallCheck.h"

#include "contest/RulesServices.h"
#include "model/Callsigns.h"

namespace CallCheck {

bool isValidCall(const QString& call, QLError* error)
{
    if (call.isEmpty())
        return failWith(error, QStringLiteral("Invalid call"), QStringLiteral("The call is empty"));
    if (const auto countries = RulesServices::countries()) {
        if (countries->isExactOrAliasCall(call))
            return true;
    }
    if (const auto partials = RulesServices::partialCalls()) {
        if (partials->containsCall(call))
            return true;
    }
    return Callsigns::isValid(call, error);
}

} // namespace CallCheck
