#pragma once
// One spectrum line of one panadapter display, as the windows receive it, and the sides that
// make and take it.
#include <QList>
#include <QtGlobal>
#include <utility>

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
    // The source's frame counter wraps after this value.
    static constexpr int kMaxSequenceID = 255;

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

    // The bins to show: a radio that narrows the shown span crops the frame to its central
    // bins. A frame without a span (or a radio that knows none yet) is shown whole.
    qsizetype sampleCount() const { return p_sampleCount(span()); }
    qsizetype sampleLocation() const { return p_sampleLocation(span()); }
    // Both at once, asking the radio for the span only once.
    std::pair<qsizetype, qsizetype> sampleRange() const
    {
        const qint64 s = span();
        return {p_sampleLocation(s), p_sampleCount(s)};
    }

    // Serial-number order of frame counters (wrapping after kMaxSequenceID): whether `next`
    // comes after `current`. Half the counter's range ahead counts as later, the rest as older.
    static bool sequenceFollows(quint8 current, quint8 next)
    {
        const int d = (int(next) - int(current) + 256) % 256;
        return d > 0 && d < 128;
    }

    // The shown bin count for a span already asked of the radio.
    qsizetype p_countFor(qint64 s) const { return p_sampleCount(s); }

private:
    qsizetype p_sampleCount(qint64 s) const
    {
        const qsizetype stored = samples.size();
        if (fullPanadapter || s <= 0 || rawSpan <= 0 || s > rawSpan)
            return stored;
        return qsizetype(double(s) / double(rawSpan) * double(stored));
    }
    qsizetype p_sampleLocation(qint64 s) const
    {
        return fullPanadapter ? 0 : (samples.size() - p_sampleCount(s)) / 2;
    }
};

// A panadapter window: called once per frame, on the data stream's thread.
class PanadapterSubscriber {
public:
    virtual ~PanadapterSubscriber() = default;
    virtual void handlePanadapterData(const PanadapterData& frame) = 0;
};
