#include "contest/CallCheck.h"

#include "contest/RulesServices.h"
#include "model/Callsigns.h"

namespace CallCheck {

bool isValidCall(const QString& call, QLError* error)
{
    if (call.isEmpty())
        return failWith(error, QStringLiteral("Invalid call"), QStringLiteral("The call is empty"));
    // Any of the sources below makes a call valid. For a call without a stroke the parser, which
    // needs no service, is asked first; its reasons are only written when no source accepts it.
    const bool plain = !call.contains(QLatin1Char('/'));
    const bool parsed = plain && Callsigns::isValid(call);
    if (parsed)
        return true;
    if (const auto countries = RulesServices::countries()) {
        if (countries->isExactOrAliasCall(call))
            return true;
    }
    if (const auto partials = RulesServices::partialCalls()) {
        if (partials->containsCall(call))
            return true;
    }
    // The parser's answer for a plain call is known already; it is asked again only for its reasons.
    if (plain && !error)
        return false;
    return Callsigns::isValid(call, error);
}

} // namespace CallCheck
