/*
 * Stands in for what the contest rules get from outside: the log they belong to, country data,
 * exchange history and the IARU society tables. Tests fill the public fields, and the rules read
 * them through the overridden lookups. ServicesScope puts the country and history fakes into the
 * global RulesServices and empties the services at its end, so it must outlive the rules calls
 * that depend on them. MessageCapture diverts Qt's log messages, and makeQso builds a basic QSO.
 */
#pragma once
// Fakes and helpers shared by the rules framework tests.
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "contest/RulesLogContext.h"
#include "contest/RulesServices.h"
#include "model/MultiplierInfo.h"

// Collects what the program writes to the diagnostic log while it lives.
class MessageCapture {
public:
    MessageCapture()
    {
        // The target is set under the lock before the handler goes in, so the first message
        // already has somewhere to go. There is one target for the whole program, so captures must
        // not overlap.
        std::lock_guard<std::mutex> lock(mutex());
        current() = this;
        m_previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture()
    {
        // Handing back the old handler first stops new messages from coming here. A handler call
        // already under way on another thread then either finishes before the lock is taken or
        // finds a null target and drops its text.
        qInstallMessageHandler(m_previous);
        std::lock_guard<std::mutex> lock(mutex());
        current() = nullptr;
    }
    QStringList messages() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return m_messages;
    }
    bool contains(const QString& part) const
    {
        // messages() takes the lock and returns a copy, so the search runs unlocked; holding the
        // lock here too would deadlock, as std::mutex is not recursive.
        for (const QString& m : messages())
            if (m.contains(part))
                return true;
        return false;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (current())
            current()->m_messages.append(text);
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static MessageCapture*& current()
    {
        static MessageCapture* c = nullptr;
        return c;
    }
    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};

// Answers come straight from the fields at each call, so a test may change them after the rules
// are created.
class FakeLogContext : public RulesLogContext {
public:
    QString sentCall;
    QString sentInfo;
    QString sentGrid;
    QString band = QStringLiteral("All");
    QStringList modes = {QStringLiteral("CW"), QStringLiteral("SSB")};
    QStringList stations;
    QSet<QString> worked;
    QSet<QString> rovers;

    QString categorySentCall() const override { return sentCall; }
    QString categorySentInfo() const override { return sentInfo; }
    QString categorySentGrid() const override { return sentGrid; }
    QString categoryBand() const override { return band; }
    QStringList logsQsoModeNames() const override { return modes; }
    QStringList stationNames() const override { return stations; }
    bool isWorkedCall(const QString& call) const override { return worked.contains(call); }
    bool isRoverCall(const QString& call) const override { return rovers.contains(call); }
};

// A country file of a few hand-made entities, keyed by call prefix (longest match wins).
class FakeCountries : public CountryLookup {
public:
    struct Country {
        QString code;
        QString name;
        quint64 cq;
        quint64 itu;
        QString continent;
        double latitude;
        double longitude;
    };
    // KH6 also begins with K, so KH6ABC depends on the longest match: it gives Hawaii, not the
    // United States.
    FakeCountries()
    {
        add({"K", "United States", 5, 8, "NA", 39.0, -77.0}, {"K", "N", "W", "AA"});
        add({"DL", "Fed. Rep. of Germany", 14, 28, "EU", 51.0, 10.0}, {"DL", "DJ", "DK"});
        add({"VE", "Canada", 5, 9, "NA", 45.0, -75.0}, {"VE", "VA", "VY"});
        add({"KH6", "Hawaii", 31, 61, "OC", 21.0, -157.0}, {"KH6"});
        add({"G", "England", 14, 27, "EU", 52.0, -1.0}, {"G", "GB"});
        add({"EA", "Spain", 14, 37, "EU", 40.0, -4.0}, {"EA"});
    }
    // The prefixes of one country share a single info object. A prefix added again points to the
    // newer country, while countries() still lists both.
    void add(const Country& c, const QStringList& prefixes)
    {
        auto info = std::make_shared<MultiplierInfo>();
        info->code = c.code;
        info->name = c.name;
        info->cqZone = c.cq;
        info->ituZone = c.itu;
        info->continent = c.continent;
        info->latitude = c.latitude;
        info->longitude = c.longitude;
        for (const QString& p : prefixes)
            m_byPrefix.insert(p, info);
        m_all.append(info);
    }
    // Keeps the part before the first slash and shortens it from the right until a prefix fits:
    // K1ABC/P becomes K1ABC, then K1AB, K1A, K1 and K. VE3/K1ABC is looked up as VE3 and gives
    // Canada. An empty call, or one with no known prefix, gives a null pointer.
    MultiplierInfoPtr infoForCall(const QString& call, int) const override
    {
        ++lookups;
        QString base = call.section(QLatin1Char('/'), 0, 0);
        for (qsizetype n = base.size(); n > 0; --n) {
            auto it = m_byPrefix.constFind(base.left(n));
            if (it != m_byPrefix.cend())
                return *it;
        }
        return {};
    }
    bool isExactCall(const QString& call) const override { return exact.contains(call); }
    bool isAliasCall(const QString&) const override { return false; }
    bool callCouldBeInState(const QString&, const QString&) const override { return false; }
    bool callCouldBeInProvince(const QString&, const QString&) const override { return false; }
    QList<MultiplierInfoPtr> countries(int) const override { return m_all; }

    QSet<QString> exact;
    // Counted inside a const method, and atomic so that worker threads may look up calls at the
    // same time.
    mutable std::atomic<int> lookups{0};

private:
    QHash<QString, MultiplierInfoPtr> m_byPrefix;
    QList<MultiplierInfoPtr> m_all;
};

class FakeHistory : public ExchangeHistoryLookup {
public:
    QHash<QString, QHash<QString, QString>> texts;  // call -> key -> text
    QHash<QString, QHash<QString, QString>> infos;  // call -> kind -> text

    QString storedText(const QString& call, const QString& key) const override
    {
        return texts.value(call).value(key);
    }
    // Unlike storedText, this tells a kind that was not stored (nullopt) from one stored as empty
    // text.
    std::optional<QString> storedInfo(const QString& call, const QString& kind) const override
    {
        auto c = infos.constFind(call);
        if (c == infos.cend() || !c->contains(kind))
            return std::nullopt;
        return c->value(kind);
    }
};

class FakeSocieties : public IaruSocietySource {
public:
    std::shared_ptr<const RegionTable> table;
    std::shared_ptr<const AlternateCodeMap> alternates;
    QHash<QString, QString> byCountry;
    std::shared_ptr<const RegionTable> iaruSocieties() const override { return table; }
    std::shared_ptr<const AlternateCodeMap> iaruSocietiesAlternateCodes() const override { return alternates; }
    QString iaruSocietyCodeForDxccCode(const QString& code) const override { return byCountry.value(code); }
};

// Installs fake services for one test and removes them afterwards.
struct ServicesScope {
    std::shared_ptr<FakeCountries> countries = std::make_shared<FakeCountries>();
    std::shared_ptr<FakeHistory> history = std::make_shared<FakeHistory>();
    ServicesScope()
    {
        RulesServices::setCountries(countries);
        RulesServices::setExchangeHistory(history);
    }
    // Also clears services that a test installed by itself, such as own location or societies, so
    // that they do not reach the next test.
    ~ServicesScope()
    {
        RulesServices::setCountries(nullptr);
        RulesServices::setExchangeHistory(nullptr);
        RulesServices::setOwnLocation(nullptr);
        RulesServices::setIaruSocieties(nullptr);
        RulesServices::setPartialCalls(nullptr);
        RulesServices::setRegionLookups(nullptr);
    }
};

#include "model/TransientQso.h"

// A QSO with the received call on a frequency in a mode, reports 599 (59 on phone).
inline TransientQso makeQso(const QString& call, quint64 hz = 14025000, const QString& mode = QStringLiteral("CW"))
{
    TransientQso q;
    q.setTransmitFrequency(hz);
    q.setMode(mode);
    q.receivedExchange.setCall(call);
    const QString report = (mode == QLatin1String("SSB") || mode == QLatin1String("FM")) ? QStringLiteral("59")
                                                                                          : QStringLiteral("599");
    q.receivedExchange.setReport(report);
    q.sentExchange.setReport(report);
    // A fixed time keeps texts that contain it the same on every run.
    q.timeStamp = QDateTime(QDate(2024, 11, 23), QTime(14, 5), Qt::UTC);
    return q;
}
