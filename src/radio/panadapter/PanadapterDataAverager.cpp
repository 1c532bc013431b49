/*
 * Keeps a running average of a window's spectrum, bin by bin, in the dB values of the frames.
 * addData sizes the buffers to the frame, restarts them if the frame's shape has changed, then
 * blends the frame in; averagedData copies the result out under the last frame's description.
 * Fresh buffers hold the reference level, so the trace moves from there towards the signal over
 * the following frames.
 */
#include "radio/panadapter/PanadapterDataAverager.h"

#include "platform/UserDefaults.h"

#include <cmath>

double PanadapterDataAverager::clampedSmoothingFactor(double factor)
{
    // Catches NaN as well as the infinities, since qBound cannot order a NaN; the answer is the
    // default factor.
    if (!std::isfinite(factor))
        return 5.0;
    return qBound(kMinimumSmoothing, factor, kMaximumSmoothing);
}

void PanadapterDataAverager::setSmoothingFactor(double factor)
{
    const double clamped = clampedSmoothingFactor(factor);
    m_smoothingFactor.store(clamped, std::memory_order_relaxed);
    if (!m_preferenceKey.isEmpty())
        UserDefaults::standard().setDouble(m_preferenceKey, clamped);
}

void PanadapterDataAverager::setNumBins(qsizetype n)
{
    cleanup();
    m_numBins = qMax<qsizetype>(0, n);
    reset();
}

void PanadapterDataAverager::reset()
{
    if (m_numBins == 0)
        return;
    const double level = referenceLevel();
    m_averaged.assign(size_t(m_numBins), level);
    m_previousAveraged.assign(size_t(m_numBins), level);
}

void PanadapterDataAverager::cleanup()
{
    m_averaged = {};
    m_previousAveraged = {};
}

bool PanadapterDataAverager::resetIfNeeded(const PanadapterData& frame)
{
    const qint64 span = frame.span();
    const qsizetype count = frame.p_countFor(span);
    bool restart = false;
    if (m_previous) {
        const PanadapterData& p = *m_previous;
        restart = p.type != frame.type || p.radio != frame.radio || p.vfo != frame.vfo || m_previousSpan != span
               || m_previousCount != count;
        if (restart) {
            cleanup();
            reset();
        }
    }
    m_previous = frame;
    // Kept as answered now: the radio could give another span for the same old frame later, and
    // the comparison would then miss the change.
    m_previousSpan = span;
    m_previousCount = count;
    return restart;
}

bool PanadapterDataAverager::addData(const PanadapterData& frame)
{
    if (frame.samples.size() != m_numBins)
        setNumBins(frame.samples.size());
    const bool restarted = resetIfNeeded(frame);
    // The old average weighs log10(factor), the new frame the rest: 5 gives about 0.699 and 0.301,
    // so a bin at -130 fed -100 moves to about -121. At 1 the frame replaces the average; at 10 it
    // has no effect.
    const double a = std::log10(smoothingFactor());
    const double b = 1.0 - a;
    const double* in = frame.samples.constData();
    double* avg = m_averaged.data();
    double* prev = m_previousAveraged.data();
    for (qsizetype i = 0; i < m_numBins; ++i) {
        // Multiply-adds the compiler can vectorise (std::fma is a library call without FMA
        // instructions).
        const double v = a * prev[i] + b * in[i];
        avg[i] = v;
        prev[i] = v;
    }
    return restarted;
}

std::optional<PanadapterData> PanadapterDataAverager::averagedData() const
{
    if (!m_previous)
        return std::nullopt;
    PanadapterData out;
    out.type = m_previous->type;
    out.radio = m_previous->radio;
    out.vfo = m_previous->vfo;
    out.sequenceID = m_previous->sequenceID;
    out.rawCenter = m_previous->rawCenter;
    out.rawSpan = m_previous->rawSpan;
    out.referenceLevel = m_previous->referenceLevel;
    out.fullPanadapter = m_previous->fullPanadapter;
    out.samples = QList<double>(m_averaged.begin(), m_averaged.end());
    return out;
}
