#pragma once
// An entry line in its least form: the QSO being typed, the line's status text
// and the few operations the log calls. The entry-line component replaces it.
#include <QObject>
#include <QString>

#include "log/LogQso.h"

class QsoEntryController : public QObject {
    Q_OBJECT
public:
    explicit QsoEntryController(bool isPounce, QObject* parent = nullptr) : QObject(parent), m_isPounce(isPounce) {}

    QsoRecord& qso() { return m_qso; }
    const QsoRecord& qso() const { return m_qso; }
    bool isPounce() const { return m_isPounce; }

    QString statusText() const { return m_status; }
    bool statusIsRed() const { return m_statusRed; }
    void setStatus(const QString& text, bool red)
    {
        m_status = text;
        m_statusRed = red;
    }

    // The call field is empty or holds "?".
    bool validateHisCall() const
    {
        const QString& c = m_qso.receivedExchange.call;
        return !c.isEmpty() && !c.contains(u'?');
    }
    void prepareToCommitQso() { m_qso.receivedExchange.call = m_qso.receivedExchange.call.trimmed().toUpper(); }
    // Clears the received side and the notes; keeps the sent exchange, frequencies and mode.
    void wipe()
    {
        m_qso.receivedExchange = LogExchange();
        m_qso.receivedExchange.report = defaultReportForQsoModeName(m_qso.mode);
        m_qso.notes.clear();
        m_qso.identifier = QUuid();
        m_qso.flags &= (QsoFlag::Radio2);
        ++m_wipeCount;
        emit wiped();
    }
    int wipeCount() const { return m_wipeCount; }
    void clear() { wipe(); }

    static QString defaultReportForQsoModeName(const QString& mode)
    {
        return (mode == u"SSB" || mode == u"FM") ? QStringLiteral("59") : QStringLiteral("599");
    }

    bool serialIsRed() const { return m_serialRed; }
    void setSerialIsRed(bool red) { m_serialRed = red; }

signals:
    void wiped();
    void transmitFocusObserved(qint64 focus);

private:
    bool m_isPounce;
    QsoRecord m_qso;
    QString m_status;
    bool m_statusRed = false;
    bool m_serialRed = false;
    int m_wipeCount = 0;
};
