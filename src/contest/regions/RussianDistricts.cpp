/*
 * Loads the Russian district file on demand and shares the parsed table between threads through an
 * atomic pointer. multipliers reads the pointer without a lock and calls loadRDAList only while it
 * is null. The loader reads, parses and publishes under one mutex, so a single table is ever
 * published and it is never changed afterwards. A failed read leaves the pointer null, which lets
 * the next call try again.
 */
#include "contest/regions/RussianDistricts.h"

#include <atomic>
#include <QMutex>
#include <QRegularExpression>

#include "contest/regions/RegionDataFile.h"
#include "platform/StatusLog.h"

namespace {
const QString kFileName = QStringLiteral("rda_eng.txt");

std::atomic<const RegionTable*> g_table{nullptr};
QMutex g_loadLock;
bool g_reportedMissing = false; // under g_loadLock

// Each word's first letter upper case, its other letters lower case; a word starts after
// any character that is not a letter ("ADYGEYA-KOSH" -> "Adygeya-Kosh").
QString capitalised(const QString& text)
{
    QString out = text;
    bool startOfWord = true;
    for (QChar& c : out) {
        if (c.isLetter()) {
            c = startOfWord ? c.toUpper() : c.toLower();
            startOfWord = false;
        } else {
            startOfWord = true;
        }
    }
    return out;
}
} // namespace

RegionTable RussianDistricts::parseRDAList(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r"));
    const QString tab = QStringLiteral("\t");
    const QString threeBlanks = QStringLiteral("   ");
    RegionTable table;
    // Carries over from line to line: each district gets the title of the last well-formed header
    // above it, or null before the first.
    QString title;
    for (const QString& line : text.split(lineBreak)) {
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(tab);
        // A header line begins with a tab, which makes its first field empty and puts its text in
        // the second.
        if (fields.size() >= 2 && fields.at(0).isEmpty() && !fields.at(1).isEmpty()) {
            if (fields.at(1).contains(QStringLiteral("(Valid since")))
                continue;
            // "p1   p2   p3" -> "p3 p2  p1"; a header with fewer parts is malformed.
            const QStringList parts = fields.at(1).split(threeBlanks);
            if (parts.size() >= 3)
                title = QStringLiteral("%1 %2  %3")
                            .arg(parts.at(2).trimmed(), parts.at(1).trimmed(), parts.at(0).trimmed());
            continue;
        }
        // A district line needs a hyphen as its third character and at least five characters for
        // the code, as in "AB-12".
        if (line.size() < 5 || line.at(2) != QLatin1Char('-'))
            continue;
        QString data = line;
        // Three blanks right after the five-character code are turned into a tab, so "AB-12
        // NAME" splits like a line written with a tab. Blanks further on stay part of the name.
        if (data.size() >= 8 && QStringView(data).mid(5, 3) == threeBlanks)
            data.replace(5, 3, tab);
        const QStringList dataFields = data.split(tab);
        if (dataFields.size() < 2 || dataFields.at(0).size() < 5)
            continue;
        const QString rawName = dataFields.at(1).trimmed();
        if (rawName == QStringLiteral("deleted") || rawName.isEmpty())
            continue;
        QString code = dataFields.at(0);
        // The table key has no hyphen: "AB-12" is stored as "AB12".
        code.remove(QLatin1Char('-'));
        code = code.trimmed();
        if (code.isEmpty())
            continue;
        RegionTables::insert(table, RegionTables::makeRecord(code, capitalised(rawName), title));
    }
    return table;
}

bool RussianDistricts::loadRDAList()
{
    QMutexLocker lock(&g_loadLock);
    // Checked again under the lock, since another thread may have published the table while this
    // one waited.
    if (g_table.load(std::memory_order_acquire))
        return true;
    const RegionDataFile::Contents contents = RegionDataFile::read(kFileName);
    if (contents.status != RegionDataFile::Contents::Read) {
        if (!g_reportedMissing) {
            g_reportedMissing = true;
            StatusLog::shared().informUser(RegionDataFile::statusLine(
                kFileName, contents,
                QStringLiteral(
                    "Russian districts (RDA) count as no multipliers until the file is installed.")));
        }
        return false;
    }
    // Kept for the life of the process.
    g_table.store(new RegionTable(parseRDAList(contents.text)), std::memory_order_release);
    return true;
}

const RegionTable* RussianDistricts::multipliers()
{
    if (const RegionTable* t = g_table.load(std::memory_order_acquire))
        return t;
    loadRDAList();
    // Read again instead of using the result of the load: null here means that the file could not
    // be read this time.
    return g_table.load(std::memory_order_acquire);
}
