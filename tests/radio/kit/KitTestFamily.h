#pragma once
// The kit's own driver families, one row per model: a small text protocol of ";"-terminated
// ASCII commands, and a small binary one of five-byte blocks. A new model is one row here and
// one transcript in transcripts/.
#include "radio/ModelRadio.h"
#include "radio/RadioBands.h"
#include "radio/RadioTypes.h"

namespace radiokit {

class KitTestRadio : public TextRadioBase {
public:
    using TextRadioBase::TextRadioBase;

    void changeReceiveFrequency(quint64 rx, quint64, const QString&) override
    {
        sendCommand(QStringLiteral("FA%1;").arg(rx, 11, 10, QLatin1Char('0')));
    }
    void transmitFocusDidChange(int focus) override { sendCommand(QStringLiteral("FR%1;").arg(focus)); }

protected:
    void transportDidOpen() override { sendCommand(QStringLiteral("AI0;")); }
    void handleReply(const QByteArray& reply) override
    {
        if (reply.startsWith("FA") && reply.size() == 14) {
            bool ok = false;
            const quint64 hz = reply.mid(2, 11).toULongLong(&ok);
            if (!ok)
                return;
            const int oldBand = RadioBands::bandForFrequency(transmitFrequency());
            setMainReceiveFrequency(hz);
            setTransmitFrequency(hz);
            if (radioDelegate()) {
                radioDelegate()->mainReceiveFrequencyDidChange(hz, this);
                radioDelegate()->transmitFrequencyDidChange(hz, this, oldBand, RadioBands::bandForFrequency(hz));
            }
        } else if (reply.startsWith("TB") && reply.size() > 3) {
            if (radioDelegate())
                radioDelegate()->didReceivedDecodedText(QString::fromLatin1(reply.mid(2, reply.size() - 3)));
        }
    }
};

// The binary protocol: every command and every reply is a block of five bytes.
//   00 00 00 00 00   the opening block (reports on)
//   00 00 00 00 03   the status poll; the radio answers with its status block
//   F1 F2 F3 F4 01   tune to the frequency F1-F4 (eight BCD digits, tens of hertz)
//   F1 F2 F3 F4 MM   (from the radio) the status block: frequency as above and mode MM
class KitBinaryRadio : public BinaryRadioBase {
public:
    using BinaryRadioBase::BinaryRadioBase;

    static QByteArray frequencyBlock(quint64 hz, char last)
    {
        const QByteArray digits = QByteArray::number(hz / 10).rightJustified(8, '0').right(8);
        QByteArray block;
        for (int i = 0; i < 8; i += 2)
            block.append(char(((digits[i] - '0') << 4) | (digits[i + 1] - '0')));
        block.append(last);
        return block;
    }
    void changeReceiveFrequency(quint64 rx, quint64, const QString&) override
    {
        sendBlock(frequencyBlock(rx, '\x01'));
    }

protected:
    void transportDidOpen() override { sendBlock(QByteArray(5, '\0')); }
    void handleReply(const QByteArray& reply) override
    {
        if (reply.size() != 5)
            return;
        quint64 tens = 0;
        for (int i = 0; i < 4; ++i) {
            const int high = (uchar(reply[i]) >> 4) & 0xF, low = uchar(reply[i]) & 0xF;
            if (high > 9 || low > 9)
                return;
            tens = tens * 100 + quint64(high * 10 + low);
        }
        const quint64 hz = tens * 10;
        const int oldBand = RadioBands::bandForFrequency(transmitFrequency());
        setMainReceiveFrequency(hz);
        setTransmitFrequency(hz);
        if (radioDelegate()) {
            radioDelegate()->mainReceiveFrequencyDidChange(hz, this);
            radioDelegate()->transmitFrequencyDidChange(hz, this, oldBand, RadioBands::bandForFrequency(hz));
        }
    }
};

inline QString kitFamilyName()
{
    return QStringLiteral("KitTest");
}
inline QString kitBinaryFamilyName()
{
    return QStringLiteral("KitBinary");
}

inline QList<RadioModel> kitRows()
{
    QList<RadioModel> rows;
    RadioModel one;
    one.name = QStringLiteral("TEST-1");
    one.maker = QStringLiteral("Kit");
    one.place = 10;
    one.transports = {QStringLiteral("serial"), QStringLiteral("tcp")};
    one.line.baudRate = 38400;
    one.pollInterval = 0.5;
    one.pollCommands = {"FA;", "FB;", "MD;"};
    one.ops = {RadioOp::ChangeModeToCW, RadioOp::VfoAUp, RadioOp::VfoADown, RadioOp::TransmitFocusDidChange};
    one.bands = {20, 40};
    rows.append(one);

    RadioModel two = one;
    two.name = QStringLiteral("TEST-2");
    two.place = 20;
    two.line.baudRate = 4800;
    two.line.stopBits = 2;
    two.pollInterval = 1.0;
    two.pollCommands = {"IF;"};
    rows.append(two);
    return rows;
}

inline QList<RadioModel> kitBinaryRows()
{
    RadioModel b1;
    b1.name = QStringLiteral("TEST-B1");
    b1.maker = QStringLiteral("Kit");
    b1.place = 100;
    b1.transports = {QStringLiteral("serial"), QStringLiteral("tcp")};
    b1.line.baudRate = 9600;
    b1.line.stopBits = 2;
    b1.line.rts = false; // the interface takes its power from neither line
    b1.line.dtr = false;
    b1.pollInterval = 0.5;
    b1.pollCommands = {QByteArray("\0\0\0\0\x03", 5)};
    b1.framing = FrameRule::fixed(5);
    b1.bands = {40, 20};
    return {b1};
}

inline RadioTypes::Family kitFamily()
{
    RadioTypes::Family f;
    f.name = kitFamilyName();
    f.factory = [](const RadioModel& m, const RadioTypes::RadioSlot& s) -> Radio* { return new KitTestRadio(m, s); };
    f.rows = kitRows();
    return f;
}

inline RadioTypes::Family kitBinaryFamily()
{
    RadioTypes::Family f;
    f.name = kitBinaryFamilyName();
    f.factory = [](const RadioModel& m, const RadioTypes::RadioSlot& s) -> Radio* {
        return new KitBinaryRadio(m, s);
    };
    f.rows = kitBinaryRows();
    return f;
}

// Every model of the kit's families.
inline QList<RadioModel> allKitRows()
{
    return kitRows() + kitBinaryRows();
}

// Registers the kit's families while alive (no other family has their names).
struct KitFamilyScope {
    KitFamilyScope()
    {
        RadioTypes::registerFamily(kitFamily());
        RadioTypes::registerFamily(kitBinaryFamily());
    }
    ~KitFamilyScope()
    {
        RadioTypes::unregisterFamily(kitFamilyName());
        RadioTypes::unregisterFamily(kitBinaryFamilyName());
    }
    KitFamilyScope(const KitFamilyScope&) = delete;
    KitFamilyScope& operator=(const KitFamilyScope&) = delete;
};

} // namespace radiokit
