#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "radio/ModelRadio.h"

// The RGO One and the TX-500: two small transceivers on a subset of the Kenwood text protocol.
// Polled with "FA;FB;IF;FT;" every 0.1 s; VFO A receives, VFO B serves for split only. The two
// differ only in line speed and bands.
class RgoTx500Radio : public TextRadioBase {
    Q_OBJECT
public:
    RgoTx500Radio(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);

    static QString rgoFamilyName() { return QStringLiteral("RgoOne"); }
    static QString tx500FamilyName() { return QStringLiteral("Tx500"); }
    static RadioModel rgoRow();
    static RadioModel tx500Row();
    // The mode digit of the information reply as a radio mode.
    static quint64 mapModeCode(char digit);

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void changeModeToCW() override;
    void changeModeToSSB() override;
    void vfoBToA() override;
    void vfoAUp() override;
    void vfoADown() override;
    void vfoBUp() override;
    void vfoBDown() override;
    void vfoReverse() override;
    void stopTransmitting() override;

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
    void p_endOfRead(const QByteArray& bytes);
    void p_examine(QByteArrayView reply);
    void p_tuneA(qint64 hz);
    void p_tuneB(qint64 hz);

    QList<QByteArray> m_pieces;
    quint64 m_vfoA = 0;
    quint64 m_vfoB = 0;
    qint64 m_offset = 0;
    bool m_ritOn = false;
    bool m_xitOn = false;
    bool m_splitOn = false;
};
