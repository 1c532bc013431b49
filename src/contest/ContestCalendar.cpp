/*
 * Fetches the contest dates with one POST request and merges them into the contest catalogue. The
 * catalogue's hook starts constructContestDatesForContestNamesDictionary, which empties the dates
 * table and then either starts a download or queues a read of the saved copy. A downloaded body is
 * parsed during the downloader's check, and that parsed object is applied if the whole job
 * succeeds; otherwise the saved copy is tried. Both routes meet in p_apply, where
 * parseCalendarRecords updates entries and dates before finished is emitted.
 */
#include "contest/ContestCalendar.h"

#include <cmath>
#include <optional>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimeZone>

#include "contest/ContestInformation.h"
#include "platform/AppFolders.h"
#include "platform/Error.h"
#include "platform/FileDownloader.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcCalendar, "quorvellogger.contest.calendar")

namespace {
const QString kKeySetting = QStringLiteral("CalendarAccessKey");
const QString kAddressSetting = QStringLiteral("CalendarServiceAddress");

bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    // A host is required, so a bare word or a relative path fails. QUrl lower-cases the scheme, so
    // "HTTPS" passes as well.
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

bool isMailAddress(const QString& text)
{
    // The pattern is anchored at both ends and takes one bare address: a "mailto:" prefix, a
    // display name or a list of addresses does not match.
    static const QRegularExpression mail(
        QStringLiteral(R"(^[A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,}$)"));
    return mail.match(text).hasMatch();
}

// A text field of a record; a field of another type is reported and read as absent.
bool textField(const QJsonObject& record, const char* name, QString* out)
{
    // On a false return the caller's string stays as it was. The result separates a missing field
    // from an empty one, which parseCalendarRecords treats differently for the upload page and the
    // mail address.
    const QJsonValue v = record.value(QLatin1String(name));
    if (v.isUndefined())
        return false;
    if (!v.isString()) {
        qCInfo(lcCalendar, "Calendar field \"%s\" is not a text; ignored", name);
        return false;
    }
    *out = v.toString();
    return true;
}

QString twoDigitHour(const QDateTime& t)
{
    // Padded to two digits, so 03:00 UTC gives "03", the form that is searched for in contest
    // names.
    return QStringLiteral("%1").arg(t.toUTC().time().hour(), 2, 10, QLatin1Char('0'));
}
} // namespace

QVariantMap ContestCalendar::defaults()
{
    // The service and its key come from the station's configuration; none is built in.
    return {
        {kKeySetting, QString()},
        {kAddressSetting, QString()},
    };
}

void ContestCalendar::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}

ContestCalendar& ContestCalendar::shared()
{
    // Never deleted, so it is not torn down at exit. As a QObject it belongs to the thread of the
    // first call, and queued calls to it run in that thread's event loop.
    static ContestCalendar* instance = new ContestCalendar;
    return *instance;
}

void ContestCalendar::connectToCatalogue()
{
    registerDefaults();
    ContestInformation::setCalendarHook([] { shared().constructContestDatesForContestNamesDictionary(); });
}

ContestCalendar::ContestCalendar(QObject* parent) : QObject(parent) {}

QString ContestCalendar::cacheFilePath()
{
    const QString folder = AppFolders::applicationSupportFolder();
    // An empty path means there is no place for a saved copy; hasSavedCopy and p_applyCache both
    // test for it.
    return folder.isEmpty() ? QString() : folder + u'/' + QLatin1String(kCacheFileName);
}

QUrl ContestCalendar::requestUrl() const
{
    QUrl url(UserDefaults::standard().string(kAddressSetting));
    // Replaces whatever path the setting holds, so the setting decides the server but not the
    // page.
    url.setPath(QLatin1String(kPath));
    return url;
}

QByteArray ContestCalendar::encodeDictionaryForPOST(const QList<QPair<QString, QString>>& fields)
{
    // Percent-encode everything a URL query may not hold, and the pair separators themselves.
    auto encode = [](const QString& s) { return QUrl::toPercentEncoding(s, "!$'()*,;:@/?", "&=+#"); };
    QList<QByteArray> pairs;
    for (const auto& f : fields)
        pairs << encode(f.first) + '=' + encode(f.second);
    // The pairs keep the order of the list. Separators inside a name or value are encoded, so a
    // value "a&b=c" travels as "a%26b%3Dc" and cannot split into further fields.
    return pairs.join('&');
}

bool ContestCalendar::isServiceConfigured()
{
    const UserDefaults& d = UserDefaults::standard();
    const QUrl address(d.string(kAddressSetting), QUrl::StrictMode);
    // The key travels in the body: https, or plain http only to this computer.
    return !d.string(kKeySetting).isEmpty() && FileDownloader::isAllowedAddress(address);
}

void ContestCalendar::constructContestDatesForContestNamesDictionary()
{
    // Cleared before the outcome is known: if neither a reply nor a saved copy can be applied, the
    // table stays empty instead of keeping earlier dates.
    ContestInformation::clearDates();
    if (!isServiceConfigured()) {
        // Nothing to ask: the saved copy of an earlier reply still gives its dates.
        // Applied on the next turn of the event loop, as a reply would be.
        StatusLog::shared().informUser(
            QStringLiteral("The contest calendar service is not configured; calendar not downloaded."), false);
        // Queued, so finished is emitted after this function has returned and a caller may still
        // connect to it. With this as the context, the call is dropped if the object is destroyed
        // first.
        QMetaObject::invokeMethod(this, [this] { p_applyCache(); }, Qt::QueuedConnection);
        return;
    }
    // Created on first use, kept for later calls and owned through the QObject parent.
    if (!m_downloader)
        m_downloader = new FileDownloader(this);
    // The accepted reply, read once by the check and applied once it is saved.
    auto reply = std::make_shared<QJsonObject>();

    FileDownloader::Job job;
    job.request.url = requestUrl();
    job.request.method = "POST";
    // Has to be set before the headers, because the length sent is the byte count of the encoded
    // body.
    job.request.body =
        encodeDictionaryForPOST({{QStringLiteral("key"), UserDefaults::standard().string(kKeySetting)}});
    job.request.headers = {
        {"Content-Type", "application/x-www-form-urlencoded charset=utf-8"},
        {"Content-Length", QByteArray::number(job.request.body.size())},
    };
    job.maxBytes = kMaxReplyBytes;
    job.accepted = FileDownloader::Statuses::Any2xx;
    job.fileKind = QStringLiteral("a contest calendar");
    // An empty text accepts the body, any other text is the reason for refusing it. The lambda
    // shares ownership of reply, since it runs after this function has returned.
    job.check = [reply](const QByteArray& body) {
        return isCalendarReply(body, reply.get()) ? QString()
                                                  : QStringLiteral("The reply is not a calendar.");
    };
    // The same path p_applyCache reads, so an accepted reply becomes the fallback for later runs.
    job.targetPath = cacheFilePath();
    job.report = &ContestCalendar::failureReport;
    // A download already running fills the dates table this call has just emptied.
    m_downloader->start(std::move(job), [this, reply](const FileDownloader::Outcome& outcome) {
        // A good body that could not be saved also counts as a failure here, so the older saved
        // copy is applied and not the new reply.
        if (outcome.ok())
            p_apply(*reply);
        else
            p_applyCache();
    });
}

bool ContestCalendar::hasSavedCopy()
{
    const QString path = cacheFilePath();
    // Tests only that a regular file exists; its content is checked when p_applyCache reads it.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

FileDownloader::Report ContestCalendar::failureReport(const FileDownloader::Outcome& outcome)
{
    using Failure = FileDownloader::Failure;
    const bool saved = hasSavedCopy();
    FileDownloader::Report report;
    // Nothing at all from the server: an alert, and a line only when there is no saved copy.
    if (outcome.failure == Failure::RefusedAddress ||
        (outcome.failure == Failure::Network && outcome.status == 0)) {
        report.alert =
            QLError::make(QStringLiteral("Unable to download the contest calendar:"), outcome.detail);
        // With a saved copy the alert stands alone and the status line stays empty.
        if (!saved) {
            report.statusLine =
                QStringLiteral("Unable to download calendar data and backup copy doesn't exist.");
            report.showStatus = true;
        }
        return report;
    }
    // A reply came: a status other than 2xx, or a body that is not a calendar (cut, too large or
    // not the JSON the program reads), or a reply that could not be saved.
    QString why;
    // A network failure that already had a status, such as a transfer cut short, gets past the
    // test above and ends in the last branch as an answer that is not a calendar.
    if (outcome.failure == Failure::Status)
        why = QStringLiteral("the service answered HTTP %1").arg(outcome.status);
    else if (outcome.failure == Failure::Write)
        why = outcome.detail;
    else
        why = QStringLiteral("the service's answer is not a calendar");
    // With a saved copy, a 503 reads "Calendar not updated: the service answered HTTP 503; using
    // the saved copy."
    report.statusLine =
        saved ? QStringLiteral("Calendar not updated: %1; using the saved copy.").arg(why)
              : QStringLiteral("Calendar not updated: %1, and there is no saved copy.").arg(why);
    return report;
}

bool ContestCalendar::isCalendarReply(const QByteArray& body, QJsonObject* object)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // An empty "Contests" list is accepted, a missing one is not. On refusal the caller's object
    // is left untouched.
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        !doc.object().value(u"Contests").isArray())
        return false;
    if (object)
        *object = doc.object();
    return true;
}

bool ContestCalendar::p_applyCache()
{
    QFile file(cacheFilePath());
    // The result tells whether the file could be opened, not whether its content was applied; that
    // is what finished reports. Each path emits finished once, the successful one from within
    // p_apply.
    if (cacheFilePath().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        emit finished(false);
        return false;
    }
    QJsonObject object;
    if (isCalendarReply(file.readAll(), &object))
        p_apply(object);
    else
        emit finished(false);
    return true;
}

void ContestCalendar::p_apply(const QJsonObject& reply)
{
    // A missing "Errors" member reads as an empty array, so the loop is simply skipped.
    for (const QJsonValue& e : reply.value(u"Errors").toArray())
        qCInfo(lcCalendar, "Calendar error: %s", qUtf8Printable(e.toString()));
    parseCalendarRecords(reply.value(u"Contests").toArray());
    const QString created = reply.value(u"Metadata").toObject().value(u"creation_date").toString();
    // Keeps date, hour and minute: "2030-05-01T12:30:45" is cut to "2030-05-01T12:30" and shown as
    // "2030-05-01 12:30".
    QString version = created.left(16);
    version.replace(u'T', u' ');
    StatusLog::shared().informUser(QStringLiteral("Calendar version %1").arg(version), false);
    // Emitted last, so listeners find the entries and dates already updated.
    emit finished(true);
}

QString ContestCalendar::cabrilloCategoryModeNameForCalendarMode(const QString& mode)
{
    if (mode.isEmpty()) {
        qCInfo(lcCalendar, "Empty calendar data mode element");
        return QStringLiteral("Mixed");
    }
    // Any comma means several modes: "CW,SSB" gives two parts and so "Mixed". The tests below
    // therefore see a single, case-sensitive name.
    const QStringList parts = mode.split(u',');
    if (parts.size() > 1)
        return QStringLiteral("Mixed");
    const QString& p = parts.first();
    if (p == QLatin1String("All") || p.contains(QLatin1String("Any")))
        return QStringLiteral("Mixed");
    if (p == QLatin1String("CW"))
        return QStringLiteral("CW");
    if (p == QLatin1String("SSB"))
        return QStringLiteral("SSB");
    // The exact "RTTY" and anything containing "FSK", such as "AFSK", are caught here; a longer
    // text like "75 Baud RTTY" passes on to its own test below.
    if (p == QLatin1String("RTTY") || p.contains(QLatin1String("FSK")))
        return QStringLiteral("RTTY");
    if (p.contains(QLatin1String("PSK")))
        return QStringLiteral("PSK");
    if (p == QLatin1String("Digital") || p == QLatin1String("FT4") || p.contains(QLatin1String("FT8/4")) ||
        p.contains(QLatin1String("Feld Hell")))
        return QStringLiteral("DIGI");
    if (p.contains(QLatin1String("(not specified)")))
        return QStringLiteral("Mixed");
    if (p.contains(QLatin1String("75 Baud RTTY")))
        return QStringLiteral("RTTY");
    qCInfo(lcCalendar, "Unrecognized single mode calendar mode: %s", qUtf8Printable(p));
    return QStringLiteral("Mixed");
}

namespace {
// "yyyy-MM-ddTHH:mm:ss" read field by field (a reply holds thousands of them); an invalid
// date or time gives an invalid result. Null when the text is not in that exact shape.
std::optional<QDateTime> fixedShapeDate(const QString& text)
{
    // The size test comes first and guards the at() calls, which need an index inside the text.
    if (text.size() != 19 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' ||
        text.at(13) != u':' || text.at(16) != u':')
        return std::nullopt;
    auto number = [&text](int from, int length, bool* ok) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const QChar c = text.at(i);
            // A character that is not an ASCII digit only clears ok; the sum goes on and its
            // useless value is dropped by the check after both fields are built.
            if (c < u'0' || c > u'9')
                *ok = false;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    bool ok = true;
    const QDate date(number(0, 4, &ok), number(5, 2, &ok), number(8, 2, &ok));
    const QTime time(number(11, 2, &ok), number(14, 2, &ok), number(17, 2, &ok));
    // Returns an invalid date, not nullopt, so that text in the right shape with impossible
    // values, such as 30 February, is not parsed a second time by the caller.
    if (!ok || !date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, QTimeZone::utc());
}
} // namespace

QDateTime ContestCalendar::dateForCalendarDateString(const QString& text)
{
    QDateTime t;
    if (const std::optional<QDateTime> fixed = fixedShapeDate(text))
        t = *fixed;
    else
        t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (!t.isValid())
        return {};
    // Changes the zone and keeps the clock reading. The fallback parser yields local time, so
    // without this its result would be off by the local offset.
    t.setTimeZone(QTimeZone::utc());
    // Adds 60.1 seconds, so 23:59:00 becomes 00:00:00.100 of the next day and the last minute lies
    // inside the period. The test is on the text, so it applies to starts and due dates too.
    if (text.contains(QLatin1String("23:59:00")))
        t = t.addMSecs(60100);
    return t;
}

namespace {

// A JSON number as a 64-bit integer: only a finite whole number within the range converts.
std::optional<qint64> wholeNumber(double value)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    // 2^63 is exact as a double while the largest qint64 is not, hence the strict lower and
    // inclusive upper test. The check precedes the cast because converting an out-of-range double
    // is undefined. 498.0 passes, 498.5 does not.
    if (!std::isfinite(value) || std::trunc(value) != value || value < -limit || value >= limit)
        return std::nullopt;
    return qint64(value);
}

} // namespace

void ContestCalendar::parseCalendarRecords(const QJsonArray& records)
{
    // The catalogue's names by calendar reference, built once for the whole reply.
    QHash<QString, QStringList> namesByReference;
    // Several names can share one reference, so each reference maps to a list; the size of that
    // list later decides how sessions are divided.
    for (const QString& name : ContestInformation::allContestNames())
        if (const auto entry = ContestInformation::entryForContestName(name))
            namesByReference[entry->value(QStringLiteral("RulesSummaryReference"))].append(name);
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QJsonValue idValue = record.value(u"contestid");
        // A contestid sent as text, such as "498", is refused too.
        if (!idValue.isDouble()) {
            qCInfo(lcCalendar, "Calendar record without a numeric contestid; ignored");
            continue;
        }
        const std::optional<qint64> wholeId = wholeNumber(idValue.toDouble());
        if (!wholeId) {
            qCInfo(lcCalendar, "Calendar record whose contestid is no whole number in range; ignored");
            continue;
        }
        const qint64 id = *wholeId;
        QString cabname, modeText, weblog, emaillog, logdue;
        textField(record, "cabname", &cabname);
        textField(record, "mode", &modeText);
        const bool hasWeblog = textField(record, "weblog", &weblog);
        const bool hasEmaillog = textField(record, "emaillog", &emaillog);
        textField(record, "logdue", &logdue);
        const QString mode = cabrilloCategoryModeNameForCalendarMode(modeText);
        // These placeholders are emptied before the address check, so they are not logged as bad
        // addresses.
        if (emaillog.contains(QLatin1String("(none)")) || emaillog.contains(QLatin1String("[(see rules)")))
            emaillog.clear();
        // Submission targets only in their safe forms.
        if (hasWeblog && !weblog.isEmpty() && !isWebAddress(weblog)) {
            qCInfo(lcCalendar, "Calendar upload page for %lld is not a web address; ignored", id);
            weblog.clear();
        }
        if (hasEmaillog && !emaillog.isEmpty() && !isMailAddress(emaillog)) {
            qCInfo(lcCalendar, "Calendar submission address for %lld is not a mail address; ignored", id);
            emaillog.clear();
        }
        QList<ContestSession> sessions;
        for (const QJsonValue& d : record.value(u"dates").toArray()) {
            const QJsonObject o = d.toObject();
            // A start or finish that cannot be read stays in the list as an invalid date, so later
            // code must test for validity.
            sessions.append({dateForCalendarDateString(o.value(u"start").toString()),
                             dateForCalendarDateString(o.value(u"finish").toString())});
        }
        const QDateTime due = dateForCalendarDateString(logdue);

        // Rows without a calendar reference carry "-1": no record stands for them.
        const QStringList names = id > 0 ? namesByReference.value(QString::number(id)) : QStringList();
        for (const QString& name : names) {
            const auto entry = ContestInformation::entryForContestName(name);
            // Obsolete names are skipped before any change, so they keep their entry and receive
            // no dates.
            if (entry->value(QStringLiteral("ObsoleteContest")) == QLatin1String("-1"))
                continue;
            ContestInformation::Entry changed = *entry;
            if (!cabname.isEmpty())
                changed.insert(QStringLiteral("CabrilloContestName"), cabname);
            // Written unconditionally: a record without a mode sets "Mixed", whereas an empty
            // cabname above leaves the catalogue's name alone.
            changed.insert(QStringLiteral("CabrilloMode"), mode);
            // Three cases: a usable page replaces the stored one, a missing field removes it, and
            // an empty or refused one leaves it as it was.
            if (hasWeblog && !weblog.isEmpty())
                changed.insert(QStringLiteral("LogSubmissionWebSite"), weblog);
            else if (!hasWeblog)
                changed.remove(QStringLiteral("LogSubmissionWebSite"));
            // Differs from the upload page: a field that is present is stored even when it was
            // emptied above, which overwrites the earlier address.
            if (hasEmaillog)
                changed.insert(QStringLiteral("LogSubmissionEmail"), emaillog);
            else
                changed.remove(QStringLiteral("LogSubmissionEmail"));
            // Stored before the sessions are chosen, so the entry is refreshed even when no dates
            // can be assigned.
            ContestInformation::replaceEntry(name, changed);

            QList<ContestSession> chosen;
            bool handled = true;
            if (name.contains(QLatin1String(" In")) || name.contains(QLatin1String(" Outside")) ||
                id == 208 || names.size() == 1) {
                chosen = sessions;
            } else if (id == 498 || id == 720) {
                // These names carry their UTC start hour: a session starting at 03:00 goes to the
                // name containing "03". Each match replaces the previous one, so the last matching
                // session wins.
                for (const ContestSession& s : sessions)
                    if (s.startDate.isValid() && name.contains(twoDigitHour(s.startDate)))
                        chosen = {s};
            } else if (id == 681) {
                for (const ContestSession& s : sessions) {
                    // The weekday is taken in UTC; local time could move a session near midnight
                    // to another day.
                    const int day = s.startDate.toUTC().date().dayOfWeek();
                    if ((day == Qt::Friday && name.contains(QLatin1String("Friday"))) ||
                        (day == Qt::Monday && name.contains(QLatin1String("Monday"))))
                        chosen = {s};
                }
            } else if (id == 583) {
                // All sessions go to the names that contain the record's mode, so "CW" serves only
                // names with "CW" in them.
                if (name.contains(mode))
                    chosen = sessions;
            } else {
                handled = false;
            }
            if (!handled)
                qCInfo(lcCalendar, "Unhandled case of more than one contest name %s for calendarID %lld",
                       qUtf8Printable(names.join(QStringLiteral(", "))), id);
            if (!chosen.isEmpty()) {
                // Each name gets its own object, so names sharing a record do not share their
                // dates. The due date may be invalid when logdue was missing or unreadable.
                auto dates = std::make_shared<ContestDates>();
                dates->logDueDate = due;
                dates->sessions = chosen;
                ContestInformation::setDatesForContestName(name, dates);
            }
        }
    }
}
