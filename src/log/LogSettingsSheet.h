#pragma once
// The log settings sheet's controller: which category modes and bands the log's contest can
// use, the operator list, and what the log re-derives when the sheet closes. The sheet itself
// (LogSettingsSheetDialog) shows these and edits the category, contest period and station
// fields of the log.
#include <functional>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include "log/LogRecords.h"

class Log;

class LogSettingsController : public QObject {
    Q_OBJECT
public:
    explicit LogSettingsController(Log* log, QObject* parent = nullptr);

    Log* log() const { return m_log.data(); }
    void setLog(Log* log) { m_log = log; }

    // Sets the flags from the log's rules.
    void prepareToShow();
    void hideInapplicableModes();
    void hideInapplicableBands();

    // Hidden choices. Modes: "CW", "SSB", "FSK", "PSK", "Data", "FM", "Mixed".
    bool hideMorseMode = false, hideSSBMode = false, hideFSKMode = false, hidePSKMode = false,
         hideDataMode = false, hideFMMode = false, hideMixedMode = false;
    bool hideAll = false, hideThreeBands = false;
    // The bands with a choice of their own, and whether each is hidden (same order).
    static const QList<quint64>& bandsWithChoice();
    bool isBandHidden(quint64 band) const { return m_hiddenBands.contains(band); }
    bool isModeHidden(const QString& modeName) const;

    // Operator list: rows are the log's operators in stored order.
    int numberOfRows() const;
    QString valueForRow(int row) const; // "" beyond the list
    // A text becomes the row's call in upper case; other values are ignored.
    void setValueForRow(int row, const QVariant& value);
    // Appends "new operator call"; answers the row to scroll into view (-1 when not stored).
    int addOperatorCall();
    // Removes the selected row (-1: none, nothing happens). The last operator is never removed.
    bool removeOperatorCall(int selectedRow);

    // Category and contest period edits.
    bool changeCategory(const ContestCategory& category);
    bool changeContestEvent(const ContestEvent& event);

    // The sheet ended: operators menu, rescore, score configured, panels, save, score updated,
    // back to the entry line, in that order. The steps taken are kept for inspection.
    void sheetDidEnd();
    QStringList lastCloseSteps() const { return m_closeSteps; }

signals:
    void operatorsChanged();

private:
    QList<Operator> p_operators() const;
    bool p_store(const QList<Operator>& operators);

    QPointer<Log> m_log;
    QList<quint64> m_hiddenBands;
    QStringList m_closeSteps;
};
