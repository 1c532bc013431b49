#pragma once
#include <type_traits>

#include <QtGlobal>

#include "model/TransientQso.h"

// A walk over many QSOs in order that asks the memory for the texts of the QSOs a few places
// ahead. A QSO's texts are three dependent reads away from the record (the exchange's block, its
// slots, then each text's characters); a walk that reads them only when it reaches a QSO waits
// for each read in turn, and over a large log that wait is most of the walk. Here each read is
// asked for a few QSOs before the next one needs it, so all have arrived when the walk gets
// there. The hints change nothing: f sees every element, in order, as it is.
namespace QsoWalk {

constexpr qsizetype kTextsAhead = 4;
constexpr qsizetype kSlotsAhead = 2 * kTextsAhead;
constexpr qsizetype kBlocksAhead = 3 * kTextsAhead;

inline const TransientQso* record(const TransientQso& qso) { return &qso; }
inline const TransientQso* record(const TransientQso* qso) { return qso; }

inline void prefetchBlocks(const TransientQso* qso)
{
    if (qso) {
        qso->sentExchange.prefetchBlock();
        qso->receivedExchange.prefetchBlock();
    }
}

inline void prefetchSlots(const TransientQso* qso)
{
    if (qso) {
        qso->sentExchange.prefetchSlots();
        qso->receivedExchange.prefetchSlots();
    }
}

inline void prefetchTexts(const TransientQso* qso)
{
    if (qso) {
        qso->sentExchange.prefetchTexts();
        qso->receivedExchange.prefetchTexts();
    }
}

// The hints forEach gives as it reaches position i of a walk over the first `count` elements
// of list, for a walk that keeps its own loop (one that writes each record as it goes, say).
// Called for every i in order from 0, it asks for what forEach asks for.
template <typename List>
void prefetchAhead(const List& list, qsizetype i, qsizetype count)
{
    if (i == 0) {
        for (qsizetype k = 0; k < qMin(count, kBlocksAhead); ++k)
            prefetchBlocks(record(list[k]));
    }
    if (i + kBlocksAhead < count)
        prefetchBlocks(record(list[i + kBlocksAhead]));
    if (i + kSlotsAhead < count)
        prefetchSlots(record(list[i + kSlotsAhead]));
    if (i + kTextsAhead < count)
        prefetchTexts(record(list[i + kTextsAhead]));
}

// Calls f(element) for the first `count` elements of list (QSO records or pointers to them, a
// pointer may be null), in order.
template <typename List, typename F>
void forEach(const List& list, qsizetype count, F&& f)
{
    count = qMin(count, qsizetype(list.size()));
    for (qsizetype i = 0; i < count; ++i) {
        prefetchAhead(list, i, count);
        f(list[i]);
    }
}

template <typename List, typename F>
void forEach(const List& list, F&& f)
{
    forEach(list, qsizetype(list.size()), std::forward<F>(f));
}

// The same for a light walk that reads only a text or two of one exchange per QSO (a bonus
// counting sent counties, say): its block alone is asked for, a few QSOs ahead, since more hints
// would cost such a walk more than they save.
template <typename List, typename F>
void forEachReading(Exchange TransientQso::*exchange, const List& list, F&& f)
{
    constexpr qsizetype kAhead = 8;
    const qsizetype count = list.size();
    for (qsizetype i = 0; i < qMin(count, kAhead); ++i) {
        if (const TransientQso* qso = record(list[i]))
            (qso->*exchange).prefetchBlock();
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            if (const TransientQso* qso = record(list[i + kAhead]))
                (qso->*exchange).prefetchBlock();
        }
        f(list[i]);
    }
}

} // namespace QsoWalk
