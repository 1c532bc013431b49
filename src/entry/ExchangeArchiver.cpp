/*
 * Keeps a history of received exchange values for each call, in memory and in a JSON file. QSOs
 * come in through p_learn and text files through the import methods; both change entries under the
 * write lock and mark the history dirty, and saveDatabase writes it back, at the latest when the
 * application quits. A whole log is learnt as a pass on a background queue, and other threads
 * using the history wait until that pass has ended. Entries stay as parsed until a change needs
 * their members split out.
 */
#include "entry/ExchangeArchiver.h"

#include <optional>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/RulesServices.h"
#include "entry/EntryServices.h"
#include "log/PersistentQso.h"
#include "model/QLLocation.h"
#include "platform/AppFolders.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <bit>
#include <string_view>
#include <vector>

namespace {
const QString kDoNotUse = QStringLiteral("DoNotUseExchangeDatabase");

// A function-local static exists from its first use, whatever the order in which other statics are
// built. importRSGBClubCalls takes an empty provider as no clubs.
std::function<QHash<QString, QString>()>& clubNamesProvider()
{
    static std::function<QHash<QString, QString>()> p;
    return p;
}

// The file is written pretty-printed: one member a line, four blanks a level.
void appendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    for (QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            // Other control characters need an escape with four hex digits: 0x1f gives 1f, padded
            // to 001f.
            if (u < 0x20) {
                out += QByteArray("\\u") + QByteArray::number(u, 16).rightJustified(4, '0');
            } else if (u < 0x80) {
                out += char(u);
            } else {
                out += QString(c).toUtf8();
            }
        }
    }
    out += '"';
}

// A member name: printable ASCII.
void appendJsonString(QByteArray& out, QLatin1StringView name)
{
    out += '"';
    out.append(name.data(), name.size());
    out += '"';
}

// Writes a value by recursion. Members are indented by 4 * (level + 1) blanks and the closing
// brace by 4 * level; for an entry, at level 1, that is 8 and 4. The caller has already indented
// the line the value starts on.
void appendJsonValue(QByteArray& out, const QJsonValue& v, int level)
{
    const QByteArray indent(4 * (level + 1), ' ');
    const QByteArray closing(4 * level, ' ');
    switch (v.type()) {
    case QJsonValue::String: appendJsonString(out, v.toString()); break;
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        if (o.isEmpty()) {
            out += "{\n" + closing + "}";
            break;
        }
        out += "{\n";
        qsizetype n = 0;
        for (auto it = o.begin(); it != o.end(); ++it, ++n) {
            out += indent;
            appendJsonString(out, it.key());
            out += ": ";
            appendJsonValue(out, it.value(), level + 1);
            out += n + 1 < o.size() ? ",\n" : "\n";
        }
        out += closing + "}";
        break;
    }
    default: {
        // Numbers, booleans, null and arrays as Qt writes them.
        QJsonArray wrap{v};
        QByteArray text = QJsonDocument(wrap).toJson(QJsonDocument::Compact);
        // The value was wrapped in an array because a JSON document holds an array or object at
        // its top. Cutting the first and last character removes the brackets: [14] becomes 14.
        out += text.mid(1, text.size() - 2);
        break;
    }
    }
}

bool containsLetter(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

// The history whose pass this thread is running, if any.
thread_local const ExchangeDatabase* t_passOf = nullptr;

// Where a log's QSOs are learnt while the log window is made.
SerialQueue& passQueue()
{
    // Made once and never deleted, so the queue is not torn down with the other statics while a
    // pass may still be on it.
    static SerialQueue* queue = new SerialQueue(QStringLiteral("Exchange History Queue"));
    return *queue;
}
} // namespace

// ---- ExchangeDatabase::Entry -------------------------------------------------------------

namespace {
// The position of a name is its Member number and its bit in m_held, and the order of the bits is
// the order of the texts in m_texts. A new name must go to its sorted place here and to the same
// place in Member.
constexpr QLatin1StringView kMemberNames[] = {
    QLatin1StringView("CQZone"), QLatin1StringView("Check"),         QLatin1StringView("ClubCode"),
    QLatin1StringView("ClubStatus"), QLatin1StringView("FieldDayClass"), QLatin1StringView("Grid"),
    QLatin1StringView("ITUZone"), QLatin1StringView("Name"),          QLatin1StringView("Power"),
    QLatin1StringView("Precedence")};
// An entry is written with its members in the order of their names: the held members in
// Member order, merged with the rest.
static_assert(std::is_sorted(std::begin(kMemberNames), std::end(kMemberNames),
                             [](QLatin1StringView a, QLatin1StringView b) {
                                 return std::string_view(a.data(), size_t(a.size()))
                                     < std::string_view(b.data(), size_t(b.size()));
                             }));
} // namespace

QLatin1StringView ExchangeDatabase::memberName(Member m)
{
    return kMemberNames[int(m)];
}

// The comparison is exact, so a name in other capitals is no Member and callers look for it in
// rest.
std::optional<ExchangeDatabase::Member> ExchangeDatabase::memberNamed(QStringView name)
{
    for (int i = 0; i < kMemberCount; ++i)
        if (name == kMemberNames[i])
            return Member(i);
    return std::nullopt;
}

// Copied by hand because unique_ptr members cannot be copied. The new text array has room for
// exactly the held members, and stays null when there are none.
ExchangeDatabase::Entry::Entry(const Entry& other)
    : rest(other.rest),
      m_notObject(other.m_notObject ? std::make_unique<QJsonValue>(*other.m_notObject) : nullptr),
      m_held(other.m_held),
      m_asRead(other.m_asRead)
{
    if (const int n = std::popcount(m_held)) {
        m_texts = std::make_unique<QString[]>(size_t(n));
        std::copy_n(other.m_texts.get(), n, m_texts.get());
    }
}

ExchangeDatabase::Entry& ExchangeDatabase::Entry::operator=(const Entry& other)
{
    // The copy is complete before this entry changes, and move assignment then takes it over.
    // Assigning other directly would call this operator again without end.
    if (this != &other)
        *this = Entry(other);
    return *this;
}

// Keeps an object as parsed and leaves sorting its members to split, which spares that work for
// entries that are just read or saved. Another kind of value is kept in m_notObject, so saving
// writes it back unchanged.
ExchangeDatabase::Entry ExchangeDatabase::Entry::fromJson(const QJsonValue& value)
{
    Entry e;
    if (value.isObject()) {
        e.rest = value.toObject();
        e.m_asRead = !e.rest.isEmpty();
    } else {
        e.m_notObject = std::make_unique<QJsonValue>(value);
    }
    return e;
}

// Moves the string members named in kMemberNames from rest to the packed array m_texts, once per
// entry. Members of those names with another JSON type stay in rest. Until this has run on an
// entry as read, m_held is 0 and rest holds the whole entry.
void ExchangeDatabase::Entry::split()
{
    if (!m_asRead)
        return;
    m_asRead = false;
    // Collected first because the array is sized by the number found. With CQZone (0) and Name (7)
    // present, held is 2 and their texts land at 0 and 1.
    QString found[kMemberCount];
    for (int i = 0; i < kMemberCount; ++i) {
        const auto it = rest.constFind(kMemberNames[i]);
        if (it != rest.constEnd() && it->isString()) {
            found[i] = it->toString();
            m_held |= bit(Member(i));
        }
    }
    const int held = std::popcount(m_held);
    if (held == 0)
        return;
    m_texts = std::make_unique<QString[]>(size_t(held));
    for (int i = 0, n = 0; i < kMemberCount; ++i)
        if (m_held & bit(Member(i)))
            m_texts[n++] = std::move(found[i]);
    // Removing members keeps the order of the others, which the file is written in; inserting
    // them into a new object might not (keys beyond ASCII are not kept in one order).
    if (held == rest.size()) {
        rest = QJsonObject();
        return;
    }
    for (int i = 0; i < kMemberCount; ++i)
        if (m_held & bit(Member(i)))
            rest.remove(kMemberNames[i]);
}

// Puts the held texts back among the rest, walking the bits from low to high so that n follows the
// packing order. For an entry not yet split the loop inserts nothing, as rest is already complete.
QJsonValue ExchangeDatabase::Entry::toJson() const
{
    if (m_notObject)
        return *m_notObject;
    QJsonObject o = rest;
    for (int i = 0, n = 0; i < kMemberCount; ++i)
        if (m_held & bit(Member(i)))
            o.insert(kMemberNames[i], m_texts[n++]);
    return o;
}

// Stores the text under its member, growing the packed array by one if the member was not held.
// The entry must be an object: while m_notObject is set, toJson and appendTo ignore the texts, so
// the learning methods call becomeObject first.
void ExchangeDatabase::Entry::setText(Member m, const QString& value)
{
    split();
    const unsigned b = bit(m);
    // Held members with lower numbers come before this one. With ClubCode (2) and Grid (5) held,
    // ClubStatus (3) masks with 7, finds bit 2 alone and gets index 1; Grid then moves from 1 to
    // 2.
    const int index = std::popcount(m_held & (b - 1));
    if (m_held & b) {
        m_texts[index] = value;
        return;
    }
    // A value of another type goes: the member is held here from now on.
    if (!rest.isEmpty())
        rest.remove(memberName(m));
    const int n = std::popcount(m_held);
    auto texts = std::make_unique<QString[]>(size_t(n + 1));
    for (int i = 0; i < index; ++i)
        texts[i] = std::move(m_texts[i]);
    texts[index] = value;
    for (int i = index; i < n; ++i)
        texts[i + 1] = std::move(m_texts[i]);
    m_texts = std::move(texts);
    m_held |= b;
}

void ExchangeDatabase::Entry::removeText(Member m)
{
    split();
    const unsigned b = bit(m);
    if (!(m_held & b))
        return;
    const int index = std::popcount(m_held & (b - 1));
    const int n = std::popcount(m_held);
    // Closes the gap by moving the later texts down one place. The array keeps its size; the
    // number of texts in use comes from m_held.
    std::move(m_texts.get() + index + 1, m_texts.get() + n, m_texts.get() + index);
    m_texts[n - 1] = QString();
    m_held &= ~b;
    if (m_held == 0)
        m_texts.reset();
}

// Turns a value that was no object into an empty object, dropping the value. The result tells the
// caller whether the entry changed by it.
bool ExchangeDatabase::Entry::becomeObject()
{
    if (!m_notObject)
        return false;
    m_notObject.reset();
    return true;
}

// Writes the entry without building a joined object: the held members and rest, both in order, are
// merged. With Grid and Name held and Info in rest, the file gets Grid, Info, Name.
void ExchangeDatabase::Entry::appendTo(QByteArray& out, int level) const
{
    if (m_notObject) {
        appendJsonValue(out, *m_notObject, level);
        return;
    }
    const QByteArray closing(4 * level, ' ');
    if (m_held == 0 && rest.isEmpty()) {
        out += "{\n" + closing + "}";
        return;
    }
    // As the object of all members would be written: its members sorted by name. The held
    // names are ASCII, which sorts them the same against any key whichever way keys of other
    // characters are ordered.
    const QByteArray indent(4 * (level + 1), ' ');
    // Counts the members still to be written, so the last one gets no comma whether it is a held
    // one or comes from rest.
    qsizetype left = std::popcount(m_held) + rest.size();
    int member = 0, n = 0;
    const auto nextHeld = [&] {
        while (member < kMemberCount && !(m_held & bit(Member(member))))
            ++member;
        return member;
    };
    const auto writeHeld = [&] {
        out += indent;
        appendJsonString(out, kMemberNames[member]);
        out += ": ";
        appendJsonString(out, m_texts[n++]);
        out += --left > 0 ? ",\n" : "\n";
        ++member;
    };
    out += "{\n";
    for (auto it = rest.begin(); it != rest.end(); ++it) {
        const QString key = it.key();
        // Held names that sort before this key go first. The two cannot be equal, because a member
        // that is held has been taken out of rest.
        while (nextHeld() < kMemberCount && key.compare(kMemberNames[member]) > 0)
            writeHeld();
        out += indent;
        appendJsonString(out, key);
        out += ": ";
        appendJsonValue(out, it.value(), level + 1);
        out += --left > 0 ? ",\n" : "\n";
    }
    while (nextHeld() < kMemberCount)
        writeHeld();
    out += closing + "}";
}

// ---- ExchangeDatabase -------------------------------------------------------------------

ExchangeDatabase::ExchangeDatabase(QObject* parent) : QObject(parent) {}

// Raised by the thread that queues a pass, before the job is handed over. Waiting first lets an
// earlier pass finish.
void ExchangeDatabase::p_beginPass()
{
    p_waitForPass();
    m_passRunning.store(true);
}

void ExchangeDatabase::p_endPass()
{
    // p_waitForPass tests the flag again under this lock. Clearing it without the lock could fall
    // between a waiter's test and its sleep, and the waiter would miss the wake-up.
    QMutexLocker lock(&m_passLock);
    m_passRunning.store(false);
    m_passDone.wakeAll();
}

bool ExchangeDatabase::p_isPassThread() const
{
    return t_passOf == this;
}

void ExchangeDatabase::p_waitForPass() const
{
    // Without a pass this costs one atomic read and no lock. The pass thread must get through too:
    // its own updates call this method, and waiting here would hold up the very pass they wait
    // for.
    if (!m_passRunning.load() || p_isPassThread())
        return;
    QMutexLocker lock(&m_passLock);
    // Tested in a loop, since a wait may return without the pass having ended.
    while (m_passRunning.load())
        m_passDone.wait(&m_passLock);
}

bool ExchangeDatabase::isDirty() const
{
    p_waitForPass();
    return m_dirty;
}

QString ExchangeDatabase::modificationDate() const
{
    p_waitForPass();
    return m_modificationDate;
}

// An empty path makes loadDatabase start with an empty history and saveDatabase fail once there is
// something to save.
QString ExchangeDatabase::databasePath() const
{
    qWarning("%s Subclasses must override this getter", Q_FUNC_INFO);
    return {};
}

// Drops unsaved changes along with the map. Clearing the dirty flag keeps the emptied map from
// being saved over the file.
void ExchangeDatabase::p_clear()
{
    p_waitForPass();
    QWriteLocker lock(&m_lock);
    m_database.clear();
    p_callsChanged();
    m_dirty = false;
}

// Replaces the map with the file's content. A missing file counts as success and leaves the
// history empty; one that cannot be opened or parsed, or has no object at its top, gives false and
// is moved aside.
bool ExchangeDatabase::loadDatabase()
{
    p_waitForPass();
    QWriteLocker lock(&m_lock);
    m_database.clear();
    p_callsChanged();
    const QString path = databasePath();
    bool ok = true;
    QFile file(path);
    if (!path.isEmpty() && file.exists()) {
        QJsonParseError parseError{};
        QJsonDocument doc;
        QString problem;
        if (!file.open(QIODevice::ReadOnly)) {
            problem = file.errorString();
        } else {
            doc = QJsonDocument::fromJson(file.readAll(), &parseError);
            file.close();
            if (parseError.error != QJsonParseError::NoError)
                problem = parseError.errorString();
            else if (!doc.isObject())
                problem = QStringLiteral("the top level is not an object");
        }
        if (problem.isEmpty()) {
            const QJsonObject top = doc.object();
            m_database.reserve(top.size());
            for (auto it = top.begin(); it != top.end(); ++it)
                m_database.emplace(it.key(), Entry::fromJson(it.value()));
            m_modificationDate = AppFolders::modificationDate(path);
        } else {
            ok = false;
            StatusLog::shared().informUser(QStringLiteral("Database %1 is missing or corrupted.").arg(path), false);
            qWarning().noquote() << QStringLiteral("%1: loading %2 failed with error: %3")
                                        .arg(QLatin1String(Q_FUNC_INFO), path, problem);
            // Keep the damaged file for the user; the next save starts a new one.
            p_moveAside(path);
        }
    }
    if (!m_database.isEmpty())
        p_patch();
    // saveDatabase takes this lock for reading, and a thread still holding it for writing would
    // block itself.
    lock.unlock();
    m_dirty = false;
    // The map equals the file unless p_patch changed it. A patched history is written at once, so
    // the same checks need not be moved again at the next load.
    if (m_patchedOnLoad) {
        m_dirty = true;
        saveDatabase();
    }
    m_patchedOnLoad = false;
    return ok;
}

// Renames a damaged file so that its content survives the next save. The new name carries a UTC
// time stamp, followed by -1, -2 and so on while the name is taken.
void ExchangeDatabase::p_moveAside(const QString& path)
{
    const QString stamp = Clock::shared().now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = QStringLiteral("%1.corrupt-%2").arg(path, stamp);
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1.corrupt-%2-%3").arg(path, stamp).arg(n);
    if (QFile::rename(path, target)) {
        StatusLog::shared().informUser(QStringLiteral("The damaged file was kept as %1.").arg(target), false);
        m_blockedPath.clear();
    } else {
        // It could not be moved: never write over it.
        m_blockedPath = path;
        qWarning().noquote() << QStringLiteral("Could not move %1 aside; it will not be overwritten").arg(path);
    }
}

// Patches the map as it stands and saves it if something moved. It takes the lock itself, whereas
// p_patch expects its caller to hold the lock for writing.
int ExchangeDatabase::patchDatabase()
{
    p_waitForPass();
    QWriteLocker lock(&m_lock);
    const int patched = p_patch();
    lock.unlock();
    if (m_patchedOnLoad) {
        m_dirty = true;
        saveDatabase();
        m_patchedOnLoad = false;
    }
    return patched;
}

// Moves a check that contains a letter to the field-day class, replacing a class already there: 3A
// moves, 72 stays. Returns the number of entries changed.
int ExchangeDatabase::p_patch()
{
    int patched = 0;
    for (auto it = m_database.begin(); it != m_database.end(); ++it) {
        Entry& e = it.value();
        // An entry as read is split only when it has a check to move.
        if (e.isAsRead()) {
            const QJsonValue check = e.rest.value(memberName(Member::Check));
            if (!check.isString() || !containsLetter(check.toString()))
                continue;
            e.split();
        }
        const QString* check = e.text(Member::Check);
        if (!check || !containsLetter(*check))
            continue;
        // A copy is needed because check points into m_texts, which removeText shifts.
        const QString fieldDayClass = *check;
        e.removeText(Member::Check);
        e.setText(Member::FieldDayClass, fieldDayClass);
        ++patched;
    }
    if (patched > 0) {
        qInfo().noquote() << QStringLiteral("Patched %1 check fields").arg(patched);
        m_patchedOnLoad = true;
    }
    return patched;
}

// Writes a dirty history in full and returns whether the file is up to date. After a failure
// m_dirty stays set, so a later call tries again.
bool ExchangeDatabase::saveDatabase()
{
    p_waitForPass();
    if (!m_dirty)
        return true;
    const QString path = databasePath();
    auto fail = [&](const QString& why) {
        qWarning().noquote() << QStringLiteral("%1: saving %2 failed with error: %3")
                                    .arg(QLatin1String(Q_FUNC_INFO), path, why);
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file"));
    // p_moveAside sets m_blockedPath when a damaged file could not be renamed. Saving is refused
    // as long as that file exists and possible again once it is gone.
    if (path == m_blockedPath && QFileInfo::exists(path))
        return fail(QStringLiteral("the damaged file there is kept"));
    // Held until the bytes are complete, because the iterators collected below point into the map.
    // It is released before the slower work on disk.
    QReadLocker lock(&m_lock);
    // Calls in order; the entries are read in place.
    std::vector<QHash<QString, Entry>::const_iterator> entries;
    entries.reserve(size_t(m_database.size()));
    for (auto it = m_database.cbegin(); it != m_database.cend(); ++it)
        entries.push_back(it);
    // A QHash has no fixed order; sorting makes the same history give the same file.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key() < b.key(); });
    QByteArray bytes;
    // A first estimate that saves reallocations, with 96016 bytes for 1000 calls. The array still
    // grows when entries are longer.
    bytes.reserve(qsizetype(entries.size()) * 96 + 16);
    bytes += "{\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        bytes += "    ";
        appendJsonString(bytes, entries[i].key());
        bytes += ": ";
        entries[i].value().appendTo(bytes, 1);
        bytes += i + 1 < entries.size() ? ",\n" : "\n";
    }
    bytes += "}\n";
    lock.unlock();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes beside the target and replaces it at commit, so a failed write leaves the
    // former file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return fail(file.errorString());
    }
    if (!file.commit())
        return fail(file.errorString());
    m_blockedPath.clear();
    m_modificationDate = AppFolders::modificationDate(path);
    m_dirty = false;
    return true;
}

// Sets one member of a call, adding the call if it is new. The value replaces what was stored even
// if that was longer, unlike a grid learnt through p_learnPrimaryFields. Storing the same text
// again leaves the history as it was, which spares a save.
void ExchangeDatabase::updatePrimaryField(const QString& member, const QString& value, const QString& call)
{
    if (value.isEmpty()) {
        qWarning("%s Programming error: empty value", Q_FUNC_INFO);
        return;
    }
    if (call.isEmpty()) {
        qWarning("%s Programming error: empty call", Q_FUNC_INFO);
        return;
    }
    p_waitForPass();
    QWriteLocker lock(&m_lock);
    const qsizetype before = m_database.size();
    // The lookup inserts an empty entry for an unknown call, so a grown size tells that it is new.
    // The reference holds because no further call is inserted before the method ends.
    Entry& e = m_database[call];
    const bool added = m_database.size() != before;
    if (added)
        p_callsChanged();
    // False for a new call or a value that was no object. The entry has then changed already, so
    // the early returns below must not skip m_dirty.
    const bool wasObject = !e.becomeObject() && !added;
    if (const std::optional<Member> m = memberNamed(member)) {
        e.split();
        const QString* known = e.text(*m);
        if (wasObject && known && *known == value)
            return;
        e.setText(*m, value);
    } else {
        if (wasObject && e.rest.value(member) == QJsonValue(value))
            return;
        e.rest.insert(member, value);
    }
    m_dirty = true;
}

// p_learn sets m_ageYear to the year of its QSO for the length of one call; 0 stands for the
// current local year.
int ExchangeDatabase::p_yearForAge() const
{
    return m_ageYear > 0 ? m_ageYear : Clock::shared().now().toLocalTime().date().year();
}

// Stores a value by its kind in the Info object of a call. A call the history does not know is
// ignored, so its primary fields must be stored first.
void ExchangeDatabase::updateInfoField(const QString& kind, const QString& value, const QString& call)
{
    p_waitForPass();
    QWriteLocker lock(&m_lock);
    auto it = m_database.find(call);
    if (it == m_database.end() || kind.isEmpty() || value.isEmpty())
        return;
    QString stored = value;
    // Longer texts are cut to two characters: ORE is stored as OR.
    if (kind == u"InfoKindState" && stored.size() >= 3) {
        stored = stored.left(2);
    } else if (kind == u"InfoKindAABirthyear") {
        bool ok = false;
        const int age = stored.trimmed().toInt(&ok);
        // An age becomes a birth year: 40 with the year 2000 is stored as 1960. Zero, or text that
        // is no number, is stored as received.
        if (ok && age != 0)
            stored = QString::number(p_yearForAge() - age);
    }
    Entry& e = it.value();
    const QLatin1StringView infoMember("Info");
    // A missing Info, or one of another type, reads as an empty object. Kinds already stored are
    // kept, because the whole object is put back with this one added.
    QJsonObject info = e.isObject() ? e.rest.value(infoMember).toObject() : QJsonObject();
    if (e.isObject() && info.value(kind) == QJsonValue(stored))
        return;
    e.becomeObject();
    info.insert(kind, stored);
    e.rest.insert(infoMember, info);
    m_dirty = true;
}

// Takes the write lock once for all fields of a QSO. A new call is added even if no field has a
// value, so hasCall finds it from then on.
void ExchangeDatabase::p_learnPrimaryFields(const QString& call, const LearntField* fields, qsizetype count)
{
    if (call.isEmpty())
        return;
    p_waitForPass();
    QWriteLocker lock(&m_lock);
    const qsizetype before = m_database.size();
    Entry& e = m_database[call];
    if (m_database.size() != before) {
        p_callsChanged();
        m_dirty = true;
    }
    if (e.becomeObject())
        m_dirty = true;
    e.split();
    for (qsizetype i = 0; i < count; ++i) {
        const LearntField& f = fields[i];
        if (f.value->isEmpty())
            continue;
        if (const QString* known = e.text(f.member)) {
            // Equal text is no change. With unlessShorter a stored grid of 6 characters survives
            // one of 4, while a different one of equal length replaces it.
            if (*known == *f.value || (f.unlessShorter && known->size() > f.value->size()))
                continue;
        }
        e.setText(f.member, *f.value);
        m_dirty = true;
    }
}

// Reads an entry that is not yet split from rest instead of splitting it, since a read lock does
// not allow changing it. A missing call or member, or a member that is no string, gives an empty
// string.
QString ExchangeDatabase::p_member(const QString& call, const QString& member) const
{
    p_waitForPass();
    QReadLocker lock(&m_lock);
    const auto it = m_database.constFind(call);
    if (it == m_database.constEnd() || !it.value().isObject())
        return {};
    if (const std::optional<Member> m = memberNamed(member)) {
        if (const QString* text = it.value().text(*m))
            return *text;
    }
    // Other members, a member of another type, and any member of an entry as read.
    const QJsonValue v = it.value().rest.value(member);
    return v.isString() ? v.toString() : QString();
}

QJsonObject ExchangeDatabase::info(const QString& call) const
{
    p_waitForPass();
    QReadLocker lock(&m_lock);
    const auto it = m_database.constFind(call);
    if (it == m_database.constEnd() || !it.value().isObject())
        return {};
    // Info is not one of kMemberNames, so it is in rest whether the entry was split or not.
    return it.value().rest.value(QLatin1StringView("Info")).toObject();
}

bool ExchangeDatabase::hasCall(const QString& call) const
{
    p_waitForPass();
    QReadLocker lock(&m_lock);
    return m_database.contains(call);
}

int ExchangeDatabase::count() const
{
    p_waitForPass();
    QReadLocker lock(&m_lock);
    return int(m_database.size());
}

QJsonObject ExchangeDatabase::entry(const QString& call) const
{
    p_waitForPass();
    QReadLocker lock(&m_lock);
    const auto it = m_database.constFind(call);
    return (it != m_database.constEnd() && it.value().isObject()) ? it.value().toJson().toObject() : QJsonObject();
}

// Shares one set of the calls and rebuilds it when the generation number shows that the calls have
// changed. Callers may keep the pointer: a rebuild makes a new set and leaves theirs alone.
std::shared_ptr<const CallSet> ExchangeDatabase::callSet() const
{
    p_waitForPass();
    QReadLocker lock(&m_lock);
    // Several readers can hold m_lock at once, so the cache needs its own lock. Code that needs
    // both must take them in this order, or two threads could block each other.
    QMutexLocker cache(&m_callSetLock);
    if (!m_callSet || m_callSetGeneration != m_callsGeneration) {
        QSet<QString> calls;
        calls.reserve(m_database.size());
        for (auto it = m_database.constBegin(); it != m_database.constEnd(); ++it)
            calls.insert(it.key());
        m_callSet = std::make_shared<const CallSet>(std::move(calls), CallSet::Layout::WithSearchText);
        m_callSetGeneration = m_callsGeneration;
    }
    return m_callSet;
}

// isDigit also accepts digits of other scripts, hence the tests against 128. 05 passes; 5 and 3A
// do not.
bool ExchangeDatabase::stringIsCheck(const QString& text)
{
    return text.size() == 2 && text.at(0).isDigit() && text.at(1).isDigit() && text.at(0).unicode() < 128
        && text.at(1).unicode() < 128;
}

// ---- ExchangeArchiver -------------------------------------------------------------------

ExchangeArchiver::ExchangeArchiver()
{
    // Learnt values reach the file at the latest when the program ends.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { saveIfDirty(); });
}

// Hands out the one archiver, which is never deleted, and binds it to the current settings store
// on the way. m_store records which store the history was loaded for.
ExchangeArchiver& ExchangeArchiver::sharedExchangeArchiver()
{
    static ExchangeArchiver* shared = new ExchangeArchiver();
    UserDefaults* store = &UserDefaults::standard();
    if (shared->m_store != store) {
        // First use, or a new settings store (another profile): follow its setting and reload.
        shared->m_store = store;
        // An atomic copy of the setting, so the learning methods can test it without asking the
        // store each time.
        shared->m_switchedOff.store(store->boolean(kDoNotUse));
        // A new store could be made at the address of the destroyed one, and the comparison above
        // would take it for the same. Clearing m_store makes the next call bind again.
        QObject::connect(store, &QObject::destroyed, shared, [] {
            shared->m_store = nullptr;
            shared->m_switchedOff.store(false);
        });
        // A change of the setting takes effect at once: switching off empties the history, and
        // switching on reads the file again.
        store->observe(kDoNotUse, shared, [store](const QVariant&) {
            shared->m_switchedOff.store(store->boolean(kDoNotUse));
            shared->possiblyLoadDatabase();
        });
        shared->possiblyLoadDatabase();
    }
    return *shared;
}

namespace {
// The history as the contest rules read it.
class HistoryForRules : public ExchangeHistoryLookup {
public:
    QString storedText(const QString& call, const QString& key) const override
    {
        return ExchangeArchiver::sharedExchangeArchiver().text(call, key);
    }
    // Returns nullopt when nothing is stored, which a plain empty string could not tell from a
    // stored empty text.
    std::optional<QString> storedInfo(const QString& call, const QString& infoKind) const override
    {
        const QJsonValue v = ExchangeArchiver::sharedExchangeArchiver().info(call).value(infoKind);
        if (!v.isString())
            return std::nullopt;
        return v.toString();
    }
};
} // namespace

void ExchangeArchiver::installAsRulesHistory()
{
    RulesServices::setExchangeHistory(std::make_shared<HistoryForRules>());
}

QString ExchangeArchiver::databasePath() const
{
    const QString folder = AppFolders::applicationSupportFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/ExchangeDatabase.json");
}

// With the history switched off the map stays empty and the file is left as it is, since p_clear
// has also dropped the dirty flag.
void ExchangeArchiver::possiblyLoadDatabase()
{
    p_clear();
    if (!UserDefaults::standard().boolean(kDoNotUse))
        loadDatabase();
}

namespace {
// The year of a time on the local clock. No zone is more than a day from UTC, so only a time
// on the first or last day of a UTC year needs the (costly) conversion.
int localYear(const QDateTime& t)
{
    const QDate utc = t.toUTC().date();
    if ((utc.month() == 1 && utc.day() == 1) || (utc.month() == 12 && utc.day() == 31))
        return t.toLocalTime().date().year();
    return utc.year();
}

// The two field days whose received check is the operating class, found by the class the
// catalogue gives the contest.
bool isFieldDayContest(const ContestRulesBase& rules)
{
    const RulesRegistry::RulesClassPtr cls = ContestInformation::rulesClassForContestName(rules.contestName());
    // A contest the catalogue does not know gives a null class, which counts as no field day.
    return cls && (cls->className == QLatin1String("ARRLFieldDay") || cls->className == QLatin1String("WinterFieldDay"));
}
} // namespace

void ExchangeArchiver::update(const TransientQso& q, const ContestRulesBase* rules)
{
    p_learnOne(q, rules, false);
}

void ExchangeArchiver::updateCounted(const TransientQso& q, const ContestRulesBase* rules)
{
    p_learnOne(q, rules, true);
}

// Waiting before the test puts this QSO after a pass that was queued earlier, so its values are
// the ones that remain where both differ.
void ExchangeArchiver::p_learnOne(const TransientQso& q, const ContestRulesBase* rules, bool counted)
{
    p_waitForPass();
    if (m_switchedOff.load(std::memory_order_relaxed))
        return;
    std::optional<bool> fieldDay;
    p_learn(q, rules, fieldDay, EntryServices::shared().isValidCall, counted);
}

void ExchangeArchiver::updateAll(const QList<PersistentQso>& qsos, const ContestRulesBase* rules)
{
    // The same as update for each QSO that counts, in order; what does not change from one QSO
    // to the next is asked once.
    p_waitForPass();
    if (m_switchedOff.load(std::memory_order_relaxed))
        return;
    p_learnAll(qsos, rules, EntryServices::shared().isValidCall);
}

// fieldDay starts unset and is filled at the first QSO with a check, so the catalogue is asked at
// most once for the list.
void ExchangeArchiver::p_learnAll(const QList<PersistentQso>& qsos, const ContestRulesBase* rules,
                                  const CallCheck& isValidCall)
{
    std::optional<bool> fieldDay;
    for (const PersistentQso& q : qsos)
        if (!q.isSuspectQso())
            p_learn(q, rules, fieldDay, isValidCall);
}

void ExchangeArchiver::learnLog(QList<PersistentQso> qsos, std::shared_ptr<const ContestRulesBase> rules)
{
    p_waitForPass();
    if (m_switchedOff.load(std::memory_order_relaxed))
        return;
    // This return must come before p_beginPass: once the flag is up, the job's p_endPass is what
    // releases the waiting threads.
    if (qsos.isEmpty())
        return;
    // From here until the pass ends every other use of the history waits for it: what is asked
    // after this call returns sees the log learnt, as after updateAll.
    p_beginPass();
    // The pass judges calls as the program does now, whatever is set later.
    passQueue().async([this, qsos = std::move(qsos), rules = std::move(rules),
                       isValidCall = EntryServices::shared().isValidCall]() mutable {
        // Names this thread as the pass, so that p_waitForPass lets its updates through. It is
        // cleared after learning, as the queue may run other jobs on the same thread.
        t_passOf = this;
        p_learnAll(qsos, rules.get(), isValidCall);
        t_passOf = nullptr;
        // The list and the rules go before the history is let go: the pass leaves nothing behind.
        qsos = {};
        rules.reset();
        p_endPass();
    });
}

// Works as learnLog does, for QSOs already known to count. The true passed to p_learn skips the
// rules' completeness test, but the call is still checked.
void ExchangeArchiver::learnCounted(LearntQsos counted, std::shared_ptr<const ContestRulesBase> rules)
{
    p_waitForPass();
    if (m_switchedOff.load(std::memory_order_relaxed) || counted.size() == 0)
        return;
    p_beginPass();
    passQueue().async([this, counted = std::move(counted), rules = std::move(rules),
                       isValidCall = EntryServices::shared().isValidCall]() mutable {
        t_passOf = this;
        std::optional<bool> fieldDay;
        for (qsizetype k = 0; k < counted.size(); ++k)
            p_learn(counted.at(k), rules.get(), fieldDay, isValidCall, true);
        t_passOf = nullptr;
        counted = {};
        rules.reset();
        p_endPass();
    });
}

// Collects the values of one QSO that are not empty, stores them in one step and then adds the
// info under the kind the rules name. An invalid call teaches nothing, nor does an incomplete
// exchange unless counted is set.
void ExchangeArchiver::p_learn(const TransientQso& q, const ContestRulesBase* rules, std::optional<bool>& fieldDay,
                               const CallCheck& isValidCall, bool counted)
{
    const Exchange& r = q.receivedExchange;
    // Without rules every exchange counts as complete; the zone is a CQ zone and the info
    // is of no kind.
    if ((rules && !counted && !rules->isExchangeComplete(q, nullptr)) ||
        !EntryServices::callIsValid(r.call(), isValidCall))
        return;
    const QString& call = r.call();
    // Eight is the most one QSO gives: check or field-day class, club name, club status, grid,
    // name, power, precedence and one zone. Another learn call needs a larger array.
    LearntField fields[8];
    qsizetype count = 0;
    // Keeps the address of the text and not a copy, so the string passed in must live until
    // p_learnPrimaryFields has run.
    const auto learn = [&](Member member, const QString& value, bool unlessShorter = false) {
        if (!value.isEmpty())
            fields[count++] = {member, &value, unlessShorter};
    };
    // The check's member is looked up only for a QSO that has one.
    if (!r.check().isEmpty()) {
        if (!fieldDay)
            fieldDay = rules && isFieldDayContest(*rules);
        learn(*fieldDay ? Member::FieldDayClass : Member::Check, r.check());
    }
    learn(Member::ClubCode, r.clubName());
    learn(Member::ClubStatus, r.clubStatus());
    // A longer grid replaces a shorter one, never the other way round.
    learn(Member::Grid, r.grid(), true);
    learn(Member::Name, r.name());
    learn(Member::Power, r.power());
    learn(Member::Precedence, r.precedence());
    const int zoneKind = rules ? rules->zoneKind() : 0;
    if (zoneKind == 0)
        learn(Member::CQZone, r.zone());
    else if (zoneKind == 1)
        learn(Member::ITUZone, r.zone());
    // Must come before updateInfoField, which ignores calls not yet in the history.
    p_learnPrimaryFields(call, fields, count);
    if (rules && !r.info().isEmpty()) {
        const QString kind = rules->infoKind(q);
        if (!kind.isEmpty()) {
            // A received age counts from the QSO's year.
            m_ageYear = q.timeStamp.isValid() ? localYear(q.timeStamp) : 0;
            updateInfoField(kind, r.info(), call);
            // Back to 0, so that an age stored outside p_learn counts from the current year.
            m_ageYear = 0;
        }
    }
}

// The provider is kept and asked when an import runs, so the import sees the names of that moment.
void ExchangeArchiver::setClubNames(std::function<QHash<QString, QString>()> provider)
{
    clubNamesProvider() = std::move(provider);
}

// Finds the encoding by trial: a byte order mark decides, then UTF-8 is tried, and text that is
// not valid UTF-8 is read as Latin-1, which accepts every byte. If the file cannot be opened the
// result is false and text is untouched.
bool ExchangeArchiver::readText(const QString& path, QString* text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder d(*bom);
        *text = d.decode(bytes);
        return true;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString runs the conversion, so hasError has its answer only afterwards. The
    // stateless decoder also reports a character cut off at the end of the data.
    QString decoded = utf8.decode(bytes);
    if (!utf8.hasError()) {
        *text = decoded;
        return true;
    }
    *text = QString::fromLatin1(bytes);
    return true;
}

QStringList ExchangeArchiver::separateIntoLines(const QString& text)
{
    // The pair of carriage return and line feed stands first so that it matches as one break.
    // Empty lines are dropped, so the importers do not meet them.
    static const QRegularExpression lines(QStringLiteral("\r\n|\r|\n|\u2028|\u2029"));
    return text.split(lines, Qt::SkipEmptyParts);
}

// Takes lines of a call and a locator parted by a colon or semicolon; further pieces are ignored.
// The values stay in memory, marked as dirty, until the next save.
void ExchangeArchiver::importLocatorForCall()
{
    const QString name = QStringLiteral("LocatorForCall.txt");
    const QString path = AppFolders::applicationSupportFolder() + u'/' + name;
    QString text;
    if (readText(path, &text)) {
        text.remove(u'\t');
        static const QRegularExpression separators(QStringLiteral("[:;]"));
        for (const QString& line : separateIntoLines(text)) {
            if (line.startsWith(u'#')) {
                qInfo().noquote() << QStringLiteral("%1 - Skipping comment line: %2").arg(name, line);
                continue;
            }
            const QStringList pieces = line.split(separators);
            if (pieces.size() < 2) {
                qInfo().noquote() << QStringLiteral("%1 - Too few fields in line: %2").arg(name, line);
                continue;
            }
            const QString call = pieces.at(0).trimmed().toUpper();
            const QString grid = pieces.at(1).trimmed().toUpper();
            if (!call.isEmpty() && QLLocation::isValidLocator(grid))
                updatePrimaryField(QStringLiteral("Grid"), grid, call);
            else
                qInfo().noquote() << QStringLiteral("%1 - Invalid locator in line: %2").arg(name, line);
        }
    }
    qInfo().noquote() << QStringLiteral("Did importLocatorForCall from file %1").arg(name);
}

// Takes lines of call, status, code and club name parted by colons. The last two may be absent,
// and a line of just call and status stores the code None.
void ExchangeArchiver::importRSGBClubCalls()
{
    const QString name = QStringLiteral("RSGBClubCalls.txt");
    QString text;
    if (!readText(AppFolders::applicationSupportFolder() + u'/' + name, &text))
        return;
    const QHash<QString, QString> clubs = clubNamesProvider() ? clubNamesProvider()() : QHash<QString, QString>();
    QStringList abbreviations = clubs.keys();
    // The order of hash keys can differ between runs. Sorted, the first match is the same each
    // time, even if two abbreviations carry the same name.
    std::sort(abbreviations.begin(), abbreviations.end());
    static const QRegularExpression andWord(QStringLiteral("\\band\\b"));
    for (const QString& line : separateIntoLines(text)) {
        if (line.startsWith(u'#'))
            continue;
        const QStringList pieces = line.split(u':');
        if (pieces.size() < 2) {
            qInfo().noquote() << QStringLiteral("%1 - Missing required call and club status \n%2").arg(name, line);
            continue;
        }
        const QString call = pieces.at(0).trimmed().toUpper();
        const QString status = pieces.at(1).trimmed().toUpper();
        QString code = QStringLiteral("None");
        QString clubName = QStringLiteral("No Club");
        if (pieces.size() >= 3) {
            code = pieces.at(2).trimmed();
            if (pieces.size() == 3)
                qInfo().noquote()
                    << QStringLiteral("%1 - Club name present but club code missing \n%2").arg(name, line);
            else
                clubName = pieces.at(3).trimmed();
        }
        // A code of NONE beside a club name is replaced by the abbreviation found for that name.
        // Without a match NONE itself is stored.
        if (code == u"NONE" && clubName != u"No Club") {
            // The name is also tried with its joining word swapped, so Hill & Dale matches Hill
            // and Dale, and the other way round. The word pattern leaves a name such as Sandown
            // alone.
            QString alternate;
            if (clubName.contains(u'&'))
                alternate = QString(clubName).replace(u'&', QStringLiteral("and"));
            else if (clubName.contains(andWord))
                alternate = QString(clubName).replace(andWord, QStringLiteral("&"));
            for (const QString& abbreviation : std::as_const(abbreviations)) {
                const QString tableName = clubs.value(abbreviation);
                if (tableName.compare(clubName, Qt::CaseInsensitive) == 0) {
                    qInfo().noquote() << QStringLiteral("%1 - Matched clubName %2 to abbreviation %3")
                                             .arg(name, clubName, abbreviation);
                    code = abbreviation;
                    break;
                }
                if (!alternate.isEmpty() && tableName.compare(alternate, Qt::CaseInsensitive) == 0) {
                    qInfo().noquote() << QStringLiteral("%1 - Matched alternate clubName %2 to abbreviation %3")
                                             .arg(name, alternate, abbreviation);
                    code = abbreviation;
                    break;
                }
            }
        }
        if (call.isEmpty())
            continue;
        if (!code.isEmpty())
            updatePrimaryField(QStringLiteral("ClubCode"), code, call);
        if (!status.isEmpty())
            updatePrimaryField(QStringLiteral("ClubStatus"), status, call);
    }
}

// Adds references to calls already in the history; updateInfoField drops the others, so calls must
// be learnt or imported before this runs.
void ExchangeArchiver::importIOTA()
{
    QString text;
    if (readText(AppFolders::applicationSupportFolder() + QStringLiteral("/IOTA.TXT"), &text)) {
        static const QRegularExpression runs(QStringLiteral("\\s{2,}"));
        for (const QString& line : separateIntoLines(text)) {
            if (line.startsWith(u'#'))
                continue;
            // Columns are parted by two or more blanks, so a single blank inside a column does not
            // split it.
            const QStringList pieces = line.split(runs);
            // A third column must be present, although just the first two are used.
            if (pieces.size() < 3)
                continue;
            const QString call = pieces.at(0).trimmed().toUpper();
            const QString reference = pieces.at(1).trimmed().toUpper();
            if (!call.isEmpty() && !reference.isEmpty())
                updateInfoField(QStringLiteral("InfoKindIOTA"), reference, call);
        }
    }
    qInfo().noquote() << QStringLiteral("Did importIOTA from file IOTA.TXT");
}
