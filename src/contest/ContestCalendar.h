#pragma once
// The contest calendar: once per run the maker's calendar service is asked for the dates of the
// coming contests; its reply fills the catalogue's dates table and refreshes the Cabrillo name,
// mode, upload page and submission address of the catalogue entries. The last good reply is
// kept as "calendar.json" and used when the service cannot be reached or answers badly.
//
// The service address ("CalendarServiceAddress") and its access key ("CalendarAccessKey") are
// settings with no built-in value; the key is never written to any log line. While either is
// missing (or the address is not a web address) nothing is sent and the saved copy is used.
#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include "platform/FileDownloader.h"

class ContestCalendar : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPath = "/cgi-bin/ql-calendar";
    static constexpr const char* kCacheFileName = "calendar.json";
    static constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;

    static QVariantMap defaults();
    static void registerDefaults();
    // Joins the catalogue: its creation starts the download.
    static void connectToCatalogue();
    static ContestCalendar& shared();

    explicit ContestCalendar(QObject* parent = nullptr);

    // Empties the dates table and sends the request; returns at once.
    void constructContestDatesForContestNamesDictionary();
    QUrl requestUrl() const;
    // Both the service address and its access key are set.
    static bool isServiceConfigured();

    static QByteArray encodeDictionaryForPOST(const QList<QPair<QString, QString>>& fields);
    static QString cabrilloCategoryModeNameForCalendarMode(const QString& mode);
    static QDateTime dateForCalendarDateString(const QString& text);
    // Applies the records to the catalogue and its dates table (main thread).
    static void parseCalendarRecords(const QJsonArray& records);
    // A reply the program accepts: a JSON object with a "Contests" list.
    static bool isCalendarReply(const QByteArray& body, QJsonObject* object = nullptr);
    static QString cacheFilePath();

signals:
    // The reply (or the cache) has been applied, or nothing could be.
    void finished(bool applied);

private:
    // How a failed download is told: by the calendar's own lines, which depend on whether a
    // saved copy of an earlier reply is there to fall back on.
    static FileDownloader::Report failureReport(const FileDownloader::Outcome& outcome);
    static bool hasSavedCopy();
    void p_apply(const QJsonObject& reply);
    bool p_applyCache();

    FileDownloader* m_downloader = nullptr;
};
