#pragma once
#include "radio/Radio.h"
#include "radio/RadioDelegate.h"

// A radio type whose driver is not part of this build: enabling reports why, as a
// communication error, and nothing is opened.
class UnavailableRadio : public Radio {
    Q_OBJECT
public:
    UnavailableRadio(const QString& typeName, int which, RadioDelegate* delegate, QObject* parent = nullptr);
    void changeReceiveFrequency(quint64, quint64, const QString&) override {}
    void enable() override;
    void disable() override {}
    QString connectionProperties() const override { return {}; }

    // Reports `text` to the radio's delegate as a communication error, on the next turn of
    // the main loop (the hub is still enabling the radio when enable() runs).
    static void reportNotBuilt(Radio* radio, const QString& text);
};
