// A CUE sheet read from arbitrary bytes as the recording folder's sheets are read, then written
// and read again. Properties: the sheet written back reads as the same tracks, in the same
// order with the same numbers, and every written line is one line (no quote or line break of
// the input splits it).
#include <QByteArray>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "audio/AudioCueSheet.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = FuzzEnvironment::scratchPath(QStringLiteral("sheet.cue"));
    if (!FuzzEnvironment::writeFile(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    std::unique_ptr<AudioCueSheet> sheet = AudioCueSheet::loadCueSheet(path);
    FUZZ_CHECK(sheet, QStringLiteral("a readable file gives a sheet"));

    const QString text = sheet->text();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const bool quoted = line.contains(QLatin1Char('"'));
        FUZZ_CHECK(!quoted || line.count(QLatin1Char('"')) == 2, line);
    }
    std::unique_ptr<AudioCueSheet> again = AudioCueSheet::parseCueSheet(path, text);
    FUZZ_CHECK(again, QString());
    FUZZ_CHECK(again->tracks.size() == sheet->tracks.size(),
               QStringLiteral("%1 tracks, %2 read back").arg(sheet->tracks.size()).arg(again->tracks.size()));
    for (qsizetype i = 0; i < sheet->tracks.size(); ++i)
        FUZZ_CHECK(again->tracks[i].track == sheet->tracks[i].track, QString::number(i));
    return 0;
}
