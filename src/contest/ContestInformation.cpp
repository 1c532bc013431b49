/*
 * Serves a process-wide catalogue of contests, keyed by display name, together with a separate
 * table of their calendar dates. sharedContestInformation() builds it from compiled-in rows on
 * first use and then calls the calendar hook; until then queries find no contest. Queries take a
 * read lock and copy out a value or shared pointer, while changes put a new entry in the table
 * under the write lock. Session dates yield the start, duration, on time and off periods. The last
 * methods check the catalogue and export it as CSV.
 */
#include "contest/ContestInformation.h"

#include <QFile>
#include <QMutex>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUrlQuery>
#include <QtDebug>
#include <algorithm>

#include "contest/ContestCatalogueRows.h"
#include "contest/ContestRulesBase.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"

namespace {

// Keys of an Entry. A missing key and an empty value read the same through valueFor(), but
// validation and export tell them apart.
const QString kClassName = QStringLiteral("ClassName");
const QString kCabrilloContestName = QStringLiteral("CabrilloContestName");
const QString kCabrilloBand = QStringLiteral("CabrilloBand");
const QString kCabrilloMode = QStringLiteral("CabrilloMode");
const QString kGroupName = QStringLiteral("GroupName");
const QString kRulesSummaryReference = QStringLiteral("RulesSummaryReference");
const QString kRulesWebSite = QStringLiteral("RulesWebSite");
const QString kLogSubmissionWebSite = QStringLiteral("LogSubmissionWebSite");
const QString kLogSubmissionEmail = QStringLiteral("LogSubmissionEmail");
// Only the presence of this key counts; its value is not read here.
const QString kObsoleteContest = QStringLiteral("ObsoleteContest");

// The outside contest calendar whose detail pages the rules summary opens.
const QString kCalendarDetailsPage = QStringLiteral("https://www.contestcalendar.com/contestdetails.php");

// lock guards all the other fields. Entries and dates are replaced rather than edited, so a
// pointer taken under the lock can be read after it is released.
struct Catalogue {
    QReadWriteLock lock;
    bool created = false;
    QHash<QString, ContestInformation::EntryPtr> contests;
    QHash<QString, QString> legacyClassNames;
    QSet<QString> compatible;
    QHash<QString, ContestDatesPtr> dates;
    std::function<void()> calendarHook;
    ContestInformation* instance = nullptr;
};

Catalogue& catalogue()
{
    // A function-local static is built on first use, and C++ makes that thread-safe.
    static Catalogue c;
    return c;
}

// Serialises building and destroying the catalogue. It is separate from Catalogue::lock, so
// readers are not blocked while the tables are being built. Where both are needed, this one is
// taken first.
QMutex& creationMutex()
{
    static QMutex m;
    return m;
}

bool isSecureWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    // QUrl stores the scheme in lower case, so "HTTPS" passes as well. The host test rejects text
    // that has a scheme but names no server.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// An e-mail address as the submission key holds it (a "mailto:" prefix is dropped).
QString cleanEmailAddress(const QString& text)
{
    // Requires exactly one @ with text on both sides and no spaces, commas, brackets, quotes or
    // other list separators. A dot in the domain is not required.
    static const QRegularExpression address(QStringLiteral(R"(^[^\s@,;:<>"()\[\]\\]+@[^\s@,;:<>"()\[\]\\]+$)"));
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        t = t.mid(7);
    return address.match(t).hasMatch() ? t : QString();
}

// Keeps only web values that are https pages or plain e-mail addresses.
ContestInformation::Entry sanitized(ContestInformation::Entry entry)
{
    // An unacceptable web address loses its key altogether, so it later reads as absent.
    for (const QString& key : {kRulesWebSite, kLogSubmissionWebSite}) {
        auto it = entry.find(key);
        if (it != entry.end() && !it->isEmpty() && !isSecureWebAddress(*it))
            entry.erase(it);
    }
    auto mail = entry.find(kLogSubmissionEmail);
    // Unlike the web keys, a rejected e-mail address leaves its key in place with an empty value.
    if (mail != entry.end() && !mail->isEmpty())
        *mail = cleanEmailAddress(*mail);
    return entry;
}

// Returns null before creation or for an unknown name. The shared pointer keeps the entry alive
// even if another thread replaces it in the table.
ContestInformation::EntryPtr lookup(const QString& name)
{
    Catalogue& c = catalogue();
    QReadLocker lock(&c.lock);
    if (!c.created)
        return {};
    return c.contests.value(name);
}

// An unknown contest and a missing key both give an empty string, which the simple accessors below
// pass on.
QString valueFor(const QString& name, const QString& key)
{
    const auto entry = lookup(name);
    return entry ? entry->value(key) : QString();
}

QString plainDateText(const QDateTime& d)
{
    if (!d.isValid())
        return QStringLiteral("(null)");
    // "+0000" is literal text in the format and holds because of the conversion to UTC.
    return d.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
}

} // namespace

ContestInformation::ContestInformation() = default;

// Builds the tables in local variables, publishes them together under the write lock and runs the
// hook last. The returned reference stays valid until destroyForTesting().
ContestInformation& ContestInformation::sharedContestInformation()
{
    // Held to the end, so a second thread asking at the same time waits and then finds the
    // finished instance instead of building another.
    QMutexLocker create(&creationMutex());
    Catalogue& c = catalogue();
    {
        QReadLocker lock(&c.lock);
        if (c.instance)
            return *c.instance;
    }
    QHash<QString, EntryPtr> contests;
    for (const ContestCatalogueRows::Row& row : ContestCatalogueRows::rows()) {
        Entry e;
        e.insert(kClassName, QString::fromUtf16(row.className));
        // Without a Cabrillo name the key stays absent, which validation reports and the reverse
        // lookup by Cabrillo name skips.
        if (row.cabrilloName)
            e.insert(kCabrilloContestName, QString::fromUtf16(row.cabrilloName));
        e.insert(kCabrilloBand, QString::fromUtf16(row.band));
        e.insert(kCabrilloMode, QString::fromUtf16(row.mode));
        e.insert(kGroupName, QString::fromUtf16(row.group));
        e.insert(kRulesSummaryReference, QString::fromUtf16(row.reference));
        if (row.obsolete)
            e.insert(kObsoleteContest, QStringLiteral("-1"));
        // The display name is the key, so a later row with the same name would replace an earlier
        // one.
        contests.insert(QString::fromUtf16(row.displayName), std::make_shared<Entry>(e));
    }
    for (const ContestCatalogueRows::WebAddresses& web : ContestCatalogueRows::webAddresses()) {
        const QString name = QString::fromUtf16(web.displayName);
        auto it = contests.find(name);
        // Addresses for a name that has no row are ignored.
        if (it == contests.end())
            continue;
        // Works on a copy and then swaps the pointer; sanitized() has to see the entry after the
        // new addresses are in.
        Entry e = **it;
        if (web.rules)
            e.insert(kRulesWebSite, QString::fromUtf16(web.rules));
        if (web.upload)
            e.insert(kLogSubmissionWebSite, QString::fromUtf16(web.upload));
        if (web.email)
            e.insert(kLogSubmissionEmail, QString::fromUtf16(web.email));
        *it = std::make_shared<Entry>(sanitized(e));
    }
    // Names that share every value share one entry.
    QHash<Entry, EntryPtr> distinct;
    // The display name is not part of an entry, so different contests can have equal ones. This
    // has to follow the address merge, which gives every name it touches an entry of its own.
    for (auto it = contests.begin(); it != contests.end(); ++it) {
        auto found = distinct.constFind(**it);
        if (found != distinct.cend())
            *it = *found;
        else
            distinct.insert(**it, *it);
    }
    QSet<QString> compatible;
    for (const char16_t* name : ContestCatalogueRows::compatibleContestNames())
        compatible.insert(QString::fromUtf16(name));

    std::function<void()> hook;
    {
        QWriteLocker lock(&c.lock);
        // The tables, instance and created flag change under one write lock, so readers see either
        // no catalogue or a complete one.
        c.contests = std::move(contests);
        c.dates.clear();
        c.compatible = std::move(compatible);
        // An old name that rulesClassForContestName() still accepts when the catalogue does not
        // hold it.
        c.legacyClassNames = {{QStringLiteral("OK-OM DX Contest"), QStringLiteral("OK_OMDXContestCW")}};
        c.instance = new ContestInformation();
        c.created = true;
        // Copied so that it can be called after the lock is released.
        hook = c.calendarHook;
    }
    // The catalogue lock is free here, so the hook may store dates. The creation mutex is still
    // held and is not recursive: the hook must not call sharedContestInformation() or
    // destroyForTesting().
    if (hook)
        hook();
    return *c.instance;
}

bool ContestInformation::exists()
{
    Catalogue& c = catalogue();
    QReadLocker lock(&c.lock);
    return c.created;
}

// Invalidates references from sharedContestInformation(). The calendar hook is kept, so the next
// build calls it again.
void ContestInformation::destroyForTesting()
{
    QMutexLocker create(&creationMutex());
    Catalogue& c = catalogue();
    QWriteLocker lock(&c.lock);
    c.created = false;
    c.contests.clear();
    c.dates.clear();
    c.compatible.clear();
    c.legacyClassNames.clear();
    delete c.instance;
    c.instance = nullptr;
}

// Setting a hook does not run it; it is called when the catalogue is next built. An empty function
// removes it.
void ContestInformation::setCalendarHook(std::function<void()> hook)
{
    Catalogue& c = catalogue();
    QWriteLocker lock(&c.lock);
    c.calendarHook = std::move(hook);
}

ContestInformation::EntryPtr ContestInformation::entryForContestName(const QString& name) { return lookup(name); }

// The names come in hash order, so callers that need a stable order must sort them.
QStringList ContestInformation::allContestNames()
{
    Catalogue& c = catalogue();
    QReadLocker lock(&c.lock);
    return c.created ? c.contests.keys() : QStringList();
}

// Replaces the entry of a known contest only; an unknown name is ignored. Other names that shared
// the old entry keep it, as does anyone already holding a pointer to it. The contest's dates are
// not touched.
void ContestInformation::replaceEntry(const QString& name, const Entry& entry)
{
    Catalogue& c = catalogue();
    // Prepared before locking, to keep the write lock short.
    auto replacement = std::make_shared<Entry>(sanitized(entry));
    QWriteLocker lock(&c.lock);
    if (c.created && c.contests.contains(name))
        c.contests.insert(name, std::move(replacement));
}

// Looks in the catalogue first and tries the legacy names only when the contest is not there. A
// catalogue entry without a class name gives null and does not fall back.
RulesRegistry::RulesClassPtr ContestInformation::rulesClassForContestName(const QString& name)
{
    QString className;
    {
        Catalogue& c = catalogue();
        QReadLocker lock(&c.lock);
        if (!c.created)
            return {};
        auto it = c.contests.constFind(name);
        if (it != c.contests.cend()) {
            className = (*it)->value(kClassName);
            if (className.isEmpty())
                return {};
        } else {
            className = c.legacyClassNames.value(name);
            if (className.isEmpty())
                return {};
        }
    }
    // Called after the lock is released, so the registry never runs under it.
    return RulesRegistry::classNamed(className);
}

QString ContestInformation::cabrilloCategoryBandForContestName(const QString& name)
{
    return valueFor(name, kCabrilloBand);
}

QString ContestInformation::cabrilloCategoryModeForContestName(const QString& name)
{
    return valueFor(name, kCabrilloMode);
}

QUrl ContestInformation::rulesURLForContestName(const QString& name)
{
    const QString text = valueFor(name, kRulesWebSite);
    // Checked again at the point of use, so the result is either an https address or an empty URL.
    if (text.isEmpty() || !isSecureWebAddress(text))
        return {};
    return QUrl(text);
}

QUrl ContestInformation::rulesSummaryURLForContestName(const QString& name)
{
    const QString ref = valueFor(name, kRulesSummaryReference);
    // "-1" marks a contest that is not in the outside calendar, so it has no page to open. A
    // reference of 123 would give the query "ref=123".
    if (ref.isEmpty() || ref == QLatin1String("-1"))
        return {};
    QUrl url(kCalendarDetailsPage);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ref"), ref);
    url.setQuery(query);
    return url;
}

QString ContestInformation::logSubmissionWebSiteForContestName(const QString& name)
{
    return valueFor(name, kLogSubmissionWebSite);
}

QString ContestInformation::logSubmissionEmailForContestName(const QString& name)
{
    return valueFor(name, kLogSubmissionEmail);
}

QString ContestInformation::cabrilloContestNameForContestName(const QString& name)
{
    return valueFor(name, kCabrilloContestName);
}

QString ContestInformation::groupNameForContestName(const QString& name) { return valueFor(name, kGroupName); }

// Returns the stored reference as it is, including the "-1" marker, which callers have to handle
// themselves.
QString ContestInformation::calendarIDForContestName(const QString& name)
{
    return valueFor(name, kRulesSummaryReference);
}

// Before creation the table is empty and so is the list. A group whose contests are all obsolete
// is still listed, although sortedContestNamesForGroup() returns no names for it.
QStringList ContestInformation::sortedGroupNames()
{
    Catalogue& c = catalogue();
    QReadLocker lock(&c.lock);
    QSet<QString> groups;
    for (const EntryPtr& e : std::as_const(c.contests)) {
        const QString g = e->value(kGroupName);
        if (!g.isEmpty())
            groups.insert(g);
    }
    QStringList list(groups.begin(), groups.end());
    // Plain QString comparison: case-sensitive and independent of the locale.
    std::sort(list.begin(), list.end());
    return list;
}

QStringList ContestInformation::sortedContestNamesForGroup(const QString& group)
{
    Catalogue& c = catalogue();
    QReadLocker lock(&c.lock);
    QStringList list;
    for (auto it = c.contests.cbegin(); it != c.contests.cend(); ++it) {
        if ((*it)->value(kGroupName) == group && !(*it)->contains(kObsoleteContest))
            list.append(it.key());
    }
    std::sort(list.begin(), list.end());
    return list;
}

// Several contests can share one Cabrillo name, so this returns a list. It is in hash order and
// includes obsolete contests.
QStringList ContestInformation::contestNamesForCabrilloContestName(const QString& cabrilloName)
{
    Catalogue& c = catalogue();
    QReadLocker lock(&c.lock);
    QStringList list;
    for (auto it = c.contests.cbegin(); it != c.contests.cend(); ++it) {
        auto cab = (*it)->constFind(kCabrilloContestName);
        // Testing for the key first keeps contests without a Cabrillo name from matching an empty
        // argument.
        if (cab != (*it)->cend() && *cab == cabrilloName)
            list.append(it.key());
    }
    return list;
}

// Compatible names form a single set, so the order of the arguments does not matter. A name
// outside the set is not compatible even with itself.
bool ContestInformation::contestNamedIsCompatibleWithContestNamed(const QString& a, const QString& b)
{
    Catalogue& c = catalogue();
    QReadLocker lock(&c.lock);
    return c.created && c.compatible.contains(a) && c.compatible.contains(b);
}

// Null dates remove the record. Calls before creation are dropped, and building clears the table,
// so dates must be set afterwards, for instance from the hook. The name is not checked against the
// catalogue.
void ContestInformation::setDatesForContestName(const QString& name, ContestDatesPtr dates)
{
    Catalogue& c = catalogue();
    QWriteLocker lock(&c.lock);
    if (!c.created)
        return;
    if (dates)
        c.dates.insert(name, std::move(dates));
    else
        c.dates.remove(name);
}

void ContestInformation::clearDates()
{
    Catalogue& c = catalogue();
    QWriteLocker lock(&c.lock);
    c.dates.clear();
}

ContestDatesPtr ContestInformation::datesForContestName(const QString& name)
{
    Catalogue& c = catalogue();
    QReadLocker lock(&c.lock);
    return c.created ? c.dates.value(name) : ContestDatesPtr();
}

QDateTime ContestInformation::logDueDateForContestName(const QString& name)
{
    const auto d = datesForContestName(name);
    return d ? d->logDueDate : QDateTime();
}

// Without sessions the start is the present moment, so repeated calls give different results. Like
// the methods below, it relies on sessions being in time order.
QDateTime ContestInformation::startDateForContestName(const QString& name)
{
    const auto d = datesForContestName(name);
    if (!d || d->sessions.isEmpty())
        return Clock::shared().now();
    return d->sessions.first().startDate;
}

// Runs from the first start to the last end, breaks included. Sessions of 00:00-04:00 and
// 12:00-16:00 on one day give 57600 seconds.
double ContestInformation::durationForContestName(const QString& name)
{
    const auto d = datesForContestName(name);
    if (!d || d->sessions.isEmpty())
        return kDefaultDuration;
    return d->sessions.first().startDate.msecsTo(d->sessions.last().endDate) / 1000.0;
}

// Adds up the sessions without the breaks between them: for 00:00-04:00 and 12:00-16:00 that is
// 28800 seconds, half the duration.
double ContestInformation::maximumOnTimeForContestName(const QString& name)
{
    const auto d = datesForContestName(name);
    if (!d || d->sessions.isEmpty())
        return kDefaultDuration;
    double sum = 0;
    for (const ContestSession& s : d->sessions)
        sum += s.startDate.msecsTo(s.endDate) / 1000.0;
    return sum;
}

// Turns each gap between neighbouring sessions into an off period, so n sessions give n - 1
// periods. For 00:00-04:00 and 12:00-16:00 the single period starts at 14400 and lasts 28800
// seconds. Sessions that touch give a period of 0 seconds.
MandatoryOffPeriods ContestInformation::mandatoryOffPeriodsForContestName(const QString& name)
{
    const auto d = datesForContestName(name);
    MandatoryOffPeriods periods;
    if (!d || d->sessions.size() < 2)
        return periods;
    // Offsets count from the start of the first session, not from the end of the previous one.
    const QDateTime first = d->sessions.first().startDate;
    for (qsizetype i = 1; i < d->sessions.size(); ++i) {
        const QDateTime prevEnd = d->sessions[i - 1].endDate;
        periods.append({first.msecsTo(prevEnd) / 1000.0, prevEnd.msecsTo(d->sessions[i].startDate) / 1000.0});
    }
    return periods;
}

// Logs one warning for each missing key, in name order. A key that holds an empty value passes.
void ContestInformation::validateContestInformationForContests() const
{
    Catalogue& c = catalogue();
    QHash<QString, EntryPtr> contests;
    {
        QReadLocker lock(&c.lock);
        // The copy shares its data with the table, so it is cheap, and the logging runs without
        // the lock.
        contests = c.contests;
    }
    QStringList names = contests.keys();
    std::sort(names.begin(), names.end());
    const std::pair<QString, const char*> checks[] = {
        {kRulesSummaryReference, "No calendar ID for %1"}, {kCabrilloContestName, "No Cabrillo name for %1"},
        {kCabrilloBand, "No Cabrillo band for %1"},         {kCabrilloMode, "No Cabrillo mode for %1"},
        {kGroupName, "No group name for %1"},               {kClassName, "No rules class name for %1"},
    };
    for (const QString& name : names) {
        for (const auto& [key, text] : checks) {
            // The names come from the same snapshot, so value() finds an entry for each.
            if (!contests.value(name)->contains(key))
                qWarning().noquote() << QString::fromLatin1(text).arg(name);
        }
    }
}

// Logs the bare name of each contest whose sent fields are exactly tags 0, 2 and 10 and whose
// entry fields are exactly 0, 2, 10 and 11. Near misses are logged with the reason, and contests
// using other basic fields are passed over silently. It creates a rules object for each contest
// that has a class.
void ContestInformation::contestsWithSameExchangeFields() const
{
    QStringList names = allContestNames();
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        const auto cls = rulesClassForContestName(name);
        if (!cls)
            continue;
        const auto rules = cls->create(nullptr, name);
        if (!rules)
            continue;
        const QList<int> sent = rules->activeSentExchangeFieldTags();
        const QList<int> entry = rules->activeQsoEntryFieldTags();
        if (sent.size() != 3) {
            qWarning().noquote() << QStringLiteral("%1 sent fields count  %2 (not 3)").arg(name).arg(sent.size());
            continue;
        }
        // With the count already fixed at 3, containing these three tags means there are no
        // others. The count of 4 below works the same way for the entry fields.
        if (!sent.contains(0) || !sent.contains(2) || !sent.contains(10))
            continue;
        if (entry.size() != 4) {
            qWarning().noquote() << QStringLiteral("%1 rcvd fields count %2 (not 4)").arg(name).arg(entry.size());
            continue;
        }
        if (!entry.contains(0) || !entry.contains(2))
            continue;
        if (!entry.contains(10)) {
            qWarning().noquote() << QStringLiteral("missing sent report field %1").arg(name);
            continue;
        }
        if (!entry.contains(11)) {
            qWarning().noquote() << QStringLiteral("missing rcvd report field %1").arg(name);
            continue;
        }
        qWarning().noquote() << name;
    }
}

// Writes a header and one line per contest, in hash order.
QString ContestInformation::exportInformationText() const
{
    Catalogue& c = catalogue();
    QHash<QString, EntryPtr> contests;
    QHash<QString, ContestDatesPtr> dates;
    {
        // Both tables are copied under one lock, so names and dates belong to the same moment.
        QReadLocker lock(&c.lock);
        contests = c.contests;
        dates = c.dates;
    }
    auto field = [](const EntryPtr& e, const QString& key) {
        auto it = e->constFind(key);
        // "(null)" marks a missing key; a key with an empty value gives an empty column.
        return it == e->cend() ? QStringLiteral("(null)") : *it;
    };
    // The order of these 15 columns must match the fields list below.
    QString out = QStringLiteral("Name,CabName,Group,ID,Active,Start,End,Due,Sessions,Band,Mode,Class,Web,Email,Rules\n");
    for (auto it = contests.cbegin(); it != contests.cend(); ++it) {
        const EntryPtr& e = *it;
        const ContestDatesPtr d = dates.value(it.key());
        const bool hasSessions = d && !d->sessions.isEmpty();
        QString ref = field(e, kRulesSummaryReference);
        if (ref == QLatin1String("-1"))
            ref = QStringLiteral("Not in the contest calendar");
        QString email = field(e, kLogSubmissionEmail);
        // Fields are joined without quotes, so a comma here would shift the columns that follow.
        email.remove(QLatin1Char(','));
        // A contest without a dates record shows "Unknown" for start and end, "(null)" for the due
        // date and 0 sessions.
        const QStringList fields = {
            it.key(),
            field(e, kCabrilloContestName),
            field(e, kGroupName),
            ref,
            e->contains(kObsoleteContest) ? QStringLiteral("NO") : QStringLiteral("YES"),
            hasSessions ? plainDateText(d->sessions.first().startDate) : QStringLiteral("Unknown"),
            hasSessions ? plainDateText(d->sessions.last().endDate) : QStringLiteral("Unknown"),
            plainDateText(d ? d->logDueDate : QDateTime()),
            QString::number(d ? d->sessions.size() : 0),
            field(e, kCabrilloBand),
            field(e, kCabrilloMode),
            field(e, kClassName),
            field(e, kLogSubmissionWebSite),
            email,
            field(e, kRulesWebSite),
        };
        out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out;
}

// Returns false both when the user cancels and when the file cannot be written, so a caller cannot
// tell the two apart.
bool ContestInformation::exportInformation() const
{
    FileChoice choice;
    choice.kind = FileChoice::Kind::Save;
    choice.title = QStringLiteral("Contest Information");
    choice.proposedName = QStringLiteral("Contest Information.csv");
    choice.allowedSuffixes = {QStringLiteral("csv")};
    const QString path = AlertPresenter::shared().chooseFile(choice);
    if (path.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed export
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(exportInformationText().toUtf8());
    // Also reports an earlier write error, which is why the result of write() is not checked.
    return file.commit();
}
