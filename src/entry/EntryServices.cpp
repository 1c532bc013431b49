#include "entry/EntryServices.h"

#include <QRegularExpression>
#include <QStringList>

EntryServices& EntryServices::shared()
{
    static EntryServices services;
    return services;
}

void EntryServices::reset()
{
    *this = EntryServices();
}

bool EntryServices::callIsValid(const QString& call) const
{
    if (call.isEmpty())
        return false;
    return isValidCall ? isValidCall(call) : looksLikeCall(call);
}

bool EntryServices::looksLikeCall(const QString& call)
{
    // A prefix with a letter, the call-area digits and a suffix of letters; portable parts of
    // up to four letters or digits on either side.
    static const QRegularExpression base(QStringLiteral("^[0-9]?[A-Z]{1,2}[0-9]{1,4}[A-Z]{1,4}$"));
    static const QRegularExpression part(QStringLiteral("^[A-Z0-9]{1,4}$"));
    if (call.size() < 3 || call.size() > 15)
        return false;
    const QStringList parts = call.split(u'/');
    if (parts.size() > 3)
        return false;
    int bases = 0;
    for (const QString& p : parts) {
        if (base.match(p).hasMatch())
            ++bases;
        else if (!part.match(p).hasMatch())
            return false;
    }
    return bases >= 1;
}
