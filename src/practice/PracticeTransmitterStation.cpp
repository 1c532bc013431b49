#include "practice/PracticeTransmitterStation.h"

#include "contest/ContestRulesBase.h"
#include "platform/UserDefaults.h"
#include "practice/PracticeEnvironment.h"

namespace {
std::optional<bool> operatorInside()
{
    const auto& rules = PracticeEnvironment::current().rules;
    if (rules && rules->isInside())
        return true;
    if (rules && rules->isOutside())
        return false;
    return std::nullopt;
}
} // namespace

PracticeTransmitterStation::PracticeTransmitterStation(const QString& call, quint64 band, qint64 mode, int radio)
    : SimulatedStation(call, band, mode, operatorInside(),
                       PracticeEnvironment::current().radioState(radio).hasSubReceiver),
      m_radio(radio)
{
}

void PracticeTransmitterStation::startStation()
{
    SimulatedStation::startStation();
    m_qrzStations = {};
    updateFrequenciesFromRadio();
    const UserDefaults& d = UserDefaults::standard();
    const bool second = m_radio == 1;
    m_source->setWpm(uint64_t(std::max<qint64>(5, d.integer(second ? QStringLiteral("WKRadio2Speed")
                                                                   : QStringLiteral("WKRadio1Speed")))));
    m_source->setPitch(uint64_t(std::max<qint64>(100, d.integer(second ? QStringLiteral("PracticeRadioTwoTransmitPitchHz")
                                                                      : QStringLiteral("PracticeRadioOneTransmitPitchHz")))));
    m_source->setAmplitude(float(d.doubleValue(second ? QStringLiteral("PracticeRadioTwoTransmitAmplitudePercent")
                                                      : QStringLiteral("PracticeRadioOneTransmitAmplitudePercent"))
                                 / 100.0));
}

void PracticeTransmitterStation::updateFrequenciesFromRadio()
{
    const PracticeRadioState state = PracticeEnvironment::current().radioState(m_radio);
    m_txFrequency = state.txFrequency;
    m_rxFrequency = state.mainReceiveFrequency ? state.mainReceiveFrequency : state.txFrequency;
    m_rxSubFrequency = state.subReceiveFrequency;
}

void PracticeTransmitterStation::handleMessage(const PracticeMessagePtr& item)
{
    if (PracticeMessageDecoder::messageIsHisCall(*item, role()))
        if (auto caller = std::dynamic_pointer_cast<SimulatedStation>(item->txStation))
            addQrzStation(caller);
}

MorseOpcodeRef PracticeTransmitterStation::transmit(qint64 messageID, const QString& text, const QVariantMap& info)
{
    return sendMessage(createMessage(messageID, text, info), role(), 0.0, false);
}

void PracticeTransmitterStation::markQsoStarted()
{
    m_inQSO = true;
    updateMaxCallers();
}

void PracticeTransmitterStation::markQsoComplete()
{
    m_sawtoothStationsWorked += 1;
    m_inQSO = false;
    updateMaxCallers();
}
