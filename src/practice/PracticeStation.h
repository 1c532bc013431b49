#pragma once
// What the simulator's messages, pile-ups and judging know of a simulated station: its call,
// where it transmits and its pitch offset. The stations themselves implement it.
#include <QMetaType>
#include <QString>
#include <memory>

class PracticeStation {
public:
    virtual ~PracticeStation() = default;
    virtual QString call() const = 0;
    virtual quint64 txFrequency() const = 0;
    virtual double pitchOffsetInCents() const { return 0; }

    // A frequency in megahertz as the debug lines print it ("14.025000").
    static QString formatFrequencyMHz(quint64 hertz);
};
using PracticeStationPtr = std::shared_ptr<PracticeStation>;
Q_DECLARE_METATYPE(PracticeStationPtr)
