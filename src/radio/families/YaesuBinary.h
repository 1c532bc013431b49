#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "radio/ModelRadio.h"

// The Yaesu radios of the binary CAT protocol: every command is a block of five bytes (four
// parameters, then the opcode), and a read is answered with a fixed-length binary record. One
// class per protocol variant; the model rows give the line, the poll block and the bands.
class YaesuBinaryRadio : public BinaryRadioBase {
    Q_OBJECT
public:
    // The blocks a variant sends for the modes; an empty block is one it does not have.
    struct ModeBlocks {
        QByteArray cwUpper, cwLower, lsb, usb, fm;
    };

    YaesuBinaryRadio(const RadioModel& model, const RadioTypes::RadioSlot& slot, bool bigEndian, ModeBlocks blocks,
                     QObject* parent = nullptr);

    // The four frequency bytes of a command: tens of hertz as eight packed BCD digits, the
    // 100 MHz pair first (big-endian) or last (little-endian).
    static QByteArray frequencyBytes(quint64 hz, bool bigEndian);
    // Bytes 0 to 3 of a five-byte record as tens of hertz (big-endian packed BCD), in hertz;
    // false for a nibble above 9.
    static bool decodeBcdRecord(QByteArrayView record, quint64* hz);
    static QByteArray block(quint8 p1, quint8 p2, quint8 p3, quint8 p4, quint8 opcode);

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void changeModeToCW() override;
    void changeModeToSSB() override;
    void changeModeToFM() override;

protected:
    // The frequency blocks of a change, in sending order.
    virtual QList<QByteArray> frequencyBlocks(quint64 rx, quint64 tx) const = 0;
    QByteArray bcd(quint64 hz) const { return frequencyBytes(hz, m_bigEndian); }
    // Sends the sideband block for a transmit frequency.
    void sendSideband(quint64 txHz);

private:
    bool m_bigEndian;
    ModeBlocks m_blocks;
};

// "FT-847": five-byte records; the first record of a read is taken and the rest of the read
// dropped. CAT is switched on when the port opens.
class YaesuFT847 : public YaesuBinaryRadio {
    Q_OBJECT
public:
    YaesuFT847(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    static quint64 mapModeCode(quint8 code);

protected:
    QList<QByteArray> frequencyBlocks(quint64 rx, quint64 tx) const override;
    void transportDidOpen() override;
    void handleReply(const QByteArray& reply) override;

private:
    bool m_tookRecord = false;
};

// "FT-857", "FT-897": every five-byte record of a read is decoded; bytes left over are dropped
// at the next poll.
class YaesuFT897 : public YaesuBinaryRadio {
    Q_OBJECT
public:
    YaesuFT897(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    static quint64 mapModeCode(quint8 code);

protected:
    QList<QByteArray> frequencyBlocks(quint64 rx, quint64 tx) const override;
    void handleReply(const QByteArray& reply) override;
};

// "FT-817", "FT-818": only a read of exactly five bytes is a record.
class YaesuFT817 : public YaesuBinaryRadio {
    Q_OBJECT
public:
    YaesuFT817(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    static quint64 mapModeCode(quint8 code);

protected:
    QList<QByteArray> frequencyBlocks(quint64 rx, quint64 tx) const override;
    void handleReply(const QByteArray& reply) override;
};

// "FT-100": only a read of exactly sixteen bytes is a record; the records alternate VFO A and
// VFO B.
class YaesuFT100 : public YaesuBinaryRadio {
    Q_OBJECT
public:
    YaesuFT100(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    static quint64 mapModeCode(quint8 code);
    // Bytes 1 to 4 of a record: a count of 1.25 Hz steps, in hertz.
    static quint64 decodeFrequency(QByteArrayView record);
    bool isSecondStatusResponse() const { return m_second; }

protected:
    QList<QByteArray> frequencyBlocks(quint64 rx, quint64 tx) const override;
    void transportDidOpen() override;
    void handleReply(const QByteArray& reply) override;

private:
    bool m_second = false;
    quint64 m_vfoA = 0;
    quint64 m_vfoB = 0;
};

// "FT-1000D": sixteen-byte records cut from the stream, each setting VFO A.
class YaesuFT1000 : public YaesuBinaryRadio {
    Q_OBJECT
public:
    YaesuFT1000(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    static quint64 mapModeCode(quint8 code);
    // Bytes 1 to 3 (tens of hertz), with the clarifier offset of bytes 5 and 6 when bit 1 of
    // byte 4 is set, in hertz.
    static quint64 decodeFrequency(QByteArrayView record);
    void ritXitClear() override;

protected:
    QList<QByteArray> frequencyBlocks(quint64 rx, quint64 tx) const override;
    void transportDidOpen() override;
    void handleReply(const QByteArray& reply) override;
    virtual quint64 recordFrequency(QByteArrayView record) const { return decodeFrequency(record); }
    virtual quint64 recordMode(QByteArrayView record) const { return mapModeCode(quint8(record[7]) & 0x0F); }
};

// "FT-1000MP": the FT-1000D's protocol with a frequency of 0.625 Hz steps.
class YaesuFT1000MP : public YaesuFT1000 {
    Q_OBJECT
public:
    YaesuFT1000MP(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    static quint64 mapModeCode(quint8 code);
    static quint64 decodeFrequency(QByteArrayView record);

protected:
    quint64 recordFrequency(QByteArrayView record) const override { return decodeFrequency(record); }
    quint64 recordMode(QByteArrayView record) const override { return mapModeCode(quint8(record[7]) & 0x07); }
};

namespace YaesuBinaryFamily {
// The rows of every binary Yaesu model.
QList<RadioModel> rows();
} // namespace YaesuBinaryFamily
