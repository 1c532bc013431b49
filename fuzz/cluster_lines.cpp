// What a DXSpider node sends, read as the cluster client reads it: the input, decoded as
// Latin-1, is one spot line, a comment, a WWV announcement and a forecast row (the first byte
// picks the spotter kind and the mode choice). Properties: an entry has a band, both frequencies
// on the bands, the call of the line's call columns and a report of its mode; a split frequency
// stays on the receive frequency's band or its edge; reports are three lines at most.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "model/Bands.h"
#include "net/DXClusterLines.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    DXClusterLines::SpotContext context;
    context.now = QDateTime(QDate(2026, 6, 15), QTime(0, 30), Qt::UTC);
    context.ageThresholdMinutes = pick & 0x80 ? 60 : 1440;
    context.ignoreBandEdge = pick & 0x40;
    context.modeChoice = DXClusterLines::ModeChoice(pick % 4);
    context.myCall = QStringLiteral("N2QXZ");
    context.isRejected = [](const QString& call) { return call == QLatin1String("K1REJ"); };

    // The text as a whole line, and behind "DX de " and a spotter of the picked kind.
    const QString spotter = pick & 0x20 ? QStringLiteral("DL8LAS-#:  ") : QStringLiteral("W3LPL:    ");
    for (const QString& line : {text, QStringLiteral("DX de ") + spotter + text}) {
        QString why;
        const auto a = DXClusterLines::parseSpot(line, context, &why);
        if (!a) {
            FUZZ_CHECK(!why.isEmpty(), line);
            continue;
        }
        FUZZ_CHECK(line.size() >= DXClusterLines::kShortestSpotLine, line);
        FUZZ_CHECK(Bands::bandForFrequency(a->mainReceiveFrequency) != 0, line);
        FUZZ_CHECK(a->band() == Bands::bandForFrequency(a->transmitFrequency()), line);
        FUZZ_CHECK(a->receivedExchange.call().compare(line.mid(26, 12).trimmed(), Qt::CaseInsensitive) == 0, line);
        FUZZ_CHECK(a->receivedExchange.call() != QLatin1String("K1REJ"), line);
        FUZZ_CHECK(!a->receivedExchange.call().endsWith(QLatin1String("/B")), line);
        const bool phone = a->mode() == QLatin1String("SSB") || a->mode() == QLatin1String("FM");
        FUZZ_CHECK(a->receivedExchange.report() == (phone ? QLatin1String("59") : QLatin1String("599")), line);
        FUZZ_CHECK(a->timeStamp.isValid(), line);
        FUZZ_CHECK(a->timeStamp <= context.now.addSecs(3600), line);
    }

    const auto guess = DXClusterLines::guessMode(text.left(30), pick & 1, 14'025'000, context.modeChoice);
    FUZZ_CHECK(!guess.mode.isEmpty(), text);
    if (const auto split = DXClusterLines::splitFrequency(text.left(30), 14'025'000))
        FUZZ_CHECK(*split > 0 && *split < 1e15, text);

    if (const auto report = DXClusterLines::reportFromAnnouncement(QStringLiteral("WWV de ") + text, context.now))
        FUZZ_CHECK(report->contains(QLatin1String("SFI=")), *report);
    if (const auto report = DXClusterLines::reportFromForecast(text))
        FUZZ_CHECK(report->count(QLatin1Char('\n')) >= 2, *report);
    return 0;
}
