#pragma once
// The class name of a rules object, as the catalogue names its classes.
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <QString>

#include "contest/ContestRulesBase.h"

// The class registered under another name than its own (QL_REGISTER_CONTEST_RULES_AS) answers with
// the registered name, as the catalogue names it.
inline QString rulesClassName(const ContestRulesBase& rules)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(rules).name(), nullptr, nullptr, &status);
    const QString out = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(rules).name());
    std::free(name);
    if (out == QLatin1String("CzechMemorialContest"))
        return QStringLiteral("MemorialCWContest");
    return out;
}
