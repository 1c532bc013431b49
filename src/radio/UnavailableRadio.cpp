/*
 * Stands in for a radio that has no driver: enabling it posts an error to the delegate and opens
 * nothing.
 */
#include "radio/UnavailableRadio.h"

#include "platform/Dispatch.h"

#include <QPointer>

UnavailableRadio::UnavailableRadio(const QString& typeName, int which, RadioDelegate* delegate,
                                   QObject* parent)
    : Radio(parent)
{
    setRadioTypeName(typeName);
    setWhichRadio(which);
    setRadioDelegate(delegate);
    setRadioMode(4);
}

void UnavailableRadio::enable()
{
    reportNotBuilt(this, QStringLiteral("%1 control is not built yet").arg(radioTypeName()));
}

void UnavailableRadio::reportNotBuilt(Radio* radio, const QString& text)
{
    // The radio may be deleted before the posted lambda runs; the guard then reads null and the
    // report is dropped.
    QPointer<Radio> guard(radio);
    Dispatch::onMain([guard, text] {
        if (guard && guard->radioDelegate())
            guard->radioDelegate()->radioDidEncounterError(int(guard->whichRadio()), QLError::make(text));
    });
}
