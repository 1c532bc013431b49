#pragma once
// The QTC window's controller: sending QTC series (entrant outside Europe) and receiving them
// (entrant in Europe) through the message engine, the status line about the station in the
// transmit-focus entry line, the per-row Send buttons and the Tab-driven typing of a received
// series. The log's QtcSeriesController keeps the records; this class keeps the exchange.
// No widgets: the window (ui) shows the two table models and forwards its keys and edits.
#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <optional>

#include "log/LogRecords.h"

class Log;
class OperatingPosition;
class MessagesController;
class QtcSeriesController;
class EntryKeyer;
class QtcSeriesWindowController;

// The two tables of the window: titles, editability and typing go to the controller by the
// table's tag.
class QtcControllerTableModel : public QAbstractTableModel {
public:
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

protected:
    QtcControllerTableModel(QtcSeriesWindowController* controller, int tag, QStringList titles);
    QtcSeriesWindowController* m_controller;

private:
    int m_tag;
    QStringList m_titles;
};

// The series table: the log's stored series, then the open one.
class QtcSeriesTableModel : public QtcControllerTableModel {
    Q_OBJECT
public:
    enum Column { CallColumn = 0, NumberColumn = 1, CountColumn = 2, TimeColumn = 3, ModeColumn = 4, ColumnCount = 5 };
    explicit QtcSeriesTableModel(QtcSeriesWindowController* controller);
    // "receivedByCall"/"sentByCall", "seriesNumber", "seriesCount", "timeStamp", "mode".
    QString columnIdentifier(int column) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    friend class QtcSeriesWindowController;
};

// The QTC table: the QTCs of the selected series (time, call, serial).
class QtcTableModel : public QtcControllerTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn = 0, CallColumn = 1, SerialColumn = 2, ColumnCount = 3 };
    explicit QtcTableModel(QtcSeriesWindowController* controller);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    friend class QtcSeriesWindowController;
};

class QtcSeriesWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int kSeriesTableTag = 21;
    static constexpr int kQtcTableTag = 22;
    static constexpr int kButtonCount = 10;
    enum class Command { Tab, Backtab, Other };

    // The log must be a WAE log (it has its QtcSeriesController); engine may be null (nothing
    // is sent). Fixes the role and the contest's mode from the log's rules.
    QtcSeriesWindowController(OperatingPosition& position, MessagesController* engine, QObject* parent = nullptr);
    ~QtcSeriesWindowController() override;

    Log& log() const { return m_log; }
    OperatingPosition& position() const { return m_position; }
    QtcSeriesController& records() const;
    // Keyboard focus back to the log window.
    void setMakeCurrentLogKey(std::function<void()> fn) { m_makeCurrentLogKey = std::move(fn); }
    // Immediate-Morse keys; none: EntryServices' keyer.
    void setKeyer(EntryKeyer* keyer) { m_keyer = keyer; }

    bool entrantIsInEurope() const { return m_entrantIsInEurope; }
    bool isCW() const { return m_isCW; }
    bool isSSB() const { return m_isSSB; }
    bool canDoQtc() const { return m_canDoQtc; }
    bool didSendFirstQtc() const { return m_didSendFirstQtc; }
    bool didSendLastQtc() const { return m_didSendLastQtc; }
    QString messageString() const { return m_messageString; }
    uint cachedHHMM() const { return m_cachedHHMM; }
    const QtcSeriesRecord* qtcSeries() const;

    QtcSeriesTableModel* seriesModel() { return &m_seriesModel; }
    QtcTableModel* qtcsModel() { return &m_qtcsModel; }

    // The series table's rows and selection (-1: none).
    int seriesRowCount() const;
    const QtcSeriesRecord* seriesAt(int row) const;
    int openSeriesRow() const;
    int selectedSeriesRow() const { return m_selectedSeries; }
    const QtcSeriesRecord* selectedSeries() const { return seriesAt(m_selectedSeries); }
    void selectSeries(int row);
    // The QTC table's rows (the selected series' QTCs) and selection (-1: none).
    int qtcRowCount() const;
    const QtcRecord* qtcAt(int row) const;
    int selectedQtcRow() const { return m_selectedQtc; }
    const QtcRecord* currentQtc() const { return qtcAt(m_selectedQtc); }
    void selectQtc(int row);
    // A QTC whose QSO has the did-QTC flag: sent.
    bool isQtcSent(int row) const;

    bool isSendButtonEnabled(int row) const { return row >= 0 && row < kButtonCount && m_buttonEnabled[row]; }
    bool isSendButtonHidden(int row) const { return row >= 0 && row < kButtonCount && m_buttonHidden[row]; }
    // Hides the Send button of row N (1 to 10) exactly when count < N.
    void changeQtcTableRowCount(qint64 count);
    void enableSendQTCButton(bool enable, int row);

    // Starting, the status line.
    void possiblyBeginSeriesSendingHisCall(bool sendHisCall);
    void beginQTCSeriesSendingHisCall(bool sendHisCall);
    // A null call: none given.
    void updateStatus(const QString& call, bool isGoodCall);
    void update();
    void callFieldDidChange(const QVariantMap& userInfo);

    // Actions.
    void nextQtc();
    void sendQtcForRow(int row);
    void transmitMyCall();
    void repeatSeriesAndCount();
    void repeatQtc();
    void repeatTime();
    void repeatCall();
    void repeatSerial();
    void endQtcSeries();
    void abandonQtc();
    void abandonQtcSeries();

    // Typing in the tables (receiving). The cell being edited, as the controller asked for it.
    struct Cell {
        int tag = 0, column = -1, row = -1;
    };
    Cell editingCell() const { return m_editing; }
    void editTable(int tag, int column, int row);
    bool isCellEditable(int tag, int row, int column) const;
    // Stores a typed cell; false with the reason when the text is refused (the cell stays open).
    bool setCellText(int tag, int row, int column, const QString& text, QString* refusal = nullptr);
    // A command of a cell's editor; true when handled here. editorText: the editor's text now.
    bool doCommandBySelector(int tag, Command command, const QString& editorText = {});
    void controlTextDidEndEditing(int tag, int row, int column);
    // A formatter refusal: a single blank acts as Tab.
    bool didFailToValidatePartialString(int tag, const QString& description, const QString& editorText);
    void didFailToFormatString(const QString& string, const QString& error);

    // A key the window did not use: true when it went to the keyer (immediate Morse).
    bool keyDown(const QString& characters);
    void windowDidBecomeMain();
    void windowDidResignMain();

signals:
    void messageStringChanged(const QString& text);
    void buttonsChanged();
    void editRequested(int tag, int column, int row);
    void seriesSelectionChanged(int row);
    void qtcSelectionChanged(int row);
    void focusReturnedToLog();

private:
    friend class QtcControllerTableModel;
    friend class QtcSeriesTableModel;
    friend class QtcTableModel;

    QtcSeriesRecord* p_mutableSeriesAt(int row);
    void p_setMessage(const QString& text);
    void p_send(const QString& cw, const QString& voice);
    QString p_text(const char* key) const;
    QString p_hourMinuteText(const QtcRecord& q, bool voice) const;
    QString p_serialText(const QtcRecord& q, bool voice) const;
    void p_sendQtc(int row);
    bool p_isEurope(const QString& call) const;
    bool p_isRunning() const;
    void p_makeCurrentLogKey();
    void p_abandonOpenSeries();
    void p_seriesAppended();
    void p_refreshButtons();
    void p_resetQtcs();
    void p_qtcChanged(int row);
    void p_endReceived();
    QString p_ownCall() const;

    OperatingPosition& m_position;
    Log& m_log;
    QPointer<MessagesController> m_engine;
    EntryKeyer* m_keyer = nullptr;
    std::function<void()> m_makeCurrentLogKey;
    QtcSeriesTableModel m_seriesModel;
    QtcTableModel m_qtcsModel;
    bool m_entrantIsInEurope = false, m_isCW = false, m_isSSB = false;
    bool m_canDoQtc = false, m_didSendFirstQtc = false, m_didSendLastQtc = false;
    QString m_messageString;
    uint m_cachedHHMM = 0;
    int m_selectedSeries = -1, m_selectedQtc = -1;
    int m_shownSeriesRows = 0; // rows the series model has announced
    std::array<bool, kButtonCount> m_buttonEnabled{}, m_buttonHidden{};
    Cell m_editing;
};
