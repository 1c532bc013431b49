#pragma once
// Posts the open log's score to the live scoreboards once a minute: the first scoreboard
// service (only for member calls, "PostScore") and the score distributor ("DistributeScore").
// A pass decides for each service on its own, builds the document, sends it as a form POST
// ("xml=" and the percent-encoded document) and forgets it: no retry, nothing shown to the
// operator; only the distributor's failures leave diagnostics.
//
// The service addresses and the member calls are settings, empty by default: an empty
// address means that service is off.
//
// Decisions and request set-up run on the main thread; the transfers run in Qt's network
// access, whose completions come back to the main thread and only write diagnostics.
#include <functional>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class Log;
class QNetworkAccessManager;

class ScorePoster : public QObject {
    Q_OBJECT
public:
    enum class Service { Scoreboard, Distributor };

    // Setting keys.
    static constexpr const char* kPostScoreKey = "PostScore";
    static constexpr const char* kDistributeScoreKey = "DistributeScore";
    static constexpr const char* kScoreboardAddressKey = "PostScoreAddress";         // e.g. https://host
    static constexpr const char* kDistributorAddressKey = "DistributeScoreAddress"; // e.g. http://host:port
    static constexpr const char* kMemberCallsKey = "PostScoreMemberCalls";           // list of calls
    static constexpr const char* kShowOptionKey = "ShouldShowPostScoreOption";

    // What a pass reads of the program.
    struct Environment {
        std::function<Log*()> currentLog;
        std::function<bool()> practiceEnabled; // the contest simulator runs
        std::function<bool()> isMember;        // the operator may post to the first service
    };

    explicit ScorePoster(Environment env, QObject* parent = nullptr);
    ~ScorePoster() override;

    // One posting pass (the score timer's tick).
    void doPostScore();
    bool shouldPostToBCOps() const;
    bool shouldPostToDistributor() const;
    // Build and send one post.
    void doBlackCloudOpsBroadcast();
    void doDistributeScore();

    // The body of the latest post.
    QByteArray lastPostedData() const { return m_lastPostedData; }
    int postsInFlight() const { return m_inFlight; }

    // The form body of a document that begins with "xml=": the document made ASCII (letters
    // lose their accents, anything else outside ASCII becomes "?"), then percent-encoded as the
    // value of the form field "xml".
    static QByteArray formBody(const QString& document);
    static QString lossyAscii(const QString& text);

    // Whether the call is in the member list (case and surrounding blanks ignored).
    static bool isMemberCall(const QString& call);
    // Stores a service's address: empty (off), or an absolute http or https address with a
    // host. Anything else is refused with the reason, and the setting keeps its value.
    static bool setServiceAddress(Service service, const QString& address, QString* error = nullptr);
    // The request address of a service: the first service's "/submitscore.php", the
    // distributor's root. Empty (with the reason) when the setting is empty or malformed.
    static QUrl serviceUrl(Service service, QString* problem = nullptr);

signals:
    // A transfer ended: the HTTP status (0 when no reply came).
    void postFinished(ScorePoster::Service service, int status);

private:
    bool p_shouldPost(const char* switchKey, bool needsMembership) const;
    void p_post(Service service, const QString& document);

    Environment m_env;
    QNetworkAccessManager* m_network = nullptr;
    QByteArray m_lastPostedData;
    int m_inFlight = 0;
    QString m_reportedProblem[2]; // the last address problem written, per service
};
