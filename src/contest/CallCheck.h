#pragma once
#include <QString>

#include "platform/Error.h"

// The call-sign check used by the entry lines, the rules and the log: a call is valid when
// the country file knows it exactly, the user's aliases hold it, the partial-call database
// holds it, or the call-sign parser accepts it.
namespace CallCheck {
bool isValidCall(const QString& call, QLError* error = nullptr);
} // namespace CallCheck
