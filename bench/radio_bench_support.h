#pragma once
// What the radio driver benchmarks share: the application object the drivers need, a delegate
// that does nothing, and a driver of a type made through the type table.
#include <memory>
#include <QCoreApplication>

#include "radio/Radio.h"
#include "radio/RadioDelegate.h"
#include "radio/RadioTypes.h"

namespace RadioBench {

inline QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "radio_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

class NoOpDelegate : public RadioDelegate {
public:
    void modeDidChange(quint64, Radio*) override {}
    void mainReceiveFrequencyDidChange(quint64, Radio*) override {}
    void subReceiveFrequencyDidChange(quint64, Radio*) override {}
    void transmitFrequencyDidChange(quint64, Radio*, int, int) override {}
    void didReceivedDecodedText(const QString&) override {}
    void radioDidEncounterError(int, const QLError&) override {}
    void portWasRemovedFromSystem(SerialPort*, int) override {}
    void radioDidEnable(int) override {}
    void radioDidDisable(int) override {}
    void radioPortDidClose(int) override {}
    void radioDidNotRespond(int, double) override {}
};

// The driver the type table makes for the type, as radio 1 (null when it is not a Driver).
template <typename Driver>
std::unique_ptr<Driver> make(const QString& type, RadioDelegate* delegate)
{
    application();
    Radio* r = RadioTypes::factoryFor(type)(*RadioTypes::model(type),
                                            {type, QStringLiteral("Radio1PortName"), 0, delegate, 0});
    return std::unique_ptr<Driver>(qobject_cast<Driver*>(r));
}

} // namespace RadioBench
