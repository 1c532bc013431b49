// The line's side of the field keyboards: a delegate per field, and the focus and cursor
// requests the delegates make of the view.
#include "entry/CallEntryDelegate.h"
#include "entry/QsoEntryController.h"
#include "entry/QsoEntryDelegate.h"

QsoEntryDelegate& QsoEntryController::delegateForTag(int tag) const
{
    if (tag == 0)
        return *m_callDelegate;
    const int slot = (tag > 0 && tag <= 13) ? tag : 14;
    if (!m_delegates[slot])
        m_delegates[slot] =
            QsoEntryDelegate::makeForTag(const_cast<QsoEntryController*>(this), slot == 14 ? -1 : tag);
    return *m_delegates[slot];
}

void QsoEntryController::clearFieldHighlight(int tag)
{
    if (m_highlighted.remove(tag))
        emit displayChanged();
}

void QsoEntryController::requestFieldFocus(int tag)
{
    emit endEditingRequested();
    emit focusFieldRequested(tag);
}

void QsoEntryController::requestSelection(int tag, const EntrySelection& selection)
{
    emit selectionRequested(tag, selection.start, selection.length);
}
