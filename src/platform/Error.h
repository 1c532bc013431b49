#pragma once
#include <QString>
#include <QStringList>

// The error record every check and operation reports: a domain (the bundle identifier
// in lower case), a code, a short title as description and the detail as recovery suggestion.
struct QLError {
    QString domain;
    int code = 0;
    QString description;
    QString recoverySuggestion;
    QStringList buttons;  // optional alert buttons, first is the default

    bool isNull() const { return description.isEmpty() && recoverySuggestion.isEmpty() && code == 0; }
    QString localizedDescription() const { return description; }

    static QLError make(const QString& description, const QString& suggestion = {}, int code = 0);
};

// Fills *error when error is not null; returns false so checks can `return fail(...)`.
inline bool failWith(QLError* error, const QString& description, const QString& suggestion = {}, int code = 0)
{
    if (error)
        *error = QLError::make(description, suggestion, code);
    return false;
}
