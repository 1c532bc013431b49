/*
 * Builds a QLError from its texts and code, taking the domain from AppInfo.
 */
#include "platform/Error.h"
#include "platform/AppInfo.h"

QLError QLError::make(const QString& description, const QString& suggestion, int code)
{
    QLError e;
    e.domain = AppInfo::errorDomain();
    e.code = code;
    e.description = description;
    e.recoverySuggestion = suggestion;
    return e;
}
