#pragma once
// The operating position over a log however a test holds it.
#include <memory>

#include "entry/LogSession.h"
#include "entry/OperatingPosition.h"

inline OperatingPosition* positionOf(const Log* log)
{
    return OperatingPosition::forLog(log);
}
inline OperatingPosition* positionOf(const Log& log)
{
    return OperatingPosition::forLog(&log);
}
inline OperatingPosition* positionOf(const std::unique_ptr<Log>& log)
{
    return OperatingPosition::forLog(log.get());
}
inline OperatingPosition* positionOf(const LogSession& session)
{
    return session.position();
}
