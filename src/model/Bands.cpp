/*
 * Answers questions about bands from one constant table, and keeps the adjustable phone edges in a
 * separate hash keyed by band name. That hash is never altered once published: a load copies the
 * current one, changes the copy and swaps the shared pointer, so a reader keeps a consistent
 * snapshot. phoneTable() and the loads first run ensureInitialized(), which publishes the defaults
 * and then lays the application folder's file over them.
 */
#include "model/Bands.h"
#include "model/StringUtilities.h"
#include "platform/AppFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSaveFile>
#include <QStringDecoder>

Q_LOGGING_CATEGORY(lcBands, "ql.model.bands")

namespace {
// One band. The limits low and high both belong to the band. A row with a designatorHz must also
// have a qsoDesignator, because the search by designator reads the text without testing it for
// null.
struct BandRow {
    quint64 band;
    const char* name;
    quint64 low;
    quint64 high;
    quint64 phoneEdge;         // 0: none
    bool contest;              // a contest band (60, 30, 17 and 12 m are not)
    const char* cabrillo;      // the band's CATEGORY-BAND text
    const char* qsoDesignator; // from 6 m up: the QSO lines' text in place of a frequency
    quint64 designatorHz;      // the frequency a designator that is no number stands for
};

// The rows run from low to high frequency and the band lists keep this order. The ranges don't
// overlap, so a frequency matches one row at most.
constexpr BandRow kBands[] = {
    {160, "160m", 1800000ULL, 2000000ULL, 1840000ULL, true, "160M", nullptr, 0},
    {80, "80m", 3500000ULL, 4000000ULL, 3600000ULL, true, "80M", nullptr, 0},
    {60, "60m", 5330000ULL, 5405000ULL, 5330000ULL, false, "60M", nullptr, 0},
    {40, "40m", 7000000ULL, 7300000ULL, 7125000ULL, true, "40M", nullptr, 0},
    {30, "30m", 10100000ULL, 10150000ULL, 0, false, "30M", nullptr, 0},
    {20, "20m", 14000000ULL, 14350000ULL, 14150000ULL, true, "20M", nullptr, 0},
    {17, "17m", 18068000ULL, 18168000ULL, 18110000ULL, false, "17M", nullptr, 0},
    {15, "15m", 21000000ULL, 21450000ULL, 21200000ULL, true, "15M", nullptr, 0},
    {12, "12m", 24890000ULL, 24990000ULL, 24930000ULL, false, "12M", nullptr, 0},
    {10, "10m", 28000000ULL, 29700000ULL, 28300000ULL, true, "10M", nullptr, 0},
    {6, "6m", 50000000ULL, 54000000ULL, 50100000ULL, true, "6M", "50", 0},
    {4, "4m", 70000000ULL, 70500000ULL, 0, true, "4M", "70", 0},
    {2, "2m", 144000000ULL, 148000000ULL, 144100000ULL, true, "2M", "144", 0},
    {222, "125cm", 222000000ULL, 225000000ULL, 0, true, "222", "222", 0},
    {70, "70cm", 420000000ULL, 450000000ULL, 420000000ULL, true, "432", "432", 0},
    {902, "33cm", 902000000ULL, 928000000ULL, 0, true, "902", "902", 0},
    {1200, "23cm", 1240000000ULL, 1300000000ULL, 0, true, "1.2G", "1.2G", 1296000000ULL},
    {2300, "13cm", 2300000000ULL, 2450000000ULL, 0, true, "2.3G", "2.3G", 2304000000ULL},
    {3300, "9cm", 3300000000ULL, 3500000000ULL, 0, true, "3.4G", "3.4G", 3400000000ULL},
    {5650, "6cm", 5650000000ULL, 5925000000ULL, 0, true, "5.7G", "5.7G", 5760000000ULL},
};

// The bands of the table in its order that the test accepts.
template <typename Test> QList<quint64> bandsWhere(Test test)
{
    QList<quint64> l;
    for (const auto& r : kBands)
        if (test(r))
            l << r.band;
    return l;
}

// Gives null for an unknown number, 0 included, so callers must test the result. The row is static
// and the pointer stays valid.
const BandRow* rowForBand(quint64 band)
{
    for (const auto& r : kBands)
        if (r.band == band)
            return &r;
    return nullptr;
}

QMutex& tableMutex()
{
    static QMutex m;
    return m;
}
// Read or replace this pointer only while holding tableMutex(). It is null until the first
// publish().
std::shared_ptr<const Bands::PhoneTable>& tableRef()
{
    static std::shared_ptr<const Bands::PhoneTable> t;
    return t;
}
bool& initialized()
{
    static bool done = false;
    return done;
}

void publish(Bands::PhoneTable table)
{
    // The new table is built before the lock is taken, so readers wait only for the pointer swap.
    // Those still holding the old table keep it alive through their own pointer.
    auto fresh = std::make_shared<const Bands::PhoneTable>(std::move(table));
    QMutexLocker lock(&tableMutex());
    tableRef() = std::move(fresh);
}

QString supportCopyPath()
{
    const QString folder = AppFolders::applicationSupportFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + Bands::phoneBandEdgesFileName();
}

// Reads the file as text: UTF-8 unless a byte-order mark says otherwise; Latin-1 when the
// bytes are not valid UTF-8.
bool readText(const QString& path, QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // A read that failed halfway is refused, so a truncated text never reaches the table.
    if (f.error() != QFileDevice::NoError)
        return false;
    if (auto enc = QStringConverter::encodingForData(bytes)) {
        QStringDecoder dec(*enc, QStringDecoder::Flag::Stateless);
        text = dec(bytes);
        if (!dec.hasError())
            return true;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return true;
}

// Callers hold a mutex of their own around this, since two loads running at once could each copy
// the same table and one would lose its changes. A table must already be published, because the
// pointer is dereferenced below.
void loadLocked(const QString& path, bool* ok)
{
    QString text;
    if (!readText(path, text)) {
        *ok = false;
        return;
    }
    *ok = true;
    Bands::PhoneTable table;
    {
        // The block releases the mutex before publish() locks it again; it is not recursive, and
        // holding it would deadlock.
        QMutexLocker lock(&tableMutex());
        table = *tableRef();
    }
    text.remove(QLatin1Char('\r'));
    // The pieces are views into text, which must stay unchanged until the loop ends.
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const auto pieces = line.split(QLatin1Char(':'));
        if (pieces.size() < 2)
            continue;
        // "40m : 7125000" gives the key "40m" and the value 7125000. Bands the file doesn't name
        // keep their present edge. Keys are case-sensitive, so "40M" would be stored but not found
        // by the lookups here.
        const QString key = StringUtilities::trimBlanksAndTabs(pieces[0]).toString();
        const qint64 value = StringUtilities::integerValue(StringUtilities::trimBlanksAndTabs(pieces[1]));
        // A negative number would wrap to a huge unsigned edge, so it is stored as 0, which
        // isInPhoneSubBand() takes as no phone part.
        table.insert(key, value < 0 ? 0 : quint64(value));
    }
    publish(std::move(table));
}
} // namespace

void Bands::ensureInitialized()
{
    static QMutex initMutex;
    // Held until the file is read, so a second thread's first call waits for the finished table.
    // Nothing called below may use phoneTable(), which would lock this mutex again.
    QMutexLocker lock(&initMutex);
    if (initialized())
        return;
    initialized() = true;
    publish(defaultPhoneTable());
    const QString path = supportCopyPath();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        // The outcome is not looked at: when the file can't be read, the defaults stay in force.
        bool ok = false;
        loadLocked(path, &ok);
    }
}

void Bands::reinitializeForTesting()
{
    initialized() = false;
    ensureInitialized();
}

Bands::PhoneTable Bands::defaultPhoneTable()
{
    PhoneTable t;
    // Rows with edge 0 get no entry, and the two phone lookups treat that differently: one falls
    // back to the lower band limit, the other answers no.
    for (const auto& r : kBands)
        if (r.phoneEdge)
            t.insert(QString::fromLatin1(r.name), r.phoneEdge);
    return t;
}

std::shared_ptr<const Bands::PhoneTable> Bands::phoneTable()
{
    ensureInitialized();
    QMutexLocker lock(&tableMutex());
    return tableRef();
}

const QStringList& Bands::allBandNames()
{
    static const QStringList names = [] {
        QStringList l;
        for (const auto& r : kBands)
            l << QString::fromLatin1(r.name);
        return l;
    }();
    return names;
}

const QList<quint64>& Bands::allBands()
{
    static const QList<quint64> bands = bandsWhere([](const BandRow&) { return true; });
    return bands;
}

const QList<quint64>& Bands::hfContestBands()
{
    // The 30 MHz limit keeps 10 m, which ends at 29.7 MHz, and drops 6 m.
    static const QList<quint64> bands =
        bandsWhere([](const BandRow& r) { return r.contest && r.high <= 30000000ULL; });
    return bands;
}

const QList<quint64>& Bands::contestBands()
{
    static const QList<quint64> bands = bandsWhere([](const BandRow& r) { return r.contest; });
    return bands;
}

const QList<quint64>& Bands::contestBandsTo23cm()
{
    // The limit equals the upper end of 23 cm, so the comparison has to include equality.
    static const QList<quint64> bands =
        bandsWhere([](const BandRow& r) { return r.contest && r.high <= 1300000000ULL; });
    return bands;
}

QString Bands::bandNameForBand(quint64 band)
{
    const BandRow* r = rowForBand(band);
    return r ? QString::fromLatin1(r->name) : QString();
}

quint64 Bands::bandForBandName(const QString& name)
{
    for (const auto& r : kBands)
        if (name == QLatin1String(r.name))
            return r.band;
    return 0;
}

quint64 Bands::bandEdgeForBand(quint64 band)
{
    const BandRow* r = rowForBand(band);
    return r ? r->low : 0;
}

quint64 Bands::phoneBandEdgeForBand(quint64 band)
{
    const BandRow* r = rowForBand(band);
    if (!r)
        return 0;
    const auto table = phoneTable();
    const auto it = table->constFind(QString::fromLatin1(r->name));
    // With the default table 30 m has no entry and gives its lower limit, 10100000.
    return it == table->constEnd() ? r->low : it.value();
}

quint64 Bands::bandForFrequency(quint64 hz)
{
    for (const auto& r : kBands)
        if (hz >= r.low && hz <= r.high)
            return r.band;
    return 0;
}

bool Bands::isInPhoneSubBand(quint64 hz)
{
    const BandRow* r = rowForBand(bandForFrequency(hz));
    if (!r)
        return false;
    const auto table = phoneTable();
    // A missing entry and a stored 0 both mean no phone part. With the default edge of 20 m,
    // 14150000 is inside and 14149999 is not.
    const quint64 edge = table->value(QString::fromLatin1(r->name), 0);
    return edge != 0 && hz >= edge;
}

QString Bands::cabrilloBandForBand(quint64 band)
{
    const BandRow* r = rowForBand(band);
    return r ? QString::fromLatin1(r->cabrillo) : QString();
}

QString Bands::cabrilloDesignatorForFrequency(quint64 hz)
{
    const QLatin1String designator = cabrilloDesignatorTextForFrequency(hz);
    return designator.isNull() ? QString() : QString(designator);
}

QLatin1String Bands::cabrilloDesignatorTextForFrequency(quint64 hz)
{
    // Rounded to the nearest kilohertz before the limits are compared: 49999600 Hz becomes 50000
    // and is written as "50", although it lies just below the band.
    const quint64 k = (hz + 500) / 1000;
    if (k <= 30000)
        return {};
    for (const auto& r : kBands) {
        // 1296000000 Hz gives 1296000, which lies between 1240000 and 1300000, hence "1.2G". The
        // view points at a string literal and never dangles.
        if (r.qsoDesignator && k >= r.low / 1000 && k <= r.high / 1000)
            return QLatin1String(r.qsoDesignator);
    }
    return {};
}

quint64 Bands::frequencyForCabrilloDesignator(const QString& designator)
{
    // A word of another length is no designator (most are frequencies in kilohertz): no
    // comparison is made for it.
    for (const auto& r : kBands) {
        // Designators that are plain numbers, such as "432", are skipped here;
        // CabrilloFields::frequencyForWord() reads them as megahertz.
        if (!r.designatorHz)
            continue;
        const QLatin1String name(r.qsoDesignator);
        if (designator.size() == name.size() && designator.compare(name, Qt::CaseInsensitive) == 0)
            return r.designatorHz;
    }
    return 0;
}

QString Bands::categoryBandNameForCabrilloBand(const QString& cabrilloBand)
{
    // The table's texts are in upper case, so raising the input makes "1.2g" match and give
    // "23cm".
    const QString upper = cabrilloBand.toUpper();
    if (upper == QLatin1String("ALL"))
        return QStringLiteral("All");
    for (const auto& r : kBands) {
        // 60, 30, 17 and 12 m are no category band and fall through to "All".
        if (r.contest && upper == QLatin1String(r.cabrillo))
            return QString::fromLatin1(r.name);
    }
    return QStringLiteral("All");
}

bool Bands::loadPhoneBandEdgesFromURL(const QString& path)
{
    // Must come before the load: it publishes the table that loadLocked() copies, and it keeps a
    // later first use from laying the application folder's file over this one.
    ensureInitialized();
    static QMutex loadMutex; // two loads never interleave their read-modify-publish
    QMutexLocker lock(&loadMutex);
    bool ok = false;
    loadLocked(path, &ok);
    return ok;
}

bool Bands::changePhoneBandEdgesFromURL(const QString& path)
{
    // Only a failed load gives false. From here on the new edges are in force, so trouble with the
    // copy still returns true.
    if (!loadPhoneBandEdgesFromURL(path))
        return false;
    const QString target = supportCopyPath();
    if (target.isEmpty())
        return true;
    // Canonical paths resolve symbolic links, so the copy is recognised under another name too. A
    // target that doesn't exist yet has an empty canonical path and doesn't match.
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return true;
    // QSaveFile replaces the target only on commit, so a failed write leaves the earlier copy
    // intact.
    QSaveFile out(target);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(source.readAll());
        if (!out.commit())
            qCWarning(lcBands, "Could not keep a copy of the phone band edges file");
    }
    return true;
}

QByteArray Bands::phoneBandEdgesFileData()
{
    QString text = QStringLiteral("# Phone Subband lower edges for each QuorvelLogger band, in Hz\n");
    // Writes the form loadLocked() reads, whose leading "#" line is skipped there. Each band gets
    // a line, and one without an entry shows its lower limit, as in "30m : 10100000".
    for (quint64 band : allBands())
        text += QStringLiteral("%1 : %2\n").arg(bandNameForBand(band)).arg(phoneBandEdgeForBand(band));
    return text.toUtf8();
}

bool Bands::exportPhoneBandEdgesToURL(const QString& path, QLError* error)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return failWith(error, QStringLiteral("Unable to export phone band edges"), out.errorString());
    out.write(phoneBandEdgesFileData());
    // A failed write also makes commit() return false, so the result of write() needs no test of
    // its own.
    if (!out.commit())
        return failWith(error, QStringLiteral("Unable to export phone band edges"), out.errorString());
    return true;
}
