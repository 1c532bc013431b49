// What a MOAS-II antenna switch sends its host, through the device's receive path: replies cut
// at ";", each decoded and parsed by itself. The first byte picks the chunk size of a second
// delivery of the same bytes, the rest is the stream (and, once, the text of a vendor
// extension). Properties: the unfinished reply never grows past the framer's cap; the reports
// do not depend on the chunking; a vendor extension goes out as exactly one command.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "devices/accessories/MoasII.h"
#include "support/FuzzEnvironment.h"

namespace {

QString numbers(const QList<quint8>& list)
{
    QStringList parts;
    for (quint8 v : list)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

class Reports : public MOAS_II_Delegate {
public:
    void moasAntennaReport(MOAS_II&, quint8 s, quint8 a, MOAS_II_Antenna_Status st) override
    {
        FUZZ_CHECK(s <= 9 && a <= 63, QStringLiteral("antenna %1 %2").arg(s).arg(a));
        lines << QStringLiteral("A%1/%2/%3").arg(s).arg(a).arg(moasText(st));
    }
    void moasStationAntennaLT(MOAS_II&, quint8 s, quint8 a) override { lines << QStringLiteral("<%1/%2").arg(s).arg(a); }
    void moasStationAntennaGT(MOAS_II&, quint8 s, quint8 a) override { lines << QStringLiteral(">%1/%2").arg(s).arg(a); }
    void moasInhibitedStations(MOAS_II&, const QList<quint8>& l) override { lines << "I" + numbers(l); }
    void moasUninhibitedStations(MOAS_II&, const QList<quint8>& l) override { lines << "U" + numbers(l); }
    void moasInhibitPolarityStations(MOAS_II&, const QList<quint8>& l) override { lines << "P" + numbers(l); }
    void moasPingResponse(MOAS_II&, bool p) override { lines << (p ? "ping" : "noping"); }
    void moasRelayStatus(MOAS_II&, const QList<quint8>& l) override
    {
        for (quint8 r : l)
            FUZZ_CHECK(r <= 65, QString::number(r));
        lines << "R" + numbers(l);
    }
    void moasStationStates(MOAS_II&, const QList<MOAS_II_Status_StationState>& states) override
    {
        FUZZ_CHECK(states.size() == 6, QString::number(states.size()));
        QStringList parts;
        for (const auto& s : states)
            parts << s.text();
        lines << parts.join(QLatin1Char('|'));
    }
    void moasVersion(MOAS_II&, quint8 unit, const QString& v) override { lines << QStringLiteral("V%1/%2").arg(unit).arg(v); }
    void moasError(MOAS_II&, MOAS_II_Error e) override { lines << "E" + moasText(e); }
    void moasUnhandledResponse(MOAS_II&, const QString& line) override
    {
        FUZZ_CHECK(line.endsWith(QLatin1Char(';')), line);
        lines << "?" + line;
    }
    QStringList lines;
};

class RecordingMoas : public MOAS_II {
public:
    bool send(const QString& text) override
    {
        sent << text;
        return true;
    }
    QStringList sent;
};

QStringList deliver(const QByteArray& bytes, qsizetype chunk)
{
    auto moas = std::make_shared<MOAS_II>();
    auto reports = std::make_shared<Reports>();
    moas->setDelegate(reports);
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        moas->deviceSentData(bytes.mid(at, std::min(chunk, bytes.size() - at)), std::nullopt, nullptr);
        FUZZ_CHECK(moas->bufferedBytes() <= ReplyFramer::kDefaultCap, QString::number(moas->bufferedBytes()));
    }
    return reports->lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const qsizetype chunk = qsizetype(data[0] % 32) + 1;
    const QStringList whole = deliver(bytes, bytes.size() + 1);
    const QStringList pieces = deliver(bytes, chunk);
    FUZZ_CHECK(whole == pieces, whole.join(QLatin1Char('\n')) + QStringLiteral("\n---\n") + pieces.join(QLatin1Char('\n')));

    auto moas = std::make_shared<RecordingMoas>();
    moas->sendVendorExtension(QString::fromUtf8(bytes.left(64)));
    for (const QString& text : moas->sent) {
        FUZZ_CHECK(text.startsWith(QLatin1Char('#')) && text.endsWith(QLatin1Char(';')) && text.count(QLatin1Char(';')) == 1,
                   text);
    }
    return 0;
}
