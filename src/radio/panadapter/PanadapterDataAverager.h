#pragma once
// The exponential average of successive spectrum frames of one panadapter window. Fed by one
// window on its source's data thread only, so its buffers take no lock; the smoothing factor
// and the reference level are set from the main thread while frames come, so those two are
// atomic and read once per frame.
#include <QString>
#include <atomic>
#include <optional>
#include <vector>

#include "radio/panadapter/PanadapterData.h"

class PanadapterDataAverager {
public:
    static constexpr double kMinimumSmoothing = 1.0;
    static constexpr double kMaximumSmoothing = 10.0;

    PanadapterDataAverager() = default;

    // Clamped to [1, 10]: outside it the weight leaves [0, 1] and the average diverges (0
    // would give log10(0)). Written back under the preference key when one is set.
    void setSmoothingFactor(double factor);
    double smoothingFactor() const { return m_smoothingFactor.load(std::memory_order_relaxed); }
    void setSmoothingFactorPreferenceKey(const QString& key) { m_preferenceKey = key; }
    const QString& smoothingFactorPreferenceKey() const { return m_preferenceKey; }
    static double clampedSmoothingFactor(double factor);

    // The level fresh buffers start from.
    void setReferenceLevel(double level) { m_referenceLevel.store(level, std::memory_order_relaxed); }
    double referenceLevel() const { return m_referenceLevel.load(std::memory_order_relaxed); }

    qsizetype numBins() const { return m_numBins; }
    void setNumBins(qsizetype n);
    void reset();   // both buffers anew, filled with the reference level
    void cleanup(); // releases both buffers

    // Restarts the average when the frame's shape differs from the previous frame's; answers
    // whether it did.
    bool resetIfNeeded(const PanadapterData& frame);
    // Blends one frame in; answers whether the average restarted.
    bool addData(const PanadapterData& frame);
    // A new frame holding the average, with the previous frame's description; none before
    // the first frame.
    std::optional<PanadapterData> averagedData() const;

    const std::vector<double>& averaged() const { return m_averaged; }

private:
    std::atomic<double> m_referenceLevel{-130.0};
    std::atomic<double> m_smoothingFactor{5.0};
    QString m_preferenceKey;
    qsizetype m_numBins = 0;
    std::vector<double> m_averaged;
    std::vector<double> m_previousAveraged;
    std::optional<PanadapterData> m_previous;
    // The previous frame's shape, read once when it came.
    qint64 m_previousSpan = 0;
    qsizetype m_previousCount = 0;
};
