#pragma once
#include <array>
#include <functional>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "radio/ModelRadio.h"

// The FTdx-3000, with and without its voice recorder ("FTdx-3000", "FTdx-3000 NO DVR"). The
// radio runs in auto-information mode and reports its own changes between the polls; receive
// and transmit VFO are followed apart; the clarifier and VFO A step faster the longer they are
// stepped in quick succession; messages play with break-in on.
class YaesuFTDX3000 : public TextRadioBase {
    Q_OBJECT
public:
    // The family's two models: the radio with its recorder, and without.
    struct Row {
        QString name;
        int place = 0;
        bool recorder = true;
    };

    YaesuFTDX3000(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);

    static QString familyName() { return QStringLiteral("YaesuFTDX3000"); }
    static const QList<Row>& table();
    // The row of a type name (the radio with its recorder for a name outside the table).
    static const Row& rowFor(const QString& typeName);
    static QList<RadioModel> rows();
    static quint64 mapModeCode(char code);
    // The fast-step counters of the class, one each for ritXitUp, ritXitDown, vfoAUp, vfoADown.
    static std::array<qint64, 4>& fastStepCounters(bool withRecorder);

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void changeSubReceiverFrequency(quint64, const QString&) override {}
    void changeModeToCW() override;
    void changeModeToSSB() override;
    void changeModeToFSK() override;
    void subModeDidChange(int subMode) override;
    void ritXitClear() override;
    void ritXitUp() override;
    void ritXitDown() override;
    void ritXitReverse() override;
    void vfoAToB() override;
    void vfoBToA() override;
    void vfoAUp() override;
    void vfoADown() override;
    void vfoBUp() override;
    void vfoBDown() override;
    void vfoReverse() override;
    void changeBand(int band) override;
    void stopTransmitting() override;
    void changeSetPower(const QVariant& watts) override;
    bool playDVRMessage(int n) override;
    void recordDVRMessage(int n) override;
    bool hasDVRPlayRepeat() const override { return false; }
    bool isPlaying() const { return m_isPlaying; }

    enum Step { RitUp, RitDown, VfoUp, VfoDown };
    // One accelerated step at `now`: the ring, the counter and the multiplier move as a call
    // does, and the command text comes back unsent (empty when the step is dropped).
    QString stepCommand(Step step, const QDateTime& now);

    bool withRecorder() const { return m_withRecorder; }
    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    qint64 offset() const { return m_offset; }
    bool ritIsOn() const { return m_ritOn; }
    bool xitIsOn() const { return m_xitOn; }
    int rxVfo() const { return m_rxVfo; }
    int txVfo() const { return m_txVfo; }
    int cwStep() const { return m_cwStep; }
    int ssbStep() const { return m_ssbStep; }
    bool isRecording() const { return m_isRecording; }
    bool isBreakin() const { return m_isBreakin; }

    // The write seam: when set, every command text goes here in place of the port.
    void setWriteTap(std::function<void(const QByteArray&)> tap) { m_writeTap = std::move(tap); }

protected:
    void handleReply(const QByteArray& reply) override;
    void transportDidOpen() override;

private:
    static RadioModel p_typeRow(const QString& name, int place, bool withRecorder);
    void p_send(const QString& text);
    void p_endOfRead(const QByteArray& bytes);
    void p_decode(QByteArrayView part);
    void p_report();
    void p_step(Step step);

    const bool m_withRecorder;
    bool m_ritOn = false;
    bool m_xitOn = false;
    qint64 m_offset = 0;
    quint64 m_vfoA = 0;
    quint64 m_vfoB = 0;
    int m_rxVfo = 0;
    int m_txVfo = 0;
    bool m_isPlaying = false;
    bool m_isRecording = false;
    bool m_isBreakin = false;
    int m_cwStep = 10;
    int m_ssbStep = 10;
    // Times as milliseconds since 1970.
    qint64 m_lastChanged = 0;
    bool m_hasChanged = false; // no step yet
    static constexpr int kRing = 150;
    std::array<qint64, kRing> m_ritChanged{};
    std::array<qint64, kRing> m_vfoChanged{};
    int m_ritIndex = 1;
    int m_vfoIndex = 1;
    quint64 m_lastMain = 0;
    quint64 m_lastTransmit = 0;
    std::function<void(const QByteArray&)> m_writeTap;
};
