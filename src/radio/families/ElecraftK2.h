#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "radio/ModelRadio.h"

// The Elecraft K2: the K3's style of ";"-ended ASCII commands in a much smaller set. Polls VFO
// B and the information reply, follows VFO A, VFO B, the RIT/XIT offset, split and mode, tunes,
// steps the VFOs and the offset and switches CW and sideband. Every command is written at once
// (no queue); no sub receiver, voice messages, text decoding or transmit detection.
class ElecraftK2 : public TextRadioBase {
    Q_OBJECT
public:
    ElecraftK2(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);

    static QString familyName() { return QStringLiteral("ElecraftK2"); }
    static QList<RadioModel> rows();
    // The K2's mode digit as a radio mode: 1 LSB, 2 USB, 3 CW, 7 CW reversed, anything else 9.
    static quint64 mapModeCode(char digit);

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void ritXitClear() override;
    void ritXitUp() override;
    void ritXitDown() override;
    void ritXitReverse() override;
    void vfoBToA() override;
    void vfoReverse() override;
    void vfoAUp() override;
    void vfoADown() override;
    void vfoBUp() override;
    void vfoBDown() override;
    void toggleSpotTone() override;
    void changeModeToCW() override;
    void changeModeToSSB() override;

    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    qint64 offset() const { return m_offset; }
    bool ritIsOn() const { return m_ritOn; }
    bool xitIsOn() const { return m_xitOn; }
    bool splitIsOn() const { return m_splitOn; }
    void setSplitIsOn(bool on) { m_splitOn = on; }

protected:
    void handleReply(const QByteArray& reply) override;

private:
    void p_endOfRead();
    void p_examine(const QByteArray& piece);
    QString p_step(bool up) const;

    QList<QByteArray> m_pieces; // the replies of the read being handled
    quint64 m_vfoA = 0;
    quint64 m_vfoB = 0;
    qint64 m_offset = 0;
    bool m_ritOn = false;
    bool m_xitOn = false;
    bool m_splitOn = false;
};
