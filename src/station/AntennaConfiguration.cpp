/*
 * Finds, reads and checks the station's hand-written JSON antenna description and turns it into an
 * AntennaConfiguration. load() picks the path and passes the bytes to parse(), which builds
 * antennas with antennaFromJson() and their segments with segmentFromJson(), then runs three
 * consistency checks over the finished list. Text that is not a JSON object gives no configuration
 * at all, while a bad record costs at most the antenna or segment it describes, with a log line.
 * The key tables drive the spelling checks, so a key newly read by the code must be listed there
 * too.
 */
#include "station/AntennaConfiguration.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

#include "platform/AlertPresenter.h"
#include "platform/AppFolders.h"
#include "platform/Error.h"

Q_LOGGING_CATEGORY(lcAntenna, "quorvel.antenna")

namespace {
// A band in hertz; bandNameForFrequency() counts both ends as inside.
struct BandRange {
    const char* name;
    quint64 from;
    quint64 to;
};
// The ranges do not overlap, so the first match is the only one. bandNames() keeps this order, and
// checkBandNames() compares the names exactly, so "20M" does not match "20m".
constexpr BandRange kBands[] = {
    {"160m", 1'800'000, 2'000'000},         {"80m", 3'500'000, 4'000'000},
    {"40m", 7'000'000, 7'300'000},          {"30m", 10'100'000, 10'150'000},
    {"20m", 14'000'000, 14'350'000},        {"17m", 18'068'000, 18'168'000},
    {"15m", 21'000'000, 21'450'000},        {"12m", 24'890'000, 24'990'000},
    {"10m", 28'000'000, 29'700'000},        {"6m", 50'000'000, 54'000'000},
    {"4m", 70'000'000, 70'500'000},         {"2m", 144'000'000, 148'000'000},
    {"125cm", 222'000'000, 225'000'000},    {"70cm", 420'000'000, 450'000'000},
    {"33cm", 902'000'000, 928'000'000},     {"23cm", 1'240'000'000, 1'300'000'000},
};

const QStringList kTopRequired{QStringLiteral("Antennas")};
// The known list must repeat the required keys, or a correct file would have them logged as
// unknown.
const QStringList kTopKnown{QStringLiteral("Comment"), QStringLiteral("Antennas"), QStringLiteral("MOASSerialPortName"),
                            QStringLiteral("HotSwitchDelay")};
const QStringList kAntennaRequired{QStringLiteral("AntennaID"), QStringLiteral("AntennaName"),
                                   QStringLiteral("BandSegments")};
const QStringList kAntennaKnown{
    QStringLiteral("AntennaID"), QStringLiteral("KPA1500AntennaID"), QStringLiteral("KPA1500AntennaPort"),
    QStringLiteral("AntennaName"), QStringLiteral("KeyID"), QStringLiteral("MainLobeBearing"),
    QStringLiteral("RotatorID"), QStringLiteral("MainLobeOffsetFromRotatorBearing"), QStringLiteral("ReceiveOnly"),
    QStringLiteral("IsSteppIr"), QStringLiteral("ConflictsWithOtherAntennas"), QStringLiteral("BandSegments")};
const QStringList kSegmentRequired{QStringLiteral("BandName"), QStringLiteral("PatternTypeName")};
// The four relay keys belong here although segmentFromJson() does not read them, because
// checkKeys() sees the whole segment object.
const QStringList kSegmentKnown{
    QStringLiteral("IsDefault"), QStringLiteral("BandName"), QStringLiteral("Radio1Only"), QStringLiteral("Radio2Only"),
    QStringLiteral("PatternTypeName"), QStringLiteral("MainLobeBeamwidth"), QStringLiteral("AlternateAntennaID"),
    QStringLiteral("Radio1Relays"), QStringLiteral("Radio2Relays"), QStringLiteral("Radio1AlternateRelays"),
    QStringLiteral("Radio2AlternateRelays")};
const QStringList kPatternTypes{QStringLiteral("Omnidirectional"), QStringLiteral("Unidirectional"),
                                QStringLiteral("Bidirectional"), QStringLiteral("DipoleHarmonicA"),
                                QStringLiteral("DipoleHarmonicB"), QStringLiteral("DipoleHarmonicC")};

// A record as one line of compact JSON, cut short so that one bad record cannot flood the log.
QString recordText(const QJsonObject& object)
{
    QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // A record of 1000 characters becomes its first 400 plus the ellipsis; one of exactly 400
    // stays whole.
    if (text.size() > 400)
        text = text.left(400) + QStringLiteral("…");
    return text;
}

void logLine(const QString& text)
{
    // The text passes through "%s", so a percent sign that came from the file is printed and not
    // taken as a format.
    qCWarning(lcAntenna, "%s", qUtf8Printable(text));
}

// Only reports: the caller goes on with the record whatever is found here. Both templates take the
// key as %1 and the record as %2, filled in a single arg() call so that a "%2" inside a key is not
// replaced in turn.
void checkKeys(const QJsonObject& object, const QStringList& required, const QStringList& known, const char* missing,
               const char* unknown)
{
    for (const QString& key : required)
        if (!object.contains(key))
            logLine(QString::fromLatin1(missing).arg(key, recordText(object)));
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!known.contains(it.key()))
            logLine(QString::fromLatin1(unknown).arg(it.key(), recordText(object)));
}

// True only for a JSON true. A missing key, 1 or "true" in quotes all give false, without a log
// line.
bool flag(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    return v.isBool() && v.toBool();
}

std::optional<double> number(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    // A number in quotes, such as "45", is a string in JSON and counts as no value.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return v.toDouble();
}

std::optional<qint64> integer(const QJsonObject& object, const QString& key)
{
    const std::optional<double> v = number(object, key);
    // The limit lies just below 2^53, up to which a double holds every whole number exactly, so
    // the cast below can neither overflow nor lose digits. Fractions are cut toward zero: 2.9
    // gives 2 and -2.9 gives -2.
    if (!v || std::abs(*v) > 9e15)
        return std::nullopt;
    return qint64(std::trunc(*v));
}

// A six-bit value: a whole number from 0 to 63.
std::optional<qint64> sixBit(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Unlike integer(), a fraction is refused and not cut: 12 passes, 12.5 fails the floor test
    // and 64 fails the range.
    if (!(d >= 0 && d <= 63) || d != std::floor(d))
        return std::nullopt;
    return qint64(d);
}

// The six-bit values of a list key; false when one is none (an absent key is an empty list).
bool sixBitList(const QJsonObject& object, const QString& key, QList<qint64>* out)
{
    // On failure the list keeps the values before the bad one: [3, 64, 5] returns false with 3 in
    // it. Callers must drop the list then.
    out->clear();
    const QJsonValue v = object.value(key);
    if (v.isUndefined() || v.isNull())
        return true;
    // A single value still needs its brackets: 5 in place of [5] is a failure, not a list of one.
    if (!v.isArray())
        return false;
    for (const QJsonValue& item : v.toArray()) {
        const std::optional<qint64> value = sixBit(item);
        if (!value)
            return false;
        out->append(*value);
    }
    return true;
}

QString checked(const char* check, const QString& text)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(check), text);
}
} // namespace

namespace AntennaFile {

const QStringList& bandNames()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList names = [] {
        QStringList list;
        for (const BandRange& b : kBands)
            list << QString::fromLatin1(b.name);
        return list;
    }();
    return names;
}

QString bandNameForFrequency(quint64 hz)
{
    // 14'350'000 still gives "20m"; 14'350'001 lies in no range and gives an empty string.
    for (const BandRange& b : kBands)
        if (hz >= b.from && hz <= b.to)
            return QString::fromLatin1(b.name);
    return {};
}

// A file in the application support folder wins over the shipped one. isFile() passes over a
// folder of the same name. The search runs anew on each call, so a file added later is found by
// the next load().
QString configurationPath()
{
    const QString folder = AppFolders::applicationSupportFolder();
    if (!folder.isEmpty()) {
        const QString path = folder + QLatin1Char('/') + kFileName;
        if (QFileInfo(path).isFile())
            return path;
    }
    const QString shipped = AppFolders::resourcePath(kFileName);
    if (!shipped.isEmpty() && QFileInfo(shipped).isFile())
        return shipped;
    return {};
}

std::optional<AntennaConfiguration> load()
{
    const QString path = configurationPath();
    if (path.isEmpty()) {
        // A file that is not found is only logged; the alerts below are for a file that exists but
        // cannot be used.
        logLine(QStringLiteral("Yikes, cannot find %1").arg(kFileName));
        return std::nullopt;
    }
    QFile file(path);
    // The file is written by hand; a few megabytes is far beyond any station.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 16 * 1024 * 1024) {
        // An open file here means the size test failed, as the condition above joins two causes
        // and errorString() only explains a failed open.
        const QString reason = file.isOpen() ? QStringLiteral("The file is too large.") : file.errorString();
        AlertPresenter::shared().showError(
            QLError::make(QStringLiteral("Cannot read %1").arg(kFileName), reason));
        return std::nullopt;
    }
    QString error;
    std::optional<AntennaConfiguration> configuration = parse(file.readAll(), &error);
    // A JSON syntax message does not say which file it concerns, so the path goes with it.
    if (!configuration)
        AlertPresenter::shared().showError(QLError::make(error, path));
    return configuration;
}

// The error pointer may be null, and it is written only when nothing is returned.
std::optional<AntennaConfiguration> parse(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    // A top-level array is valid JSON and passes the parser, so it needs this test of its own.
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("%1 does not hold a JSON object.").arg(kFileName);
        return std::nullopt;
    }
    const QJsonObject top = document.object();
    // A missing "Antennas" key is logged but is no failure: toArray() below then gives an empty
    // array and the result holds no antennas.
    checkKeys(top, kTopRequired, kTopKnown, "Missing required key '%1' in JSON: %2", "Unknown key '%1' in JSON %2");

    AntennaConfiguration configuration;
    const QJsonValue port = top.value(QStringLiteral("MOASSerialPortName"));
    if (port.isString())
        configuration.moasSerialPortName = port.toString();
    configuration.hotSwitchDelay = integer(top, QStringLiteral("HotSwitchDelay"));
    for (const QJsonValue& item : top.value(QStringLiteral("Antennas")).toArray()) {
        if (!item.isObject()) {
            logLine(QStringLiteral("An element of Antennas is not an antenna object; it is left out."));
            continue;
        }
        // When nothing comes back, antennaFromJson() has already logged the reason, and the
        // remaining antennas are still read.
        if (std::optional<YXAntenna> antenna = antennaFromJson(item.toObject()))
            configuration.antennas.append(std::move(*antenna));
    }
    // The checks need the complete list, since two defaults for a band can sit in different
    // antennas. They only log and change nothing, and they do not see antennas that were left out.
    checkDefaultSegments(configuration.antennas);
    checkBandNames(configuration.antennas);
    checkPatternInformation(configuration.antennas);
    return configuration;
}

std::optional<YXAntenna> antennaFromJson(const QJsonObject& object)
{
    checkKeys(object, kAntennaRequired, kAntennaKnown, "Missing required Antenna key '%1' in JSON: %2",
              "Unknown key '%1' in Antenna JSON %2");
    YXAntenna a;
    // Read first because the messages below identify the antenna by this name.
    a.antennaName = object.value(QStringLiteral("AntennaName")).toString();
    const QJsonValue id = object.value(QStringLiteral("AntennaID"));
    // An absent AntennaID is tolerated: checkKeys() has logged it and the antenna stays, without
    // an ID. An ID that is present but unusable, null included, drops the antenna.
    if (!id.isUndefined()) {
        a.antennaID = sixBit(id);
        if (!a.antennaID) {
            logLine(QStringLiteral("AntennaID of antenna '%1' is not a number from 0 to 63; the antenna is left out: %2")
                        .arg(a.antennaName, recordText(object)));
            return std::nullopt;
        }
    }
    // These optional values become unset, without a log line, when they have the wrong type; they
    // do not cost the antenna.
    a.kpa1500AntennaID = integer(object, QStringLiteral("KPA1500AntennaID"));
    a.kpa1500AntennaPort = integer(object, QStringLiteral("KPA1500AntennaPort"));
    a.keyID = integer(object, QStringLiteral("KeyID"));
    a.mainLobeBearing = number(object, QStringLiteral("MainLobeBearing"));
    a.rotatorID = integer(object, QStringLiteral("RotatorID"));
    a.mainLobeOffsetFromRotatorBearing = number(object, QStringLiteral("MainLobeOffsetFromRotatorBearing"));
    a.receiveOnly = flag(object, QStringLiteral("ReceiveOnly"));
    a.isSteppIr = flag(object, QStringLiteral("IsSteppIr"));
    if (!sixBitList(object, QStringLiteral("ConflictsWithOtherAntennas"), &a.conflicts)) {
        logLine(QStringLiteral("ConflictsWithOtherAntennas of antenna '%1' holds a value that is not a number from 0 "
                               "to 63; the antenna is left out.")
                    .arg(a.antennaName));
        return std::nullopt;
    }
    for (const QJsonValue& item : object.value(QStringLiteral("BandSegments")).toArray()) {
        if (!item.isObject()) {
            logLine(QStringLiteral("An element of BandSegments of antenna '%1' is not a segment object; it is left out.")
                        .arg(a.antennaName));
            continue;
        }
        const QJsonObject segmentObject = item.toObject();
        // The relay lists are still empty at this point; the loop below fills them.
        BandSegment segment = segmentFromJson(segmentObject);
        // Pairs each key with the list it fills. The pointers lead into the local segment, so they
        // hold only for this pass of the loop.
        const struct {
            const char* key;
            QList<qint64>* list;
        } relayKeys[] = {{"Radio1Relays", &segment.radio1RelayIDs},
                         {"Radio2Relays", &segment.radio2RelayIDs},
                         {"Radio1AlternateRelays", &segment.radio1AlternateRelayIDs},
                         {"Radio2AlternateRelays", &segment.radio2AlternateRelayIDs}};
        for (const auto& r : relayKeys) {
            // One bad relay drops the whole antenna, its good segments included, so no antenna is
            // kept with part of its relays missing. A relay of 64 in one list is enough.
            if (!sixBitList(segmentObject, QLatin1String(r.key), r.list)) {
                logLine(QStringLiteral("%1 of antenna '%2' on %3 holds a relay that is not a number from 0 to 63; the "
                                       "antenna is left out.")
                            .arg(QLatin1String(r.key), a.antennaName, segment.bandName));
                return std::nullopt;
            }
        }
        // Appending copies the segment, so it has to come after all four lists are filled.
        a.bandSegments.append(segment);
    }
    return a;
}

// Cannot fail: missing texts become empty strings and missing numbers stay unset, for the later
// checks to report. The relay lists come back empty.
BandSegment segmentFromJson(const QJsonObject& object)
{
    checkKeys(object, kSegmentRequired, kSegmentKnown, "Missing required BandSegment key '%1' in JSON: %2",
              "Unknown key '%1' in BandSegment JSON %2");
    BandSegment s;
    s.isDefault = flag(object, QStringLiteral("IsDefault"));
    s.bandName = object.value(QStringLiteral("BandName")).toString();
    s.radio1Only = flag(object, QStringLiteral("Radio1Only"));
    s.radio2Only = flag(object, QStringLiteral("Radio2Only"));
    s.patternTypeName = object.value(QStringLiteral("PatternTypeName")).toString();
    s.mainLobeBeamwidth = number(object, QStringLiteral("MainLobeBeamwidth"));
    s.alternateAntennaID = integer(object, QStringLiteral("AlternateAntennaID"));
    // The relay lists are read (and checked) by the antenna that holds the segment.
    return s;
}

void checkDefaultSegments(const QList<YXAntenna>& antennas)
{
    QStringList defaults;
    for (const YXAntenna& a : antennas) {
        // Receive-only antennas do not compete, so one may be default on a band where another
        // antenna is too.
        if (a.receiveOnly)
            continue;
        for (const BandSegment& s : a.bandSegments)
            if (s.isDefault)
                defaults << s.bandName;
    }
    // Compares every pair, so two defaults for a band give one line and three give three. Two
    // segments of the same antenna count as well.
    for (qsizetype i = 0; i < defaults.size(); ++i)
        for (qsizetype j = i + 1; j < defaults.size(); ++j)
            if (defaults[i] == defaults[j])
                logLine(checked("checkDefaultSegments",
                                QStringLiteral("More than one BandSegment is the default for band %1").arg(defaults[i])));
}

void checkBandNames(const QList<YXAntenna>& antennas)
{
    // "Any" is accepted besides the band table. A segment with an unknown band is reported but
    // stays in the configuration.
    for (const YXAntenna& a : antennas)
        for (const BandSegment& s : a.bandSegments)
            if (s.bandName != QLatin1String("Any") && !bandNames().contains(s.bandName))
                logLine(checked("checkBandNames", QStringLiteral("%1 contains segment with unknown band name %2")
                                                      .arg(a.antennaName, s.bandName)));
}

void checkPatternInformation(const QList<YXAntenna>& antennas)
{
    for (const YXAntenna& a : antennas) {
        for (const BandSegment& s : a.bandSegments) {
            if (s.patternTypeName.isEmpty())
                continue; // already reported as a missing key
            // A RotatorID of 0 counts as no rotator, just like an absent one.
            const bool rotary = a.rotatorID && *a.rotatorID > 0;
            // Tests whether a bearing was given, not its value, so a bearing of 0 satisfies it.
            if (!rotary && s.patternTypeName != QLatin1String("Omnidirectional") && !a.mainLobeBearing)
                logLine(checked("checkPatternInformation",
                                QStringLiteral("Antenna.MainlobeBearing value is required for non-rotary %1 with "
                                               "pattern type %2 for band %3")
                                    .arg(a.antennaName, s.patternTypeName, s.bandName)));
            // Asked of rotary antennas too, unlike the bearing: a rotator supplies a direction but
            // no width.
            if ((s.patternTypeName == QLatin1String("Unidirectional") ||
                 s.patternTypeName == QLatin1String("Bidirectional")) &&
                !s.mainLobeBeamwidth)
                logLine(checked("checkPatternInformation",
                                QStringLiteral("Antenna.BandSegment.MainLobeBeamwidth value is required for %1 with "
                                               "pattern type %2 for band %3")
                                    .arg(a.antennaName, s.patternTypeName, s.bandName)));
            // Independent of the tests above, so a misspelled type on a fixed antenna without a
            // bearing gives two lines.
            if (!kPatternTypes.contains(s.patternTypeName))
                logLine(checked("checkPatternInformation", QStringLiteral("Unknown pattern type %1 in %2 for band %3")
                                                               .arg(s.patternTypeName, a.antennaName, s.bandName)));
        }
    }
}

} // namespace AntennaFile
