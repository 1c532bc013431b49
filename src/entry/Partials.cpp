/*
 * Turns a text list of calls, one per line, into sets by country and continent, and publishes them
 * as one group that readers share by counted pointer. Loads from disk and downloads meet in
 * p_loadBytes, which parses, splits and publishes in that order, so a file that fails to parse
 * leaves the earlier sets in place. The instance and the group sit behind one global mutex; the
 * release text and the load itself each have their own. The set accessors are static and read the
 * group, not the instance.
 */
#include "entry/Partials.h"

#include <atomic>
#include <QFile>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QUrl>

#include "model/Callsigns.h"
#include "model/Countries.h"
#include "platform/AlertPresenter.h"
#include "platform/AppFolders.h"
#include "platform/Error.h"
#include "platform/FileDownloader.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcPartials, "ql.partials")

namespace {
QMutex g_mutex; // guards the three values below, held only to copy or swap a pointer
Partials* g_shared = nullptr;
PartialCallGroupPtr g_group;
const Countries* g_countries = nullptr;

// Calls sharedCountries with g_mutex held, and QMutex is not recursive, so that function must not
// come back into code here that locks it. The returned reference outlives the lock: a database set
// by a test has to stay alive while a load uses it.
const Countries& countries()
{
    QMutexLocker lock(&g_mutex);
    return g_countries ? *g_countries : Countries::sharedCountries();
}

// Reports the offset of the first byte of 0x80 or above; badOffset stays untouched when there is
// none.
bool isSevenBit(const QByteArray& bytes, qsizetype* badOffset = nullptr)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes.at(i)) >= 0x80) {
            if (badOffset)
                *badOffset = i;
            return false;
        }
    }
    return true;
}

CallArrayPtr arrayOf(const QSet<QString>& set)
{
    return std::make_shared<const QStringList>(set.values());
}
} // namespace

Partials::Partials() = default;
Partials::~Partials() = default;

Partials& Partials::instance()
{
    bool created = false;
    Partials* shared;
    {
        QMutexLocker lock(&g_mutex);
        if (!g_shared) {
            g_shared = new Partials;
            created = true;
        }
        shared = g_shared;
    }
    // Loading waits until g_mutex is released because countries() and publish() lock it again and
    // would deadlock. Only the thread that made the object loads it; another thread can receive
    // the instance before the sets are published and then reads null sets.
    if (created)
        shared->loadDatabase();
    return *shared;
}

QString Partials::loadedReleaseDate()
{
    QMutexLocker lock(&g_mutex);
    return g_shared ? g_shared->releaseDate() : QString();
}

Partials* Partials::sharedPartials()
{
    // The instance is made before the setting is looked at, so the database is loaded and the
    // static accessors have sets even when this returns null.
    Partials& shared = instance();
    if (UserDefaults::standard().boolean(QStringLiteral("DoNotUseSCPDatabase")))
        return nullptr;
    return &shared;
}

void Partials::resetForTesting()
{
    // The pointer is detached under the lock and deleted after it, so the destructor does not run
    // with g_mutex held. Pointers and references handed out earlier are dangling from then on.
    Partials* old;
    {
        QMutexLocker lock(&g_mutex);
        old = g_shared;
        g_shared = nullptr;
        g_group.reset();
    }
    delete old;
}

void Partials::setCountriesForTesting(const Countries* countries)
{
    QMutexLocker lock(&g_mutex);
    g_countries = countries;
}

QString Partials::releaseDate() const
{
    QMutexLocker lock(&m_releaseMutex);
    return m_releaseDate;
}

void Partials::setReleaseDate(const QString& release)
{
    QMutexLocker lock(&m_releaseMutex);
    m_releaseDate = release;
}

// ---------------------------------------------------------------- grammar

QSet<QString> Partials::parseExclusions(const QByteArray& bytes)
{
    QSet<QString> out;
    // "K1ABC\r\n" gives "K1ABC". Blanks are kept, and the lookup in parseFile is exact, so an
    // entry excludes a call only when it has the same letters in the same case with no spaces
    // around it.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            out.insert(QString::fromLatin1(line));
    }
    return out;
}

bool Partials::parseFile(const QByteArray& bytes, const QSet<QString>& exclusions, PartialFileContents* out,
                         QString* error)
{
    qsizetype bad = 0;
    // The whole file is checked before any line is read, and out is written only at the end, so a
    // failure leaves the caller's contents as they were.
    if (!isSevenBit(bytes, &bad)) {
        if (error)
            *error = QStringLiteral("The file holds a byte that is not 7-bit ASCII (at offset %1).").arg(bad);
        return false;
    }
    PartialFileContents result;
    // About one call per line of a few bytes: size the set once for the file at hand.
    result.calls.reserve(bytes.size() / 6 + 16);
    qsizetype start = 0;
    // The bound includes the size itself so that a last line without a line feed is read. For
    // "AB\nCD" (5 bytes) the starts are 0 and 3; the end then becomes 5, the next start 6, and the
    // loop stops. Empty input gives one empty line, which is skipped below.
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start).trimmed();
        start = end + 1;
        if (line.startsWith('#')) {
            // Ten characters is the length of "# Release ", so "# Release 7" yields "7". A line of
            // ten characters or fewer yields no text, and a later release comment replaces an
            // earlier one.
            if (line.contains(QByteArrayView("Release")))
                result.release = QString::fromLatin1(line.size() > 10 ? line.sliced(10) : QByteArrayView());
            continue;
        }
        if (line.startsWith("VER") || line.isEmpty())
            continue;
        const QString call = QString::fromLatin1(line);
        // Exclusion comes before the length test, so an excluded call is neither logged nor listed
        // as discarded, however long it is.
        if (exclusions.contains(call))
            continue;
        // 16 characters are still accepted; 17 are not.
        if (call.size() > kMaximumCallLength) {
            qCWarning(lcPartials, "Discarding SCP call %s with excessive length", qUtf8Printable(call));
            result.discarded.append(call);
            continue;
        }
        result.calls.insert(call);
    }
    *out = std::move(result);
    return true;
}

// The sets overlap. A call with country code K goes to us, usAndCanada and ss; one with KL goes to
// dx and ss; one without a country record goes to dx and to no continent list.
PartialCallGroupPtr Partials::split(const QSet<QString>& calls, const Countries& countries)
{
    QSet<QString> dx, us, canada, usAndCanada, ss, wae, af, as, eu, na, oc, sa, iaru;
    for (const QString& call : calls) {
        const MultiplierInfoPtr info = countries.infoForCall(call, kDxccList);
        // Tested before the missing-record exit below, so that an IARU call without a country
        // record still reaches its list.
        if (Callsigns::isIARU(call))
            iaru.insert(call);
        if (!info) {
            dx.insert(call);
            continue;
        }
        const QString& code = info->code;
        const bool isUs = code == QLatin1String("K");
        const bool isCanada = code == QLatin1String("VE");
        if (isUs)
            us.insert(call);
        if (isCanada)
            canada.insert(call);
        if (isUs || isCanada)
            usAndCanada.insert(call);
        else
            dx.insert(call);
        if (isUs || isCanada || code.startsWith(QLatin1String("KP")) ||
            code.startsWith(QLatin1String("KH")) || code == QLatin1String("KL"))
            ss.insert(call);
        const QString& continent = info->continent;
        // Asked of the country database separately from the continent code, so wae and eu are
        // filled independently and may differ.
        if (countries.isEurope(call))
            wae.insert(call);
        // A continent code other than these six puts the call in no continent list; it still
        // counts in the country sets above.
        if (continent == QLatin1String("EU"))
            eu.insert(call);
        else if (continent == QLatin1String("AF"))
            af.insert(call);
        else if (continent == QLatin1String("AS"))
            as.insert(call);
        else if (continent == QLatin1String("NA"))
            na.insert(call);
        else if (continent == QLatin1String("OC"))
            oc.insert(call);
        else if (continent == QLatin1String("SA"))
            sa.insert(call);
    }
    auto group = std::make_shared<PartialCallGroup>();
    // The full set copies calls, which belongs to the caller, while the local sets are moved. It
    // is also the only one built with the search text layout.
    group->scp = std::make_shared<const CallSet>(calls, CallSet::Layout::WithSearchText);
    group->dx = std::make_shared<const CallSet>(std::move(dx));
    group->us = std::make_shared<const CallSet>(std::move(us));
    group->canada = std::make_shared<const CallSet>(std::move(canada));
    group->usAndCanada = std::make_shared<const CallSet>(std::move(usAndCanada));
    group->ss = std::make_shared<const CallSet>(std::move(ss));
    group->wae = std::make_shared<const CallSet>(std::move(wae));
    group->af = arrayOf(af);
    group->as = arrayOf(as);
    group->eu = arrayOf(eu);
    group->na = arrayOf(na);
    group->oc = arrayOf(oc);
    group->sa = arrayOf(sa);
    group->iaru = arrayOf(iaru);
    return group;
}

// ---------------------------------------------------------------- published sets

void Partials::publish(PartialCallGroupPtr group)
{
    QMutexLocker lock(&g_mutex);
    // The swap leaves the old group in the parameter, so the lock covers no more than an exchange
    // of pointers.
    g_group.swap(group);
    // the old group is freed here or by its last reader, outside every lock it might need
    lock.unlock();
}

PartialCallGroupPtr Partials::group()
{
    // Copying the pointer under the lock raises its count before a publish can drop the group, so
    // the reader's sets survive later loads.
    QMutexLocker lock(&g_mutex);
    return g_group;
}

// Each accessor takes the group afresh, so two calls in a row can straddle a publish and answer
// from different loads. Code that needs several sets of the same load should call group() once and
// read its fields.
#define QL_PARTIALS_MEMBER(name, field, type)                                                                \
    type Partials::name()                                                                                    \
    {                                                                                                        \
        const PartialCallGroupPtr g = group();                                                               \
        return g ? g->field : type();                                                                        \
    }
QL_PARTIALS_MEMBER(scpCallsSet, scp, CallSetPtr)
QL_PARTIALS_MEMBER(dxCallsSet, dx, CallSetPtr)
QL_PARTIALS_MEMBER(usCallsSet, us, CallSetPtr)
QL_PARTIALS_MEMBER(canadaCallsSet, canada, CallSetPtr)
QL_PARTIALS_MEMBER(usAndCanadaCallsSet, usAndCanada, CallSetPtr)
QL_PARTIALS_MEMBER(ssCallsSet, ss, CallSetPtr)
QL_PARTIALS_MEMBER(waeCallsSet, wae, CallSetPtr)
QL_PARTIALS_MEMBER(afCallsArray, af, CallArrayPtr)
QL_PARTIALS_MEMBER(asCallsArray, as, CallArrayPtr)
QL_PARTIALS_MEMBER(euCallsArray, eu, CallArrayPtr)
QL_PARTIALS_MEMBER(naCallsArray, na, CallArrayPtr)
QL_PARTIALS_MEMBER(ocCallsArray, oc, CallArrayPtr)
QL_PARTIALS_MEMBER(saCallsArray, sa, CallArrayPtr)
QL_PARTIALS_MEMBER(iaruCallsArray, iaru, CallArrayPtr)
#undef QL_PARTIALS_MEMBER

// ---------------------------------------------------------------- loading

bool Partials::loadDatabase()
{
    const QString path = AppFolders::whichDatabaseFile(databaseFileName(), publicFileName());
    // A missing copy is reported only through the result; a copy that exists but cannot be opened
    // raises an alert in loadDatabaseFromPath.
    if (path.isEmpty())
        return false;
    return loadDatabaseFromPath(path);
}

bool Partials::loadDatabaseFromPath(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AlertPresenter::shared().showError(
            QLError::make(QStringLiteral("Unable to read the Super Check Partial database"),
                          QStringLiteral("%1: %2").arg(path, file.errorString())));
        return false;
    }
    return p_loadBytes(file.readAll(), path);
}

bool Partials::p_loadBytes(const QByteArray& bytes, const QString& path)
{
    // Held from reading the exclusions to setting the release, so that two loads cannot mix their
    // sets and release texts.
    QMutexLocker lock(&m_loadMutex);
    QSet<QString> exclusions;
    const QString folder = AppFolders::applicationSupportFolder();
    if (!folder.isEmpty()) {
        QFile bad(folder + QLatin1Char('/') + exclusionFileName());
        // An exclusion file that is absent or cannot be opened simply excludes nothing.
        if (bad.open(QIODevice::ReadOnly))
            exclusions = parseExclusions(bad.readAll());
    }
    PartialFileContents contents;
    QString error;
    if (!parseFile(bytes, exclusions, &contents, &error)) {
        AlertPresenter::shared().showError(
            QLError::make(QStringLiteral("Unable to read the Super Check Partial database"),
                          QStringLiteral("%1: %2").arg(path, error)));
        return false;
    }
    const Countries& cty = countries();
    // These calls join after parsing, so neither the exclusions nor the length limit applies to
    // them. The same database then splits them along with the file's calls.
    for (const QString& call : cty.exactMatchCallsArray())
        contents.calls.insert(call);
    publish(split(contents.calls, cty));
    // A file without a release comment keeps the text of the earlier load, although the sets are
    // already the new ones.
    if (!contents.release.isNull())
        setReleaseDate(contents.release);
    return true;
}

// ---------------------------------------------------------------- download

QString Partials::checkDownload(const QByteArray& body)
{
    PartialFileContents contents;
    QString error;
    // Parsed without exclusions, so the count judges the file itself and not the user's list.
    if (!parseFile(body, {}, &contents, &error))
        return QStringLiteral("The reply is not a partial-call file. %1").arg(error);
    // The calls are a set, so repeated lines count once: 1000 different calls pass, 999 do not.
    if (contents.calls.size() < kMinimumDownloadCalls)
        return QStringLiteral("The reply is not a partial-call file (%1 calls).").arg(contents.calls.size());
    return {};
}

bool Partials::isDownloading() const
{
    return m_downloader && m_downloader->isRunning();
}

void Partials::download(std::function<void(bool ok, const QString& message)> done)
{
    // Made at the first download, reused afterwards, and owned by this object as its QObject
    // child.
    if (!m_downloader)
        m_downloader = new FileDownloader(this);
    // A second request is not queued; its done runs at once, before this function returns.
    if (m_downloader->isRunning()) {
        if (done)
            done(false, QStringLiteral("A download is already running."));
        return;
    }
    QString address = UserDefaults::standard().string(downloadURLKey());
    if (address.isEmpty())
        address = defaultDownloadURL();
    const QString folder = AppFolders::applicationSupportFolder();

    FileDownloader::Job job;
    job.request.url = QUrl(address);
    job.refusedAddressText = QStringLiteral("The address %1 is not an https address.").arg(address);
    job.maxBytes = kMaxDownloadBytes;
    job.accepted = FileDownloader::Statuses::Only200;
    job.fileKind = QStringLiteral("a partial-call file");
    job.check = &Partials::checkDownload;
    // Without an application folder both paths stay empty.
    if (!folder.isEmpty()) {
        job.targetPath = folder + QLatin1Char('/') + databaseFileName();
        job.previousCopyPath = folder + QLatin1Char('/') + backupFileName();
    }
    job.report =
        FileDownloader::statusAndAlert(QStringLiteral("Super Check Partial database download failed: %1"),
                                       QStringLiteral("Unable to download the Super Check Partial database"));
    // Copied out before the job is moved into start(). The load takes its calls from the reply's
    // bytes, not from this path, which only names the file in an alert.
    const QString path = job.targetPath;
    m_downloader->start(std::move(job), [this, path, done](const FileDownloader::Outcome& outcome) {
        if (!outcome.ok()) {
            if (done)
                done(false, outcome.detail);
            return;
        }
        // Parses the body again, this time with the exclusions, and publishes the sets.
        if (!p_loadBytes(outcome.body, path)) {
            if (done)
                done(false, QStringLiteral("The downloaded file could not be loaded."));
            return;
        }
        // Read after the load so that it shows the new release; a body without a release comment
        // shows the earlier text.
        const QString message =
            QStringLiteral("Downloaded and installed Super Check Partial database version %1")
                .arg(releaseDate());
        StatusLog::shared().informUser(message, true);
        if (done)
            done(true, message);
    });
}
