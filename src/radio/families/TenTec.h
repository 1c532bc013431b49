#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

#include "devices/civ/CivParser.h"
#include "radio/ModelRadio.h"

// The Ten-Tec transceivers, each with a protocol of its own.

// "TenTec Omni VII": ASCII command letters with four-byte binary frequencies; a reply ends
// with a CR, and the bytes up to it are read as one reply by their first letter.
class TenTecOmni7 : public BinaryRadioBase {
    Q_OBJECT
public:
    TenTecOmni7(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);

    static QByteArray frequencyField(quint64 hz); // unsigned 32-bit big-endian hertz
    static quint64 mapModeCode(char digit);

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void changeModeToCW() override;
    void changeModeToSSB() override;
    void vfoBToA() override;
    void vfoReverse() override;

    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    bool splitIsOn() const { return m_splitOn; }

protected:
    void transportDidOpen() override;
    void handleReply(const QByteArray& reply) override;

private:
    void p_endOfRead();
    void p_sideband(quint64 txHz);
    QByteArray m_reply; // the pieces of this read, up to its last CR
    quint64 m_vfoA = 0;
    quint64 m_vfoB = 0;
    bool m_splitOn = false;
};

// "TenTec Eagle": CR-ended ASCII lines.
class TenTecEagle : public TextRadioBase {
    Q_OBJECT
public:
    TenTecEagle(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);

    static quint64 mapModeCode(int digit);

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void changeModeToCW() override;
    void changeModeToSSB() override;

    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    bool isTransceive() const { return m_isTransceive; }

protected:
    void transportDidOpen() override;
    void handleReply(const QByteArray& line) override;

private:
    void handlePotentialFrequencyChanges();
    void handlePotentialModeChange(int digit);
    void p_sideband(quint64 txHz);
    quint64 m_vfoA = 0;
    quint64 m_vfoB = 0;
    bool m_isTransceive = true;
};

// "TenTec Omni VI": frames of the CI-V style to address 04 from E0, cut by the program's
// CI-V stream parser once 16 bytes are at hand.
class TenTecOmni6 : public BinaryRadioBase, private CIV::RespHandler {
    Q_OBJECT
public:
    TenTecOmni6(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);

    // Five packed BCD bytes, least significant pair first.
    static QByteArray frequencyField(quint64 hz);
    static quint64 mapModeCode(quint8 code);

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void changeModeToCW() override;
    void changeModeToSSB() override;
    void vfoBToA() override;
    void vfoReverse() override;
    QString connectionProperties() const override;

    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    int activeVfo() const { return m_activeVfo; }
    bool splitIsOn() const { return m_splitOn; }
    qsizetype buffered() const { return m_pending.size() + m_parser->pendingData().size(); }

protected:
    void transportDidOpen() override;
    void handleReply(const QByteArray& chunk) override;

private:
    void handlePacket(const CIV::RawPacketPtr& packet) override;
    void p_sideband(quint64 txHz);
    QByteArray frame(const QByteArray& body) const;

    std::unique_ptr<CIV::RespParser> m_parser;
    QByteArray m_pending; // bytes not yet given to the parser (fewer than 16 in all)
    quint64 m_vfoA = 0;
    quint64 m_vfoB = 0;
    int m_activeVfo = 0;
    bool m_splitOn = false;
};

namespace TenTecFamily {
QList<RadioModel> rows();
} // namespace TenTecFamily
