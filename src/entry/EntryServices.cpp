/*
 * Provides the shared services and judges calls: empty ones fail, others go to the given check or,
 * without one, to the built-in parser.
 */
#include "entry/EntryServices.h"

#include "model/Callsigns.h"

EntryServices& EntryServices::shared()
{
    static EntryServices services;
    return services;
}

void EntryServices::reset()
{
    *this = EntryServices();
}

bool EntryServices::callIsValid(const QString& call, const std::function<bool(const QString&)>& check)
{
    if (call.isEmpty())
        return false;
    return check ? check(call) : looksLikeCall(call);
}

bool EntryServices::looksLikeCall(const QString& call)
{
    return Callsigns::isValid(call);
}
