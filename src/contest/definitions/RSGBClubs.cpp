/*
 * Parses a text list of clubs into an immutable table and publishes it through one atomic pointer.
 * The three getters go through table(), which starts a load when nothing is published;
 * loadClubNamesFile() then republishes an equal earlier table or adds a new one. One mutex
 * serialises loading and a second guards the path.
 */
#include "contest/definitions/RSGBClubs.h"

#include <QFile>
#include <algorithm>

#include "platform/AppFolders.h"

RSGBClubs& RSGBClubs::sharedRSGBClubs()
{
    static std::once_flag once;
    static RSGBClubs* clubs = nullptr;
    std::call_once(once, [] { clubs = new RSGBClubs; });
    return *clubs;
}

RSGBClubs::Table RSGBClubs::parse(const QByteArray& bytes)
{
    Table table;
    const auto handle = [&table](QByteArrayView line) {
        if (line.startsWith('#')) {
            table.modificationDate = QString::fromLatin1(line.sliced(1));
            return;
        }
        const qsizetype comma = line.indexOf(',');
        if (comma < 0 || comma == line.size() - 1 || line.indexOf(',', comma + 1) >= 0)
            return;
        // The code comes after the comma and becomes the key: "Some Club,SC" is stored as SC →
        // Some Club.
        table.names.insert(QString::fromLatin1(line.sliced(comma + 1)), QString::fromLatin1(line.first(comma)));
    };
    // Lines end at CR LF, LF or CR.
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r')
            continue;
        handle(QByteArrayView(bytes).sliced(start, i - start));
        // CR LF is one line end, so the LF is stepped over here instead of yielding an empty line.
        if (c == '\r' && i + 1 < size && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // A last line without a line end still counts.
    if (start < size)
        handle(QByteArrayView(bytes).sliced(start));
    table.codes = table.names.keys();
    // Hash keys come in no fixed order, hence the sort.
    std::sort(table.codes.begin(), table.codes.end());
    return table;
}

QString RSGBClubs::p_filePath() const
{
    {
        std::lock_guard lock(m_pathMutex);
        if (!m_filePathForTesting.isEmpty())
            return m_filePathForTesting;
    }
    return AppFolders::resourcePath(fileName());
}

bool RSGBClubs::loadClubNamesFile()
{
    // Held from reading to publishing. p_filePath() takes m_pathMutex inside it, so no code may
    // take the two in the opposite order.
    std::lock_guard lock(m_loadMutex);
    QFile file(p_filePath());
    if (file.fileName().isEmpty() || file.size() > kMaximumFileSize || !file.open(QIODevice::ReadOnly))
        return false;
    auto table = std::make_unique<const Table>(parse(file.read(kMaximumFileSize + 1)));
    for (const auto& published : m_published) {
        if (*published == *table) {
            m_table.store(published.get(), std::memory_order_release);
            return true;
        }
    }
    m_published.push_back(std::move(table));
    // Stored only once m_published owns the table; growth of the vector moves the owning pointers,
    // not the tables.
    m_table.store(m_published.back().get(), std::memory_order_release);
    return true;
}

const RSGBClubs::Table* RSGBClubs::table()
{
    if (const Table* current = m_table.load(std::memory_order_acquire))
        return current;
    loadClubNamesFile();
    return m_table.load(std::memory_order_acquire);
}

QHash<QString, QString> RSGBClubs::rsgbClubNames()
{
    const Table* current = table();
    return current ? current->names : QHash<QString, QString>();
}

QStringList RSGBClubs::rsgbClubCodes()
{
    const Table* current = table();
    return current ? current->codes : QStringList();
}

QString RSGBClubs::modificationDate()
{
    const Table* current = table();
    return current ? current->modificationDate : QString();
}

void RSGBClubs::setFilePathForTesting(const QString& path)
{
    {
        std::lock_guard lock(m_pathMutex);
        m_filePathForTesting = path;
    }
    // Called after m_pathMutex is released, because it takes m_loadMutex.
    forgetTableForTesting();
}

void RSGBClubs::forgetTableForTesting()
{
    std::lock_guard lock(m_loadMutex);
    // Clears the current pointer alone; m_published keeps the tables, so pointers handed out
    // earlier stay valid.
    m_table.store(nullptr, std::memory_order_release);
}
