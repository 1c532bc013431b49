#pragma once
// QTC traffic of a WAE log: opening, numbering and filling a series, the quota of 10 QTCs per
// pair of stations, and which stations can take part. Logic only; the QTC window drives it.
//
// The open series lives in memory until it ends: only the change that ends it writes it and
// its QTCs to the file, so a crash never leaves part of a series behind.
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <QHash>
#include <QSet>
#include <QString>

class TransientQso;

#include "log/LogRecords.h"
#include "log/QtcEligibility.h"

class Log;
struct QLError;

class QtcSeriesController {
public:
    static constexpr qint64 kQuota = 10;

    // Fixes the entrant's side (the rules' isInside) and builds the used-up quotas.
    explicit QtcSeriesController(Log& log);

    // The transmit radio: its transmit frequency (hertz) and QSO mode name.
    void setTransmitRadio(std::function<quint64()> frequency, std::function<QString()> modeName);
    // The radio of a controller this one replaces (the log made afresh).
    void takeTransmitRadioFrom(const QtcSeriesController& other)
    {
        m_frequency = other.m_frequency;
        m_modeName = other.m_modeName;
    }

    bool entrantIsInEurope() const { return m_entrantIsInEurope; }

    // The open series, or none.
    const QtcSeriesRecord* qtcSeries() const { return m_open ? &*m_open : nullptr; }
    QtcSeriesRecord* qtcSeries() { return m_open ? &*m_open : nullptr; }

    // Opens a new series with the station hisCall (the transmit-focus entry line's), numbered,
    // stamped and filled; it replaces an open one, which is abandoned. Without a radio of its
    // own the series takes the frequency and mode of transmitLine (when given).
    void newQtcSeries(const QString& hisCall, const TransientQso* transmitLine = nullptr);
    void populateSentSeriesQtcsSet();
    void populateReceivedSeriesQtcsSet();

    // How many more QTCs this log may send to / receive from the station (0 to 10). Calls
    // match exactly.
    qint64 neededQtcCountForReceiver(const QString& call) const;
    qint64 neededQtcCountForSender(const QString& call) const;
    // The log's QSOs that could still be reported to some station.
    qint64 unsentQtcsCount() const;
    bool canDoQtcs(const QString& call) const { return m_eligibility->canDoQtcs(call); }

    void buildCanNotDoQTCsList();
    const QSet<QString>& canNotDoQTCsCalls() const { return m_eligibility->canNotDoQtcsCalls; }

    // A sent QTC of the open series went out (or is taken back): its QSO's did-QTC flag.
    void setQtcSent(int index, bool sent);
    // Stores the open series in one change: a sent series keeps only the QTCs whose QSO has
    // the did-QTC flag. The open series is then none; the used-up quotas are rebuilt.
    bool endQtcSeries(QLError* error);
    // Drops the open series: its QSOs lose their did-QTC flag.
    void abandonQtcSeries();
    // Deletes a stored series with its QTCs; their QSOs can be reported again.
    bool deleteStoredSeries(qint64 rowId, QLError* error);

private:
    void p_recount() const;
    void p_publishEligibility();
    qint64 p_openCountFor(const QString QtcSeriesRecord::*field, const QString& call) const;

    Log& m_log;
    bool m_entrantIsInEurope = false;
    std::optional<QtcSeriesRecord> m_open;
    std::shared_ptr<QtcEligibility> m_eligibility;
    std::function<quint64()> m_frequency;
    std::function<QString()> m_modeName;
    // Per-call QTC counts of the stored series, and the QSOs they report; rebuilt when the
    // log's series change.
    mutable quint64 m_countedGeneration = ~quint64(0);
    mutable QHash<QString, qint64> m_sentTo, m_receivedFrom;
    mutable QSet<QUuid> m_reported;
    // The unreported good QSOs, for the QSO list and stored series they were counted from.
    mutable std::tuple<quint64, int, quint64> m_unreportedKey{~quint64(0), -1, ~quint64(0)};
    mutable QSet<QUuid> m_unreported;
};
