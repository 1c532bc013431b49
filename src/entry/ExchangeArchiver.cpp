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
#include <vector>

namespace {
const QString kDoNotUse = QStringLiteral("DoNotUseExchangeDatabase");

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
    static SerialQueue* queue = new SerialQueue(QStringLiteral("Exchange History Queue"));
    return *queue;
}
} // namespace

// ---- ExchangeDatabase -------------------------------------------------------------------

ExchangeDatabase::ExchangeDatabase(QObject* parent) : QObject(parent) {}

void ExchangeDatabase::p_beginPass()
{
    p_waitForPass();
    m_passRunning.store(true);
}

void ExchangeDatabase::p_endPass()
{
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
    if (!m_passRunning.load() || p_isPassThread())
        return;
    QMutexLocker lock(&m_passLock);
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

QString ExchangeDatabase::databasePath() const
{
    qWarning("%s Subclasses must override this getter", Q_FUNC_INFO);
    return {};
}

void ExchangeDatabase::p_clear()
{
    p_waitForPass();
    QWriteLocker lock(&m_lock);
    m_database.clear();
    p_callsChanged();
    m_dirty = false;
}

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
                m_database.insert(it.key(), it.value());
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
    lock.unlock();
    m_dirty = false;
    if (m_patchedOnLoad) {
        m_dirty = true;
        saveDatabase();
    }
    m_patchedOnLoad = false;
    return ok;
}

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

int ExchangeDatabase::p_patch()
{
    int patched = 0;
    for (auto it = m_database.begin(); it != m_database.end(); ++it) {
        if (!it.value().isObject())
            continue;
        QJsonObject o = it.value().toObject();
        const QString check = o.value(QStringLiteral("Check")).toString();
        if (check.isEmpty() || !containsLetter(check))
            continue;
        o.insert(QStringLiteral("FieldDayClass"), check);
        o.remove(QStringLiteral("Check"));
        it.value() = o;
        ++patched;
    }
    if (patched > 0) {
        qInfo().noquote() << QStringLiteral("Patched %1 check fields").arg(patched);
        m_patchedOnLoad = true;
    }
    return patched;
}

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
    if (path == m_blockedPath && QFileInfo::exists(path))
        return fail(QStringLiteral("the damaged file there is kept"));
    QReadLocker lock(&m_lock);
    // Calls in order; the entries are read in place.
    std::vector<QHash<QString, QJsonValue>::const_iterator> entries;
    entries.reserve(size_t(m_database.size()));
    for (auto it = m_database.cbegin(); it != m_database.cend(); ++it)
        entries.push_back(it);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key() < b.key(); });
    QByteArray bytes;
    bytes.reserve(qsizetype(entries.size()) * 96 + 16);
    bytes += "{\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        bytes += "    ";
        appendJsonString(bytes, entries[i].key());
        bytes += ": ";
        appendJsonValue(bytes, entries[i].value(), 1);
        bytes += i + 1 < entries.size() ? ",\n" : "\n";
    }
    bytes += "}\n";
    lock.unlock();
    QDir().mkpath(QFileInfo(path).absolutePath());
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
    QJsonValue& v = m_database[call];
    if (m_database.size() != before)
        p_callsChanged();
    QJsonObject o = v.isObject() ? v.toObject() : QJsonObject();
    if (v.isObject() && o.value(member) == QJsonValue(value))
        return;
    o.insert(member, value);
    v = o;
    m_dirty = true;
}

int ExchangeDatabase::p_yearForAge() const
{
    return m_ageYear > 0 ? m_ageYear : Clock::shared().now().toLocalTime().date().year();
}

void ExchangeDatabase::updateInfoField(const QString& kind, const QString& value, const QString& call)
{
    p_waitForPass();
    QWriteLocker lock(&m_lock);
    auto it = m_database.find(call);
    if (it == m_database.end() || kind.isEmpty() || value.isEmpty())
        return;
    QString stored = value;
    if (kind == u"InfoKindState" && stored.size() >= 3) {
        stored = stored.left(2);
    } else if (kind == u"InfoKindAABirthyear") {
        bool ok = false;
        const int age = stored.trimmed().toInt(&ok);
        if (ok && age != 0)
            stored = QString::number(p_yearForAge() - age);
    }
    QJsonObject o = it.value().isObject() ? it.value().toObject() : QJsonObject();
    QJsonObject info = o.value(QStringLiteral("Info")).toObject();
    if (info.value(kind) == QJsonValue(stored) && it.value().isObject())
        return;
    info.insert(kind, stored);
    o.insert(QStringLiteral("Info"), info);
    it.value() = o;
    m_dirty = true;
}

void ExchangeDatabase::p_learnPrimaryFields(const QString& call,
                                            const std::pair<QLatin1StringView, const QString*>* fields, qsizetype count)
{
    if (call.isEmpty())
        return;
    p_waitForPass();
    QWriteLocker lock(&m_lock);
    const qsizetype before = m_database.size();
    QJsonValue& v = m_database[call];
    if (m_database.size() != before)
        p_callsChanged();
    if (!v.isObject()) {
        v = QJsonObject();
        m_dirty = true;
    }
    QJsonObject o = v.toObject();
    bool changed = false;
    for (qsizetype i = 0; i < count; ++i) {
        const auto& [member, value] = fields[i];
        if (value->isEmpty())
            continue;
        const QJsonValue known = o.value(member);
        if (known.isString() && known.toString() == *value)
            continue;
        o.insert(member, *value);
        changed = true;
    }
    if (changed) {
        v = o;
        m_dirty = true;
    }
}

QString ExchangeDatabase::p_member(const QString& call, const QString& member) const
{
    p_waitForPass();
    QReadLocker lock(&m_lock);
    const auto it = m_database.constFind(call);
    if (it == m_database.constEnd() || !it.value().isObject())
        return {};
    const QJsonValue v = it.value().toObject().value(member);
    return v.isString() ? v.toString() : QString();
}

QJsonObject ExchangeDatabase::info(const QString& call) const
{
    return entry(call).value(QStringLiteral("Info")).toObject();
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
    return (it != m_database.constEnd() && it.value().isObject()) ? it.value().toObject() : QJsonObject();
}

std::shared_ptr<const CallSet> ExchangeDatabase::callSet() const
{
    p_waitForPass();
    QReadLocker lock(&m_lock);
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

ExchangeArchiver& ExchangeArchiver::sharedExchangeArchiver()
{
    static ExchangeArchiver* shared = new ExchangeArchiver();
    UserDefaults* store = &UserDefaults::standard();
    if (shared->m_store != store) {
        // First use, or a new settings store (another profile): follow its setting and reload.
        shared->m_store = store;
        QObject::connect(store, &QObject::destroyed, shared, [] { shared->m_store = nullptr; });
        store->observe(kDoNotUse, shared, [](const QVariant&) { shared->possiblyLoadDatabase(); });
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
        const QJsonValue v = ExchangeArchiver::sharedExchangeArchiver().entry(call).value(key);
        return v.isString() ? v.toString() : QString();
    }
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

void ExchangeArchiver::p_learnOne(const TransientQso& q, const ContestRulesBase* rules, bool counted)
{
    p_waitForPass();
    if (m_store && UserDefaults::standard().boolean(kDoNotUse))
        return;
    std::optional<bool> fieldDay;
    p_learn(q, rules, fieldDay, EntryServices::shared().isValidCall, counted);
}

void ExchangeArchiver::updateAll(const QList<PersistentQso>& qsos, const ContestRulesBase* rules)
{
    // The same as update for each QSO that counts, in order; what does not change from one QSO
    // to the next is asked once.
    p_waitForPass();
    if (m_store && UserDefaults::standard().boolean(kDoNotUse))
        return;
    p_learnAll(qsos, rules, EntryServices::shared().isValidCall);
}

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
    if (m_store && UserDefaults::standard().boolean(kDoNotUse))
        return;
    if (qsos.isEmpty())
        return;
    // From here until the pass ends every other use of the history waits for it: what is asked
    // after this call returns sees the log learnt, as after updateAll.
    p_beginPass();
    // The pass judges calls as the program does now, whatever is set later.
    passQueue().async([this, qsos = std::move(qsos), rules = std::move(rules),
                       isValidCall = EntryServices::shared().isValidCall]() mutable {
        t_passOf = this;
        p_learnAll(qsos, rules.get(), isValidCall);
        t_passOf = nullptr;
        // The list and the rules go before the history is let go: the pass leaves nothing behind.
        qsos = {};
        rules.reset();
        p_endPass();
    });
}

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
    std::pair<QLatin1StringView, const QString*> fields[8];
    qsizetype count = 0;
    const auto learn = [&](QLatin1StringView member, const QString& value) {
        if (!value.isEmpty())
            fields[count++] = {member, &value};
    };
    // The check's member is looked up only for a QSO that has one.
    if (!r.check().isEmpty()) {
        if (!fieldDay)
            fieldDay = rules && isFieldDayContest(*rules);
        learn(*fieldDay ? QLatin1StringView("FieldDayClass") : QLatin1StringView("Check"), r.check());
    }
    learn(QLatin1StringView("ClubCode"), r.clubName());
    learn(QLatin1StringView("ClubStatus"), r.clubStatus());
    if (!r.grid().isEmpty() && grid(call).size() <= r.grid().size())
        learn(QLatin1StringView("Grid"), r.grid());
    learn(QLatin1StringView("Name"), r.name());
    learn(QLatin1StringView("Power"), r.power());
    learn(QLatin1StringView("Precedence"), r.precedence());
    const int zoneKind = rules ? rules->zoneKind() : 0;
    if (zoneKind == 0)
        learn(QLatin1StringView("CQZone"), r.zone());
    else if (zoneKind == 1)
        learn(QLatin1StringView("ITUZone"), r.zone());
    p_learnPrimaryFields(call, fields, count);
    if (rules && !r.info().isEmpty()) {
        const QString kind = rules->infoKind(q);
        if (!kind.isEmpty()) {
            // A received age counts from the QSO's year.
            m_ageYear = q.timeStamp.isValid() ? localYear(q.timeStamp) : 0;
            updateInfoField(kind, r.info(), call);
            m_ageYear = 0;
        }
    }
}

void ExchangeArchiver::setClubNames(std::function<QHash<QString, QString>()> provider)
{
    clubNamesProvider() = std::move(provider);
}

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
    static const QRegularExpression lines(QStringLiteral("\r\n|\r|\n|\u2028|\u2029"));
    return text.split(lines, Qt::SkipEmptyParts);
}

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

void ExchangeArchiver::importRSGBClubCalls()
{
    const QString name = QStringLiteral("RSGBClubCalls.txt");
    QString text;
    if (!readText(AppFolders::applicationSupportFolder() + u'/' + name, &text))
        return;
    const QHash<QString, QString> clubs = clubNamesProvider() ? clubNamesProvider()() : QHash<QString, QString>();
    QStringList abbreviations = clubs.keys();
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
        if (code == u"NONE" && clubName != u"No Club") {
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

void ExchangeArchiver::importIOTA()
{
    QString text;
    if (readText(AppFolders::applicationSupportFolder() + QStringLiteral("/IOTA.TXT"), &text)) {
        static const QRegularExpression runs(QStringLiteral("\\s{2,}"));
        for (const QString& line : separateIntoLines(text)) {
            if (line.startsWith(u'#'))
                continue;
            const QStringList pieces = line.split(runs);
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
