#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

// Fetches a reference file from the network with the checks every download shares: the
// address must be https (plain http only to this machine), the reply is cut off past a size
// cap, and a body shorter than its announced length counts as cut short. The caller judges
// the status code and the contents.
namespace CappedDownload {
enum class Outcome { Received, BadAddress, TooLarge, NetworkError, CutShort };

struct Result {
    Outcome outcome = Outcome::NetworkError;
    int status = 0;           // HTTP status when received
    QByteArray body;          // at most maxBytes
    QString errorText;        // the network's own words for NetworkError
};

bool isLoopbackHost(const QString& host);
bool isAllowedAddress(const QUrl& url);

// Why a reply cannot be used, in one sentence naming what was fetched (for example "a country
// file"); empty for a whole reply with an accepted status (200 only, or any 2xx).
enum class Statuses { Only200, Any2xx };
QString problemWith(const Result& r, const QString& fileKind, Statuses accepted);

// done runs once, in context's thread (immediately for a refused address).
void get(QNetworkAccessManager* network, const QUrl& url, qint64 maxBytes, QObject* context,
         std::function<void(const Result&)> done);
} // namespace CappedDownload
