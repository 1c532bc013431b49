#pragma once
// One spectrum line of one panadapter display, as the windows receive it, and the sides that
// make and take it.
#include <QList>
#include <QtGlobal>

struct PanadapterData;

// What a frame asks of its radio: its real centre and span (a radio may report them offset,
// for example by the CW pitch on its mini displays).
class PanadapterDataAdjuster {
public:
    virtual ~PanadapterDataAdjuster() = default;
    virtual qint64 adjustedDataFrequency(const PanadapterData& frame) const = 0;
    virtual qint64 adjustedDataSpan(const PanadapterData& frame) const = 0;
};

struct PanadapterData {
    char16_t type = 0; // "A", "B", "Y", "Z" (0 for a type the radio does not offer)
    int vfo = 2;       // 1 for "A" and "Y", else 2
    quint8 sequenceID = 0;
    qint64 rawCenter = 0; // Hz, as received
    qint64 rawSpan = 0;   // Hz, as received
    double referenceLevel = 0;
    bool fullPanadapter = false; // centre and span need no adjusting
    QList<double> samples;       // dB, lowest frequency first
    const PanadapterDataAdjuster* radio = nullptr;

    qint64 center() const
    {
        return (radio && !fullPanadapter) ? radio->adjustedDataFrequency(*this) : rawCenter;
    }
    qint64 span() const { return (radio && !fullPanadapter) ? radio->adjustedDataSpan(*this) : rawSpan; }
};

// A panadapter window: called once per frame, on the data stream's thread.
class PanadapterSubscriber {
public:
    virtual ~PanadapterSubscriber() = default;
    virtual void handlePanadapterData(const PanadapterData& frame) = 0;
};
