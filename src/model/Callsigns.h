#pragma once
#include <QString>

#include "platform/Error.h"

// Interpreting amateur call signs: which part of a call with slashes is the licensed station
// and which a portable prefix, call area or designator; the duplicate-key form; the prefix
// and call area of prefix multipliers; mobile, portable, maritime-mobile and headquarters
// stations; whether a call is well formed. Stateless apart from fixed lists and patterns
// compiled once; safe from any thread.
class Callsigns {
public:
    struct Parts {
        QString first;
        QString second;
        bool operator==(const Parts& o) const { return first == o.first && second == o.second; }
    };

    // (first, second): second empty means first is the station's own call (with a portable
    // call-area digit put in); otherwise second is the root call. Expects upper case.
    static Parts parseCall(const QString& call);
    static bool ignorePart(const QString& part);
    static QString rootCall(const QString& call);      // "B0GUS" for an empty call
    static QString baseCall(const QString& call);      // null for a null call
    static QString prefixForCall(const QString& call); // null below 3 characters
    static int callAreaForCall(const QString& call);
    static bool isMobileStation(const QString& call);
    static bool isFixedStation(const QString& call);
    static bool isMaritimeMobile(const QString& call);
    static bool isIARU(const QString& call);
    static bool isValid(const QString& call, QLError* error = nullptr);
    static bool isValidRootCall(const QString& call, QLError* error = nullptr);
    // The longest root call taken as valid.
    static constexpr qsizetype kLongestRootCall = 15;

    static QString bogusRootCall() { return QStringLiteral("B0GUS"); }
};
