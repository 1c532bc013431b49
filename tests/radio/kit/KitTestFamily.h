#pragma once
// The kit's own driver family: a small text protocol in the Elecraft/Kenwood style
// (";"-terminated ASCII), with one row per model. A new model is one row here and one
// transcript in transcripts/.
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

inline QString kitFamilyName()
{
    return QStringLiteral("KitTest");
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

inline RadioTypes::Family kitFamily()
{
    RadioTypes::Family f;
    f.name = kitFamilyName();
    f.factory = [](const RadioModel& m, const RadioTypes::RadioSlot& s) -> Radio* { return new KitTestRadio(m, s); };
    f.rows = kitRows();
    return f;
}

// Registers the kit family while alive.
struct KitFamilyScope {
    KitFamilyScope() { RadioTypes::registerFamily(kitFamily()); }
    ~KitFamilyScope() { RadioTypes::unregisterFamily(kitFamilyName()); }
};

} // namespace radiokit
