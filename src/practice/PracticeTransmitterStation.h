#pragma once
// The operator's own station on the simulated band, one per radio: its frequencies follow the
// radio and what it sends is given to it (by the message engine in the program, by a script in
// tests) rather than chosen by a role. This is the part the band, the roles and the station
// manager rely on: it is heard and hears like any station and collects the stations calling it.
#include "practice/SimulatedStation.h"

class PracticeTransmitterStation : public SimulatedStation {
public:
    PracticeTransmitterStation(const QString& call, quint64 band, qint64 mode, int radio);

    bool isUserStation() const override { return true; }
    qint64 radio() const override { return m_radio; }
    QString className() const override { return QStringLiteral("PracticeTransmitterStation"); }
    qint64 role() const override { return m_role; }
    void setRole(qint64 role) { m_role = role; }
    bool inQSO() const override { return m_inQSO; }
    // A QSO of the operator starts or ends: the saw-tooth count and the caller limit follow.
    void markQsoStarted();
    void markQsoComplete();

    void startStation() override;
    // Reads the radio's frequencies again.
    void updateFrequenciesFromRadio();
    void handleMessage(const PracticeMessagePtr& item) override;
    // Keys a message of the given number and text in the station's role.
    MorseOpcodeRef transmit(qint64 messageID, const QString& text, const QVariantMap& info = {});

private:
    int m_radio = 0;
    qint64 m_role = PracticeRole::Run;
    bool m_inQSO = false;
};
