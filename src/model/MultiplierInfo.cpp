/*
 * Keeps the details of one multiplier together with its worked counts per band, and turns the
 * details to and from an archive. Counts sit in an array parallel to kCountBands, and a band is
 * turned into a position there by countIndexForBand, so a band outside the table reads as 0 and
 * ignores writes. An archive is made by wrapping the map from toCbor under the class name; reading
 * unwraps it and hands the map to fromCbor, which gives a complete record or null.
 */
#include "model/MultiplierInfo.h"
#include "platform/KeyedArchive.h"

#include <QCborMap>

namespace {
const QString kClass = QStringLiteral("MultiplierInfo");
}

// Area and iota start empty but not null, so toCbor writes them even for a fresh record, while
// code and prefix start null and are skipped.
MultiplierInfo::MultiplierInfo()
    : name(QStringLiteral("Unknown")), continent(QStringLiteral("Unknown")), area(QLatin1String("")),
      iota(QLatin1String(""))
{
}

// The position found serves both kCountBands and workedCounts: band 20 gives 4. Callers must rule
// out -1 before indexing.
int MultiplierInfo::countIndexForBand(int band)
{
    for (int i = 0; i < kBandCount; ++i)
        if (kCountBands[i] == band)
            return i;
    return -1;
}

quint64 MultiplierInfo::workedCountForBand(int band) const
{
    const int i = countIndexForBand(band);
    return i < 0 ? 0 : workedCounts[i];
}

void MultiplierInfo::setWorkedCountForBand(int band, quint64 count)
{
    const int i = countIndexForBand(band);
    if (i >= 0)
        workedCounts[i] = count;
}

void MultiplierInfo::incrementWorkedCountForBand(int band)
{
    const int i = countIndexForBand(band);
    if (i >= 0)
        ++workedCounts[i];
}

// Sums the 30, 17 and 12 m counts too, so a copy(), where these are zeroed, can total less than
// its source.
quint64 MultiplierInfo::totalWorkedCount() const
{
    quint64 sum = 0;
    for (quint64 c : workedCounts)
        sum += c;
    return sum;
}

QString MultiplierInfo::regionCode() const
{
    const qsizetype open = name.indexOf(QLatin1Char('('));
    const qsizetype close = name.indexOf(QLatin1Char(')'));
    // Only the first bracket of each kind counts: "A) (B)" gives no code, because its first ")"
    // comes before the "(". "Texas (TX)" has them at 6 and 9, so the length is 2 and the code
    // "TX".
    if (open < 0 || close < 0 || close <= open)
        return {};
    const qsizetype len = close - open - 1;
    if (len < 1 || len > 3)
        return {};
    return name.mid(open + 1, len);
}

MultiplierInfo MultiplierInfo::copy() const
{
    MultiplierInfo c;
    c.code = code;
    c.prefix = prefix;
    c.name = name;
    c.continent = continent;
    c.area = area;
    c.iota = iota;
    c.cqZone = cqZone;
    c.ituZone = ituZone;
    c.latitude = latitude;
    c.longitude = longitude;
    c.utOffset = utOffset;
    c.isWaeCountry = isWaeCountry;
    c.workedCounts = workedCounts;
    // The index is used unchecked, which holds only while these three bands stay in kCountBands
    // (positions 3, 5 and 7).
    for (int band : {30, 17, 12})
        c.workedCounts[countIndexForBand(band)] = 0;
    return c;
}

QCborMap MultiplierInfo::toCbor() const
{
    QCborMap m;
    // A null text leaves its key out, whereas an empty one is stored, so the difference between
    // absent and empty survives the archive.
    auto putText = [&m](const char* key, const QString& v) {
        if (!v.isNull())
            m.insert(QLatin1String(key), v);
    };
    putText("code", code);
    putText("prefix", prefix);
    putText("name", name);
    m.insert(QLatin1String("cqzone"), qint64(cqZone));
    m.insert(QLatin1String("ituzone"), qint64(ituZone));
    putText("continent", continent);
    putText("area", area);
    putText("iota", iota);
    m.insert(QLatin1String("latitude"), latitude);
    m.insert(QLatin1String("longitude"), longitude);
    m.insert(QLatin1String("utoffset"), utOffset);
    m.insert(QLatin1String("iswaecountry"), isWaeCountry);
    return m;
}

std::shared_ptr<MultiplierInfo> MultiplierInfo::fromCbor(const QCborMap& m, QLError* error)
{
    // Decoding sets the fields straight from the archive: absent keys give no text, 0 or no.
    auto r = std::make_shared<MultiplierInfo>();
    // Clears what the constructor set, so that "Unknown" cannot pass for a text the archive does
    // not hold.
    r->name = QString();
    r->continent = QString();
    r->area = QString();
    r->iota = QString();
    qint64 cq = 0, itu = 0;
    using namespace KeyedArchive;
    // The chain stops at the first value that cannot be read, leaving later fields unread; the
    // half-filled record is then dropped below.
    const bool ok = readString(m, QStringLiteral("code"), r->code, error) &&
                    readString(m, QStringLiteral("prefix"), r->prefix, error) &&
                    readString(m, QStringLiteral("name"), r->name, error) &&
                    readInteger(m, QStringLiteral("cqzone"), cq, error) &&
                    readInteger(m, QStringLiteral("ituzone"), itu, error) &&
                    readString(m, QStringLiteral("continent"), r->continent, error) &&
                    readString(m, QStringLiteral("area"), r->area, error) &&
                    readString(m, QStringLiteral("iota"), r->iota, error) &&
                    readDouble(m, QStringLiteral("latitude"), r->latitude, error) &&
                    readDouble(m, QStringLiteral("longitude"), r->longitude, error) &&
                    readDouble(m, QStringLiteral("utoffset"), r->utOffset, error) &&
                    readBool(m, QStringLiteral("iswaecountry"), r->isWaeCountry, error);
    // Zones are read as signed numbers so that a negative one is caught here, before the cast to
    // unsigned would make it huge. The error is set here only when every read succeeded, so a
    // reader's own error is not overwritten.
    if (!ok || cq < 0 || itu < 0) {
        if (ok)
            failWith(error, QStringLiteral("Invalid archive"), QStringLiteral("A zone is negative."));
        return nullptr;
    }
    r->cqZone = quint64(cq);
    r->ituZone = quint64(itu);
    return r;
}

QByteArray MultiplierInfo::archive() const
{
    return KeyedArchive::encode(kClass, toCbor());
}

std::shared_ptr<MultiplierInfo> MultiplierInfo::unarchive(const QByteArray& data, QLError* error)
{
    const auto map = KeyedArchive::decode(data, kClass, error);
    if (!map)
        return nullptr;
    return fromCbor(*map, error);
}

QString MultiplierInfo::description() const
{
    // The eleven places are filled in order, so arguments and places must change together. Area
    // and the worked counts are not shown.
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11")
        .arg(code, prefix, name)
        .arg(cqZone)
        .arg(ituZone)
        .arg(continent, iota)
        .arg(latitude, 0, 'f', 6)
        .arg(longitude, 0, 'f', 6)
        .arg(utOffset, 0, 'f', 6)
        .arg(isWaeCountry ? 1 : 0);
}
