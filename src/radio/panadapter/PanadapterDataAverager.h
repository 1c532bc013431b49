#pragma once
// The exponential average of successive spectrum frames of one panadapter window. Fed by one
// window on its source's data thread only, so it takes no lock.
#include <QString>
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
    double smoothingFactor() const { return m_smoothingFactor; }
    void setSmoothingFactorPreferenceKey(const QString& key) { m_preferenceKey = key; }
    const QString& smoothingFactorPreferenceKey() const { return m_preferenceKey; }
    static double clampedSmoothingFactor(double factor);

    // The level fresh buffers start from.
    void setReferenceLevel(double level) { m_referenceLevel = level; }
    double referenceLevel() const { return m_referenceLevel; }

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
    double m_referenceLevel = -130.0;
    double m_smoothingFactor = 5.0;
    QString m_preferenceKey;
    qsizetype m_numBins = 0;
    std::vector<double> m_averaged;
    std::vector<double> m_previousAveraged;
    std::optional<PanadapterData> m_previous;
    // The previous frame's shape, read once when it came.
    qint64 m_previousSpan = 0;
    qsizetype m_previousCount = 0;
};
