/*
 * Remembers the last span mode per panadapter and radio in a process-wide table. A valid change is
 * stored before it is posted, so spanMode already returns the new value to observers; repeating
 * the same mode posts again.
 */
#include "display/PanadapterController.h"

#include <QHash>

#include "platform/NotificationCenter.h"

namespace {
QHash<quint32, int>& spans()
{
    static QHash<quint32, int> s;
    return s;
}
quint32 slot(char16_t panadapter, int radio)
{
    // The radio fills the low byte, so 'A' on radio 1 becomes 0x4101.
    return (quint32(panadapter) << 8) | quint32(radio & 0xff);
}
} // namespace

void PanadapterController::changeSpanMode(char16_t panadapter, int radio, int spanMode)
{
    if (spanMode < 0 || spanMode > 3 || (radio != 0 && radio != 1))
        return;
    spans().insert(slot(panadapter, radio), spanMode);
    const int vfo = (panadapter == u'B' || panadapter == u'Z') ? 2 : 1;
    NotificationCenter::defaultCenter().post(kSpanWidthDidChangeNotification, nullptr,
                                             {{QStringLiteral("PanSpanMode"), spanMode},
                                              {QStringLiteral("WhichRadio"), radio},
                                              {QStringLiteral("WhichVFO"), vfo}});
}

int PanadapterController::spanMode(char16_t panadapter, int radio)
{
    return spans().value(slot(panadapter, radio), -1);
}
