#include "contest/CallCheck.h"

#include "contest/RulesServices.h"
#include "model/Callsigns.h"

namespace CallCheck {

namespace {
// Whether the parser accepts a call without a stroke (its answer then depends on the text
// alone), remembered for the last call each thread asked about: the rules ask about one QSO's
// call several times in a row.
bool parserAcceptsPlainCall(const QString& call)
{
    struct Last {
        QString call;
        bool valid = false;
    };
    thread_local Last last;
    if (last.call.size() == call.size() && !last.call.isNull() && last.call == call)
        return last.valid;
    const bool valid = Callsigns::isValid(call);
    last.call = call;
    last.valid = valid;
    return valid;
}
} // namespace

bool isValidCall(const QString& call, QLError* error)
{
    if (call.isEmpty())
        return failWith(error, QStringLiteral("Invalid call"), QStringLiteral("The call is empty"));
    // Any of the sources below makes a call valid. For a call without a stroke the parser, which
    // needs no service, is asked first; its reasons are only written when no source accepts it.
    const bool plain = !call.contains(QLatin1Char('/'));
    const bool parsed = plain && parserAcceptsPlainCall(call);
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
