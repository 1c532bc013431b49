/*
 * Runs the exchange of QTC series with another station: an entrant in Europe receives and types
 * them, while any other entrant sends them from the log. The records object holds the open series
 * and the log the stored ones; the series table shows the stored rows followed by the open one. A
 * series runs from possiblyBeginSeriesSendingHisCall through nextQtc or the typed cells to
 * endQtcSeries or an abandon. Selection, edited cell and progress flags are shared by these steps.
 * After construction m_shownSeriesRows changes only between a model's begin and end calls, so
 * views and data agree.
 */
#include "messages/QtcSeriesWindowController.h"

#include <QtDebug>

#include "contest/ContestRulesBase.h"
#include "contest/RulesServices.h"
#include "entry/EntryServices.h"
#include "entry/OperatingPosition.h"
#include "entry/TextAdornments.h"
#include "log/Log.h"
#include "log/QtcSeriesController.h"
#include "log/Score.h"
#include "messages/MessagesController.h"
#include "platform/Error.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace {

const QString kCallFieldDidChange = QStringLiteral("CallFieldDidChangeNotification");

// Digits only (an empty text is none); false for anything else.
bool parseNumber(const QString& text, std::optional<qint64>* value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *value = std::nullopt;
        return true;
    }
    // Nine digits at most keep the conversion far from overflow; leading zeros count towards the
    // nine. On a refusal the caller's value is left untouched.
    if (t.size() > 9)
        return false;
    // Compared with the ASCII range, since QChar's own digit test would also accept digits of
    // other scripts.
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    *value = t.toLongLong();
    return true;
}

} // namespace

// ---- the two table models --------------------------------------------------------------------

QtcControllerTableModel::QtcControllerTableModel(QtcSeriesWindowController* controller, int tag, QStringList titles)
    : m_controller(controller), m_tag(tag), m_titles(std::move(titles))
{
}

int QtcControllerTableModel::columnCount(const QModelIndex& parent) const
{
    // Both tables are flat, so a valid parent has no columns, and no rows in the models below.
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant QtcControllerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section >= 0 && section < m_titles.size() ? QVariant(m_titles.at(section)) : QVariant();
}

Qt::ItemFlags QtcControllerTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The controller decides what can be edited, so the answer changes as a series is opened,
    // stored or deselected.
    if (m_controller->isCellEditable(m_tag, index.row(), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool QtcControllerTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return false;
    // The controller also emits dataChanged when it accepts the text, so nothing is emitted here.
    // A refused text gives false.
    return m_controller->setCellText(m_tag, index.row(), index.column(), value.toString());
}

QtcSeriesTableModel::QtcSeriesTableModel(QtcSeriesWindowController* controller)
    : QtcControllerTableModel(controller, QtcSeriesWindowController::kSeriesTableTag,
                              {QStringLiteral("Call"), QStringLiteral("Series"), QStringLiteral("Count"),
                               QStringLiteral("Time"), QStringLiteral("Mode")})
{
}

QString QtcSeriesTableModel::columnIdentifier(int column) const
{
    switch (column) {
    case CallColumn:
        // The call shown is the other station's: the sender when this entrant receives, the
        // receiver when it sends.
        return m_controller->entrantIsInEurope() ? QStringLiteral("sentByCall") : QStringLiteral("receivedByCall");
    case NumberColumn:
        return QStringLiteral("seriesNumber");
    case CountColumn:
        return QStringLiteral("seriesCount");
    case TimeColumn:
        return QStringLiteral("timeStamp");
    case ModeColumn:
        return QStringLiteral("mode");
    default:
        return {};
    }
}

int QtcSeriesTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_controller->m_shownSeriesRows;
}


QVariant QtcSeriesTableModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, for which seriesAt gives null, so no separate check of the
    // index is needed.
    const QtcSeriesRecord* s = m_controller->seriesAt(index.row());
    if (!s || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    switch (index.column()) {
    case CallColumn:
        return m_controller->entrantIsInEurope() ? s->sentByCall : s->receivedByCall;
    case NumberColumn:
        return s->seriesNumber;
    case CountColumn:
        return s->seriesCount;
    case TimeColumn:
        // Shown in UTC whatever zone the stored stamp carries.
        return s->timeStamp.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case ModeColumn:
        return s->mode;
    default:
        return {};
    }
}




QtcTableModel::QtcTableModel(QtcSeriesWindowController* controller)
    : QtcControllerTableModel(controller, QtcSeriesWindowController::kQtcTableTag,
                              {QStringLiteral("Time"), QStringLiteral("Call"), QStringLiteral("Serial")})
{
}

int QtcTableModel::rowCount(const QModelIndex& parent) const
{
    // The rows are those of the selected series, so a change of selection has to reset this model;
    // selectSeries does that through p_resetQtcs.
    return parent.isValid() ? 0 : m_controller->qtcRowCount();
}


QVariant QtcTableModel::data(const QModelIndex& index, int role) const
{
    const QtcRecord* q = m_controller->qtcAt(index.row());
    if (!q)
        return {};
    // The font tells sent QTCs from unsent ones, so p_qtcChanged has to announce the row after a
    // mark changes even if its text does not.
    if (role == Qt::FontRole) {
        const TextAdornments& t = TextAdornments::sharedTextAdornments();
        return m_controller->isQtcSent(index.row()) ? t.familyFont(TextAdornments::WorkedBeforeFamily, 0)
                                                    : t.monoSmallFont();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case TimeColumn:
        // Padded to four digits, so 5 shows as "0005"; a time not yet typed shows as empty rather
        // than "0000".
        return q->qsoHourMinute ? QVariant(QString::asprintf("%.4d", *q->qsoHourMinute)) : QVariant(QString());
    case CallColumn:
        return q->qsoCall;
    case SerialColumn:
        return q->qsoSerial ? QVariant(QString::number(*q->qsoSerial)) : QVariant(QString());
    default:
        return {};
    }
}




// ---- the controller --------------------------------------------------------------------------

QtcSeriesWindowController::QtcSeriesWindowController(OperatingPosition& position, MessagesController* engine,
                                                     QObject* parent)
    : QObject(parent), m_position(position), m_log(position.log()), m_engine(engine), m_seriesModel(this), m_qtcsModel(this)
{
    // records() dereferences this pointer without a check, so the log must have a QTC controller
    // before this object is made.
    Q_ASSERT(m_log.qtcSeriesController());
    // Without rules the flags keep their initial values. They are read only here, so the direction
    // of traffic is fixed for the life of the controller.
    if (const ContestRulesBase* rules = m_log.contestRules()) {
        m_entrantIsInEurope = rules->isInside();
        m_isCW = rules->isCW();
        m_isSSB = rules->isSSB();
    }
    m_buttonHidden.fill(false);
    // Set directly, since no view has been told of any rows yet.
    m_shownSeriesRows = seriesRowCount();
    NotificationCenter::defaultCenter().addObserver(
        this, kCallFieldDidChange, [this](const Notification& n) { callFieldDidChange(n.userInfo); });
    p_refreshButtons();
    update();
    records().buildCanNotDoQTCsList();
}

QtcSeriesWindowController::~QtcSeriesWindowController() = default;

QtcSeriesController& QtcSeriesWindowController::records() const
{
    return *m_log.qtcSeriesController();
}

const QtcSeriesRecord* QtcSeriesWindowController::qtcSeries() const
{
    return m_log.qtcSeriesController() ? records().qtcSeries() : nullptr;
}

// ---- rows and selection ----------------------------------------------------------------------

int QtcSeriesWindowController::seriesRowCount() const
{
    // The open series counts as one more row after the stored ones.
    return int(m_log.storedQtcSeries().size()) + (qtcSeries() ? 1 : 0);
}

const QtcSeriesRecord* QtcSeriesWindowController::seriesAt(int row) const
{
    // With three stored series and one open, rows 0 to 2 come from the log and row 3 is the open
    // one. The pointer leads into the list, so it must not be kept across storing or deleting a
    // series.
    const QList<QtcSeriesRecord>& stored = m_log.storedQtcSeries();
    if (row < 0)
        return nullptr;
    if (row < stored.size())
        return &stored.at(row);
    return row == stored.size() ? qtcSeries() : nullptr;
}

QtcSeriesRecord* QtcSeriesWindowController::p_mutableSeriesAt(int row)
{
    // Stored series are not handed out for changes; only the open one can be edited.
    return row >= 0 && row == openSeriesRow() ? records().qtcSeries() : nullptr;
}

int QtcSeriesWindowController::openSeriesRow() const
{
    // The answer is -1 with no open series, and a missing selection is -1 too. Comparing the two
    // is therefore not enough: callers also check that a row or an open series exists.
    return qtcSeries() ? int(m_log.storedQtcSeries().size()) : -1;
}

void QtcSeriesWindowController::selectSeries(int row)
{
    if (!seriesAt(row))
        row = -1;
    const bool changed = row != m_selectedSeries;
    // The new selection has to be in place before p_resetQtcs, because the row count and the
    // button states are worked out from it.
    m_selectedSeries = row;
    if (changed)
        p_resetQtcs();
    const QtcSeriesRecord* s = selectedSeries();
    // Done even for an unchanged selection, as the count may have changed. With nothing selected
    // all buttons are shown.
    changeQtcTableRowCount(s ? s->seriesCount : kButtonCount);
    if (changed)
        emit seriesSelectionChanged(row);
}

int QtcSeriesWindowController::qtcRowCount() const
{
    const QtcSeriesRecord* s = selectedSeries();
    return s ? int(s->qtcs.size()) : 0;
}

const QtcRecord* QtcSeriesWindowController::qtcAt(int row) const
{
    const QtcSeriesRecord* s = selectedSeries();
    // The result is null with no selected series or a row out of range, so callers can pass -1 and
    // test the pointer.
    return s && row >= 0 && row < s->qtcs.size() ? &s->qtcs.at(row) : nullptr;
}

void QtcSeriesWindowController::selectQtc(int row)
{
    // A row that does not exist becomes "none", and selecting the same row again sends no signal.
    if (!qtcAt(row))
        row = -1;
    if (row == m_selectedQtc)
        return;
    m_selectedQtc = row;
    emit qtcSelectionChanged(row);
}

bool QtcSeriesWindowController::isQtcSent(int row) const
{
    // The sent mark is kept on the contact in the log, not on the QTC, so the contact is looked up
    // by its identifier. A QTC without an identifier, or one whose contact is not found, counts as
    // unsent.
    const QtcRecord* q = qtcAt(row);
    if (!q || q->qsoIdentifier.isNull())
        return false;
    for (const PersistentQso& qso : m_log.persistentQsos())
        if (qso.identifier == q->qsoIdentifier)
            return qso.didQtc();
    return false;
}

void QtcSeriesWindowController::p_resetQtcs()
{
    m_qtcsModel.beginResetModel();
    m_selectedQtc = -1;
    m_qtcsModel.endResetModel();
    // An edited cell of the QTC table belonged to the rows just replaced; keeping it would let a
    // later Tab act on a row of another series.
    if (m_editing.tag == kQtcTableTag)
        m_editing = {};
    p_refreshButtons();
}

void QtcSeriesWindowController::p_qtcChanged(int row)
{
    if (row < 0 || row >= qtcRowCount())
        return;
    // The whole row is announced, because the sent mark changes the font of every column.
    emit m_qtcsModel.dataChanged(m_qtcsModel.index(row, 0), m_qtcsModel.index(row, QtcTableModel::ColumnCount - 1));
    p_refreshButtons();
}

// The open series became the table's last row (opened), or a row came or went elsewhere.
void QtcSeriesWindowController::p_seriesAppended()
{
    // Storing the open series turns it into a stored one at the same row: three stored and one
    // open become four stored. The count is then equal, neither branch runs, and callers announce
    // the changed row themselves.
    const int rows = seriesRowCount();
    if (rows > m_shownSeriesRows) {
        m_seriesModel.beginInsertRows({}, m_shownSeriesRows, rows - 1);
        m_shownSeriesRows = rows;
        m_seriesModel.endInsertRows();
    } else if (rows < m_shownSeriesRows) {
        // With fewer rows it is not known here which one went, so the whole model is reset.
        m_seriesModel.beginResetModel();
        m_shownSeriesRows = rows;
        m_seriesModel.endResetModel();
    }
}

void QtcSeriesWindowController::changeQtcTableRowCount(qint64 count)
{
    for (int i = 0; i < kButtonCount; ++i)
        m_buttonHidden[i] = count < i + 1;
    emit buttonsChanged();
}

void QtcSeriesWindowController::enableSendQTCButton(bool enable, int row)
{
    if (row < 0 || row >= kButtonCount)
        return;
    // Holds only until the next p_refreshButtons, which works out all buttons anew.
    m_buttonEnabled[row] = enable;
    emit buttonsChanged();
}

// A sent QTC's button is enabled; an unsent one only while receiving.
void QtcSeriesWindowController::p_refreshButtons()
{
    // While sending, a button beyond the last row stays disabled, because isQtcSent is false for a
    // row that does not exist.
    for (int i = 0; i < kButtonCount; ++i)
        m_buttonEnabled[i] = m_entrantIsInEurope || isQtcSent(i);
    emit buttonsChanged();
}

// ---- messages --------------------------------------------------------------------------------

QString QtcSeriesWindowController::p_text(const char* key) const
{
    return UserDefaults::standard().string(QString::fromLatin1(key));
}

// CW contests send the CW text, SSB contests the voice text (the engine speaks it only through
// speech synthesis); other contests send nothing.
void QtcSeriesWindowController::p_send(const QString& cw, const QString& voice)
{
    // Without an engine nothing is sent, but the callers' table and status changes still take
    // place.
    if (!m_engine)
        return;
    if (m_isCW)
        m_engine->sendQtc(cw);
    else if (m_isSSB)
        m_engine->sendQtc(voice);
}

QString QtcSeriesWindowController::p_hourMinuteText(const QtcRecord& q, bool voice) const
{
    // A missing time is sent as "0000". Voice gets the padded digits in square brackets, for
    // instance [0905].
    const QString hhmm = QString::asprintf("%.4d", q.qsoHourMinute.value_or(0));
    if (voice)
        return u'[' + hhmm + u']';
    // With the setting on, every zero becomes T, so 0905 is keyed as T9T5.
    if (UserDefaults::standard().boolean(QStringLiteral("cutifyQtcHourMinute")))
        return QString(hhmm).replace(u'0', u'T');
    return hhmm;
}

QString QtcSeriesWindowController::p_serialText(const QtcRecord& q, bool voice) const
{
    const QString n = QString::number(q.qsoSerial.value_or(0));
    if (voice)
        return u'[' + n + u']';
    // Shortening of digits is the engine's work; without an engine the plain number is used.
    return m_engine ? m_engine->cutifySerial(n, false) : n;
}

QString QtcSeriesWindowController::p_ownCall() const
{
    return m_log.category().sentExchange.call();
}

void QtcSeriesWindowController::p_sendQtc(int row)
{
    const QtcRecord* q = qtcAt(row);
    if (!q)
        return;
    // A copy, because marking the QTC and refreshing the row may touch the data the pointer leads
    // to while the three messages are still being built.
    const QtcRecord qtc = *q;
    // Only a QTC of the open series is marked as sent; sending a row of a stored series is a plain
    // repeat and leaves the marks alone.
    if (m_selectedSeries == openSeriesRow())
        records().setQtcSent(row, true);
    // Time, call and serial go out as three messages in this order.
    p_send(p_hourMinuteText(qtc, false), p_hourMinuteText(qtc, true));
    p_send(qtc.qsoCall, u'[' + qtc.qsoCall + u']');
    p_send(p_serialText(qtc, false), p_serialText(qtc, true));
    p_qtcChanged(row);
}

bool QtcSeriesWindowController::p_isEurope(const QString& call) const
{
    // An empty call, an unknown one or missing country data all count as not in Europe.
    const auto countries = RulesServices::countries();
    const MultiplierInfoPtr info = countries && !call.isEmpty() ? countries->infoForCall(call, 1) : nullptr;
    return info && info->continent == u"EU";
}

// Running: one transmitter with the keyboard on the run line, or two transmitters with the
// transmit radio on run.
bool QtcSeriesWindowController::p_isRunning() const
{
    const UserDefaults& d = UserDefaults::standard();
    const qint64 config = d.integer(QStringLiteral("RadioConfiguration"));
    if (config == 1 || config == 2)
        return m_position.keyboardFocus() == 0;
    if (config == 0) {
        // Without an engine radio index 0 is assumed, so the first radio's submode decides.
        const int radio = m_engine ? m_engine->transmitRadioIndex() : 0;
        return d.integer(radio == 1 ? QStringLiteral("Radio2Submode") : QStringLiteral("Radio1Submode")) == 0;
    }
    // Any other configuration counts as not running, so endQtcSeries then sends no closing
    // message.
    return false;
}

void QtcSeriesWindowController::p_makeCurrentLogKey()
{
    // The edited cell is forgotten first, so that commands arriving after the focus has left do
    // not continue from it.
    m_editing = {};
    if (m_makeCurrentLogKey)
        m_makeCurrentLogKey();
    emit focusReturnedToLog();
}

void QtcSeriesWindowController::p_setMessage(const QString& text)
{
    m_messageString = text;
    emit messageStringChanged(text);
}

// ---- status ----------------------------------------------------------------------------------

void QtcSeriesWindowController::updateStatus(const QString& givenCall, bool isGoodCall)
{
    // Cleared first, so each early return below leaves beginning a series refused; only the last
    // case of either direction sets it.
    m_canDoQtc = false;
    // Only a null call means asking the position; a call that is merely empty is used as given.
    const QString call = givenCall.isNull() ? m_position.hisCallToSend() : givenCall;
    if (m_entrantIsInEurope) {
        if (!isGoodCall)
            return p_setMessage(QStringLiteral("Valid his-call required"));
        if (p_isEurope(call))
            return p_setMessage(QStringLiteral("%1 is in Europe").arg(call));
        // Zero left means this station has already reached its ten QTCs.
        const qint64 left = records().neededQtcCountForSender(call);
        if (left == 0)
            return p_setMessage(QStringLiteral("%1 has sent 10 QTCs").arg(call));
        m_canDoQtc = true;
        return p_setMessage(QStringLiteral("%1 can send %2 QTCs").arg(call).arg(left));
    }
    // When sending, the stock of unsent QTCs is checked before the call, since without any the
    // call makes no difference.
    const qint64 unsent = records().unsentQtcsCount();
    if (unsent == 0)
        return p_setMessage(QStringLiteral("There are no unsent QTCs"));
    // Fewer than three characters are not looked up, so a call just begun is not reported as
    // outside Europe.
    if (call.size() < 3)
        return p_setMessage(QStringLiteral("%1 unsent QTCs").arg(unsent));
    if (!p_isEurope(call))
        return p_setMessage(QStringLiteral("%1 is not in Europe, %2 unsent QTCs").arg(call).arg(unsent));
    const qint64 left = records().neededQtcCountForReceiver(call);
    if (left == 0)
        return p_setMessage(QStringLiteral("%1 has received 10 QTCs, %2 remaining to send").arg(call).arg(unsent));
    // Reached only with unsent QTCs in stock, a call in Europe and room left for that receiver.
    m_canDoQtc = true;
    p_setMessage(QStringLiteral("%1 can receive %2 QTCs, %3 remaining to send").arg(call).arg(left).arg(unsent));
}

void QtcSeriesWindowController::update()
{
    // The call in the field is taken as valid here, unlike in callFieldDidChange, which passes on
    // the validity it was told.
    updateStatus(m_position.hisCall(), true);
    if (Score* score = m_log.score())
        score->update(m_log);
}

void QtcSeriesWindowController::callFieldDidChange(const QVariantMap& userInfo)
{
    // A notification without details falls back on the position's call and treats it as not valid,
    // so a receiving entrant is refused.
    if (userInfo.isEmpty())
        return updateStatus(QString(), false);
    const QString call = userInfo.value(QStringLiteral("hisCall")).toString();
    // While a series is open its call follows the call field, so a correction there reaches the
    // series before it is stored. An empty field leaves the call as it was.
    if (QtcSeriesRecord* open = records().qtcSeries(); open && !call.isEmpty()) {
        (m_entrantIsInEurope ? open->sentByCall : open->receivedByCall) = call;
        const int row = openSeriesRow();
        emit m_seriesModel.dataChanged(m_seriesModel.index(row, 0), m_seriesModel.index(row, 0));
    }
    // A missing call must not arrive as null, or updateStatus would put the position's call in its
    // place.
    updateStatus(call.isNull() ? QStringLiteral("") : call,
                 userInfo.value(QStringLiteral("callIsValid")).toBool());
}

// ---- beginning -------------------------------------------------------------------------------

void QtcSeriesWindowController::possiblyBeginSeriesSendingHisCall(bool sendHisCall)
{
    if (qtcSeries())
        return;
    const QString his = m_position.hisCallToSend();
    // Sets m_canDoQtc, which decides the next step; it has to run on the call as it stands now,
    // not on an earlier notification.
    updateStatus(his, true);
    if (m_canDoQtc)
        return beginQTCSeriesSendingHisCall(m_entrantIsInEurope ? false : sendHisCall);
    // A sending entrant who cannot begin tells the other station that there are no QTCs, with the
    // call in front if asked for. A receiving entrant sends nothing.
    if (!m_entrantIsInEurope) {
        const QString nil = p_text("QTCSendNoQTCsMessage");
        const QString voiceNil = p_text("QTCVoiceSendNoQTCsMessage");
        p_send(sendHisCall ? his + u' ' + nil : nil,
               sendHisCall ? QStringLiteral("[%1], %2").arg(his, voiceNil) : voiceNil);
    }
    p_makeCurrentLogKey();
}

void QtcSeriesWindowController::beginQTCSeriesSendingHisCall(bool sendHisCall)
{
    if (qtcSeries())
        return;
    records().newQtcSeries(m_position.hisCallToSend(), m_position.transmitFocusQso());
    // The views have to know the new last row before it is selected and edited.
    p_seriesAppended();
    const QtcSeriesRecord& s = *records().qtcSeries();
    // Both flags belong to one series; left over from an earlier one they would make nextQtc skip
    // or refuse the first QTC.
    m_didSendFirstQtc = false;
    m_didSendLastQtc = false;
    selectSeries(openSeriesRow());
    if (m_entrantIsInEurope) {
        // The call is already known from the entry line, so typing starts at the series number.
        editTable(kSeriesTableTag, QtcSeriesTableModel::NumberColumn, openSeriesRow());
        p_setMessage(QStringLiteral("Receiving QTC Series from %1").arg(s.sentByCall));
        p_send(p_text("QTCReceiveQueryMessage"), p_text("QTCVoiceReceiveQueryMessage"));
        return;
    }
    const QString number = QString::number(s.seriesNumber), count = QString::number(s.seriesCount);
    if (s.seriesCount >= 1) {
        const QString begin = p_text("QTCSendBeginMessage");
        const QString voiceBegin = p_text("QTCVoiceSendBeginMessage");
        // No space is put between the text and the numbers, so a wanted one has to end the
        // setting's text: number 5 and count 10 add "5/10".
        const QString cw = QStringLiteral("%1%2/%3").arg(begin, number, count);
        const QString voice = QStringLiteral("%1[%2] slash [%3]").arg(voiceBegin, number, count);
        p_send(sendHisCall ? s.receivedByCall + u' ' + cw : cw,
               sendHisCall ? QStringLiteral("[%1], %2").arg(s.receivedByCall, voice) : voice);
        // The first QTC is only selected; it goes out with the first call of nextQtc.
        selectQtc(0);
        p_setMessage(QStringLiteral("Sending %1/%2 to %3").arg(number, count, s.receivedByCall));
        return;
    }
    // A series without QTCs is announced as none and dropped. The messages are built first,
    // because s refers to the series that p_abandonOpenSeries takes away.
    const QString nil = p_text("QTCSendNoQTCsMessage");
    const QString voiceNil = p_text("QTCVoiceSendNoQTCsMessage");
    p_send(sendHisCall ? QStringLiteral("%1 %2").arg(s.receivedByCall, nil) : nil,
           sendHisCall ? QStringLiteral("[%1], %2").arg(s.receivedByCall, voiceNil) : voiceNil);
    p_abandonOpenSeries();
    p_makeCurrentLogKey();
}

// ---- sending ---------------------------------------------------------------------------------

void QtcSeriesWindowController::nextQtc()
{
    // Stepping works only for a sending entrant with the open series selected; with a stored
    // series selected it would send that one's rows.
    if (m_entrantIsInEurope || !qtcSeries() || m_selectedSeries != openSeriesRow())
        return;
    const int rows = qtcRowCount();
    if (rows == 0)
        return;
    // The first call sends the selected row without moving. With three rows and row 0 selected,
    // three calls send rows 0, 1 and 2, and a fourth does nothing.
    if (!m_didSendFirstQtc) {
        if (m_selectedQtc < 0)
            return;
        p_sendQtc(m_selectedQtc);
        m_didSendFirstQtc = true;
        // With a single row the first QTC is also the last.
        if (rows == 1)
            m_didSendLastQtc = true;
        return;
    }
    if (m_didSendLastQtc || m_selectedQtc < 0 || m_selectedQtc + 1 >= rows)
        return;
    selectQtc(m_selectedQtc + 1);
    p_sendQtc(m_selectedQtc);
    if (m_selectedQtc == rows - 1)
        m_didSendLastQtc = true;
}

void QtcSeriesWindowController::sendQtcForRow(int row)
{
    if (!qtcAt(row))
        return;
    // The same button edits the row when receiving and sends it when sending. Neither the
    // selection nor the progress flags move when sending, so nextQtc continues where it was.
    if (m_entrantIsInEurope)
        return editTable(kQtcTableTag, QtcTableModel::TimeColumn, row);
    p_sendQtc(row);
}

void QtcSeriesWindowController::transmitMyCall()
{
    const QString mine = p_ownCall();
    p_send(mine, u'[' + mine + u']');
}

void QtcSeriesWindowController::repeatSeriesAndCount()
{
    // A receiving entrant asks for the repeat, while a sending one repeats the numbers of the open
    // series, whatever row is selected.
    if (m_entrantIsInEurope)
        return p_send(p_text("QTCReceiveRepeatSeriesNumberAndCountMessage"),
                      p_text("QTCVoiceReceiveRepeatSeriesNumberAndCountMessage"));
    const QtcSeriesRecord* s = qtcSeries();
    if (!s)
        return;
    const QString number = QString::number(s->seriesNumber), count = QString::number(s->seriesCount);
    p_send(QStringLiteral("%1%2/%3").arg(p_text("QTCSendRepeatSeriesNumberAndCountMessage"), number, count),
           QStringLiteral("%1[%2] slash [%3]")
               .arg(p_text("QTCVoiceSendRepeatSeriesNumberAndCountMessage"), number, count));
}

void QtcSeriesWindowController::repeatQtc()
{
    if (m_entrantIsInEurope)
        return p_send(p_text("QTCReceiveRepeatQTCMessage"), p_text("QTCVoiceReceiveRepeatQTCMessage"));
    // Without a selection this passes -1, which p_sendQtc ignores.
    p_sendQtc(m_selectedQtc);
}

void QtcSeriesWindowController::repeatTime()
{
    if (m_entrantIsInEurope)
        return p_send(p_text("QTCReceiveRepeatTimeMessage"), p_text("QTCVoiceReceiveRepeatTimeMessage"));
    // Repeats this one part and sets no sent mark, unlike repeatQtc, which sends all three parts
    // through p_sendQtc. repeatCall and repeatSerial work the same way.
    if (const QtcRecord* q = currentQtc())
        p_send(p_hourMinuteText(*q, false), p_hourMinuteText(*q, true));
}

void QtcSeriesWindowController::repeatCall()
{
    if (m_entrantIsInEurope)
        return p_send(p_text("QTCReceiveRepeatCallMessage"), p_text("QTCVoiceReceiveRepeatCallMessage"));
    if (const QtcRecord* q = currentQtc())
        p_send(q->qsoCall, u'[' + q->qsoCall + u']');
}

void QtcSeriesWindowController::repeatSerial()
{
    if (m_entrantIsInEurope)
        return p_send(p_text("QTCReceiveRepeatSerialMessage"), p_text("QTCVoiceReceiveRepeatSerialMessage"));
    if (const QtcRecord* q = currentQtc())
        p_send(p_serialText(*q, false), p_serialText(*q, true));
}

void QtcSeriesWindowController::endQtcSeries()
{
    if (m_entrantIsInEurope)
        return p_endReceived();
    m_didSendFirstQtc = false;
    m_didSendLastQtc = false;
    if (QtcSeriesRecord* open = records().qtcSeries()) {
        // Counts the QTCs whose contact carries the sent mark; the break keeps a QTC from being
        // counted twice.
        qint64 sent = 0;
        for (int i = 0; i < open->qtcs.size(); ++i) {
            const QUuid id = open->qtcs.at(i).qsoIdentifier;
            for (const PersistentQso& q : m_log.persistentQsos())
                if (q.identifier == id && q.didQtc()) {
                    ++sent;
                    break;
                }
        }
        if (sent >= 1) {
            // Read now, because after a successful end there is no open series and openSeriesRow
            // gives -1.
            const int row = openSeriesRow();
            const qint64 count = open->seriesCount;
            // The stored count is what was really sent: ten announced and seven sent is stored as
            // 7. The old count is kept to put back if storing fails.
            open->seriesCount = sent;
            QLError error;
            if (records().endQtcSeries(&error)) {
                p_seriesAppended();
                // The row stays where it was but is now a stored one, with a possibly lower count,
                // so its cells are announced.
                emit m_seriesModel.dataChanged(m_seriesModel.index(row, 0),
                                               m_seriesModel.index(row, QtcSeriesTableModel::ColumnCount - 1));
                if (m_selectedSeries == row)
                    p_resetQtcs();
                update();
            } else {
                // Nothing was stored: the series stays open as it was.
                open->seriesCount = count;
                p_setMessage(error.description.isEmpty() ? QStringLiteral("Unable to store the QTC series")
                                                         : error.description);
                // Returns before the closing message, since the series is still open and can be
                // ended again.
                p_makeCurrentLogKey();
                return;
            }
        } else {
            // Not one QTC went out, so there is nothing to store.
            p_abandonOpenSeries();
        }
    }
    // Sent when running even if no series was open or the open one was dropped.
    if (p_isRunning())
        p_send(p_text("QTCSendEndSeriesMessage"), p_text("QTCVoiceSendEndSeriesMessage"));
    p_makeCurrentLogKey();
}

// ---- abandoning ------------------------------------------------------------------------------

// Drops the open series only, whatever the series table has selected.
void QtcSeriesWindowController::p_abandonOpenSeries()
{
    // Read before the series goes, as the row can no longer be worked out afterwards.
    const int row = openSeriesRow();
    if (row < 0)
        return;
    records().abandonQtcSeries();
    m_didSendFirstQtc = false;
    m_didSendLastQtc = false;
    m_seriesModel.beginRemoveRows({}, row, row);
    // The shown count changes between begin and end, as Qt's models require: views see the old
    // number of rows until the removal is announced.
    m_shownSeriesRows = seriesRowCount();
    m_seriesModel.endRemoveRows();
    if (m_editing.tag == kSeriesTableTag)
        m_editing = {};
    // Only a selection of the dropped row is cleared; a selected stored series stays selected.
    if (m_selectedSeries == row)
        selectSeries(-1);
    update();
}

void QtcSeriesWindowController::abandonQtc()
{
    // Only the open series' QTCs are taken out one by one; a stored series goes as a whole.
    QtcSeriesRecord* open = p_mutableSeriesAt(m_selectedSeries);
    const int row = m_selectedQtc;
    if (!open || row < 0 || row >= open->qtcs.size())
        return;
    // The mark is addressed by row, so it has to be cleared before the row is removed; the contact
    // then counts as unsent again.
    records().setQtcSent(row, false);
    m_qtcsModel.beginRemoveRows({}, row, row);
    open->qtcs.removeAt(row);
    m_selectedQtc = -1;
    m_qtcsModel.endRemoveRows();
    emit qtcSelectionChanged(-1);
    p_refreshButtons();
    // A series left without QTCs is dropped as a whole.
    if (open->qtcs.isEmpty())
        p_abandonOpenSeries();
    update();
    // Clearing the mark changes what can be offered, so the list is built again, as it was at
    // construction.
    records().buildCanNotDoQTCsList();
}

void QtcSeriesWindowController::abandonQtcSeries()
{
    const int row = m_selectedSeries;
    // The open series is dropped from memory, while a stored one has to be deleted from the log
    // first.
    if (row >= 0 && row == openSeriesRow()) {
        p_abandonOpenSeries();
    } else if (const QtcSeriesRecord* s = seriesAt(row)) {
        QLError error;
        if (records().deleteStoredSeries(s->rowId, &error)) {
            // The row goes from the table only after the deletion succeeded; on failure the table
            // stays and the status shows the reason.
            m_seriesModel.beginRemoveRows({}, row, row);
            m_shownSeriesRows = seriesRowCount();
            m_seriesModel.endRemoveRows();
            selectSeries(-1);
            update();
        } else {
            p_setMessage(error.description);
        }
    }
    p_makeCurrentLogKey();
}

// ---- receiving -------------------------------------------------------------------------------

void QtcSeriesWindowController::editTable(int tag, int column, int row)
{
    if (tag == kSeriesTableTag) {
        if (!seriesAt(row))
            return;
        // Selecting may clear m_editing through p_resetQtcs, which is why the edited cell is
        // recorded only after it.
        selectSeries(row);
    } else if (tag == kQtcTableTag) {
        if (!qtcAt(row))
            return;
        selectQtc(row);
    } else {
        return;
    }
    // Recorded before the signal, so that a command arriving while the view opens its editor finds
    // the right cell.
    m_editing = {tag, column, row};
    emit editRequested(tag, column, row);
}

bool QtcSeriesWindowController::isCellEditable(int tag, int row, int column) const
{
    // A sending entrant edits nothing, as its QTCs come from the log. In the series table columns
    // 3 and 4, the time and the mode, cannot be typed.
    if (!m_entrantIsInEurope || column < 0 || column > 2)
        return false;
    if (tag == kSeriesTableTag)
        return row >= 0 && row == openSeriesRow();
    // Checking qtcAt first matters: with no selection and no open series both numbers would be -1
    // and compare equal.
    if (tag == kQtcTableTag)
        return qtcAt(row) && m_selectedSeries == openSeriesRow();
    return false;
}

bool QtcSeriesWindowController::setCellText(int tag, int row, int column, const QString& text, QString* refusal)
{
    // Gives the reason both to the caller, if it wants one, and to the status line, and leaves the
    // record unchanged.
    auto refuse = [&](const QString& why) {
        if (refusal)
            *refusal = why;
        p_setMessage(why);
        return false;
    };
    if (!isCellEditable(tag, row, column))
        return false;
    // Not null here, because isCellEditable has accepted the row, and that needs an open series.
    QtcSeriesRecord* open = records().qtcSeries();
    if (tag == kSeriesTableTag) {
        if (column == QtcSeriesTableModel::CallColumn) {
            open->sentByCall = text.trimmed().toUpper();
        } else {
            std::optional<qint64> n;
            if (!parseNumber(text, &n))
                return refuse(QStringLiteral("\"%1\" is not a number").arg(text));
            (column == QtcSeriesTableModel::NumberColumn ? open->seriesNumber : open->seriesCount) = n.value_or(0);
            // A new count shows or hides the buttons at once. An empty text is stored as 0, which
            // p_endReceived later takes as a reason to drop the series.
            if (column == QtcSeriesTableModel::CountColumn)
                changeQtcTableRowCount(open->seriesCount);
        }
        emit m_seriesModel.dataChanged(m_seriesModel.index(row, column), m_seriesModel.index(row, column));
        return true;
    }
    QtcRecord& q = open->qtcs[row];
    std::optional<qint64> n;
    switch (column) {
    // "2359" passes; "2460" fails on hour 24, "1275" on minute 75, and a text of five characters
    // on its length.
    case QtcTableModel::TimeColumn:
        // Hours above 23 and minutes above 59 are no time; minutes alone are completed later.
        if (!parseNumber(text, &n) || text.trimmed().size() > 4 || (n && (*n / 100 > 23 || *n % 100 > 59)))
            return refuse(QStringLiteral("\"%1\" is not a time (HHMM)").arg(text.trimmed()));
        // An empty text clears the time instead of storing 0.
        q.qsoHourMinute = n ? std::optional<int>(int(*n)) : std::nullopt;
        break;
    case QtcTableModel::CallColumn:
        q.qsoCall = text.trimmed().toUpper();
        break;
    default:
        if (!parseNumber(text, &n))
            return refuse(QStringLiteral("\"%1\" is not a serial number").arg(text.trimmed()));
        // An empty serial stays without a value, and p_endReceived leaves such a row out of the
        // stored series.
        q.qsoSerial = n;
        break;
    }
    p_qtcChanged(row);
    return true;
}

bool QtcSeriesWindowController::doCommandBySelector(int tag, Command command, const QString& editorText)
{
    if (tag != kSeriesTableTag && tag != kQtcTableTag) {
        qWarning("ERROR unexpected tag in QtcSeriesController -control:textView:doCommandBySelector:");
        return false;
    }
    // False means the command was not handled here; while sending there are no cells to step
    // through.
    if (!m_entrantIsInEurope)
        return false;
    const QtcSeriesRecord* open = qtcSeries();
    // If the recorded cell is in the other table, or there is none, stepping starts at column 0 of
    // the selected QTC or of the open series.
    const int column = m_editing.tag == tag ? m_editing.column : 0;
    const int row = m_editing.tag == tag ? m_editing.row : (tag == kQtcTableTag ? m_selectedQtc : openSeriesRow());
    if (tag == kSeriesTableTag) {
        // The text is still in the editor and not yet in the record, so the buttons are set from
        // it directly. Text that is no number converts to 0 and hides them all.
        if (open && column == QtcSeriesTableModel::CountColumn)
            changeQtcTableRowCount(editorText.trimmed().toLongLong());
        if (!open)
            return false;
        if (command == Command::Tab) {
            // Leaving the count tells the sender to go ahead and moves to the time of the first
            // QTC. Without QTC rows there is nowhere to go and editing ends.
            if (column >= 2) {
                p_send(p_text("QTCReceiveReadyMessage"), p_text("QTCVoiceReceiveReadyMessage"));
                m_didSendFirstQtc = true;
                if (qtcRowCount() > 0)
                    editTable(kQtcTableTag, QtcTableModel::TimeColumn, 0);
                else
                    m_editing = {};
                return true;
            }
            editTable(kSeriesTableTag, column + 1, row);
            return true;
        }
        if (command == Command::Backtab) {
            // Wraps within the row: from column 0 back to column 2.
            editTable(kSeriesTableTag, column == 0 ? 2 : column - 1, row);
            return true;
        }
        return false;
    }
    if (!open || row < 0)
        return false;
    const qint64 n = open->seriesCount;
    if (command == Command::Tab) {
        if (column < 2) {
            editTable(kQtcTableTag, column + 1, row);
            return true;
        }
        // Tab out of the serial completes the row, so this QTC is acknowledged before the next one
        // is opened.
        p_send(p_text("QTCReceiveAcknowledgeQTCMessage"), p_text("QTCVoiceReceiveAcknowledgeQTCMessage"));
        const int rows = qtcRowCount();
        // The next row must lie within the announced count and also exist. With 10 announced and
        // 10 rows, row 3 leads to row 4; with only 7 rows, row 6 leads to the message below.
        if (row < n - 1 && row + 1 < rows) {
            editTable(kQtcTableTag, QtcTableModel::TimeColumn, row + 1);
            return true;
        }
        if (row < n - 1) {
            // The count is above the rows this station may still send: editing stays here.
            m_canDoQtc = false;
            p_setMessage(QStringLiteral("%1 announced %2 QTCs but can send only %3")
                             .arg(open->sentByCall)
                             .arg(n)
                             .arg(rows));
            return true;
        }
        // The last announced QTC, for instance row 9 of 10. The result is false, so the step out
        // of the cell is left to the caller.
        if (row == n - 1) {
            m_canDoQtc = false;
            p_setMessage(QStringLiteral("Completed receiving %1/%2 from %3")
                             .arg(open->seriesNumber)
                             .arg(open->seriesCount)
                             .arg(open->sentByCall));
        }
        return false;
    }
    if (command == Command::Backtab) {
        editTable(kQtcTableTag, column == 0 ? 2 : column - 1, row);
        return true;
    }
    return false;
}

void QtcSeriesWindowController::controlTextDidEndEditing(int tag, int row, int column)
{
    QtcSeriesRecord* open = records().qtcSeries();
    if (tag == kSeriesTableTag) {
        if (open)
            p_setMessage(QStringLiteral("Receiving QTC series %1/%2 from %3")
                             .arg(open->seriesNumber)
                             .arg(open->seriesCount)
                             .arg(open->sentByCall));
        return;
    }
    // Only a time can need completing, so the other columns end here.
    if (tag != kQtcTableTag || column != QtcTableModel::TimeColumn || m_selectedQtc < 0)
        return;
    QtcSeriesRecord* s = p_mutableSeriesAt(m_selectedSeries);
    if (!s || row < 0 || row >= s->qtcs.size())
        return;
    QtcRecord& q = s->qtcs[row];
    uint t = uint(q.qsoHourMinute.value_or(0));
    // Minutes alone take the hour of the time before: after 1234, a typed 36 becomes 1236. The
    // first row has no time before it and stays as typed.
    if (row > 0 && t < 60) {
        t = (m_cachedHHMM / 100) * 100 + t;
        q.qsoHourMinute = int(t);
        p_qtcChanged(row);
    }
    // The completed time is remembered, so a run of rows with minutes only keeps carrying the hour
    // on.
    m_cachedHHMM = t;
}

bool QtcSeriesWindowController::didFailToValidatePartialString(int tag, const QString& description,
                                                               const QString& editorText)
{
    // A space refused by the cell's validation acts as Tab, so the cells can be stepped through
    // with the space bar; any other refusal is not handled here.
    if (description != u" ")
        return false;
    return doCommandBySelector(tag, Command::Tab, editorText);
}

void QtcSeriesWindowController::didFailToFormatString(const QString& string, const QString& error)
{
    qWarning("%s for string = %s error = %s",
             "-[QtcSeriesController control:didFailToFormatString:errorDescription:]", qUtf8Printable(string),
             qUtf8Printable(error));
}

void QtcSeriesWindowController::p_endReceived()
{
    QtcSeriesRecord* open = records().qtcSeries();
    if (!open)
        return p_makeCurrentLogKey();
    // Without a number or a count the series cannot be stored, so it is dropped and no
    // acknowledgement is sent.
    if (open->seriesNumber == 0 || open->seriesCount == 0) {
        p_abandonOpenSeries();
        return p_makeCurrentLogKey();
    }
    p_send(p_text("QTCReceiveAcknowledgeSeriesMessage"), p_text("QTCVoiceReceiveAcknowledgeSeriesMessage"));
    const int row = openSeriesRow();
    // Kept to restore the rows if storing fails, because the next step removes some of them.
    const QList<QtcRecord> typed = open->qtcs;
    // Rows whose serial was not typed are not stored; a serial typed as 0 has a value and stays.
    open->qtcs.erase(std::remove_if(open->qtcs.begin(), open->qtcs.end(),
                                    [](const QtcRecord& q) { return !q.qsoSerial.has_value(); }),
                     open->qtcs.end());
    // Copied while the series is still open, since the time tracker is told only after storing has
    // ended it.
    const QDateTime stamp = open->timeStamp;
    QLError error;
    if (!records().endQtcSeries(&error)) {
        open->qtcs = typed; // nothing was stored: the rows stay as typed
        p_setMessage(error.description.isEmpty() ? QStringLiteral("Unable to store the QTC series")
                                                 : error.description);
        return p_makeCurrentLogKey();
    }
    m_log.timeTracker().didCommitQso(stamp);
    p_seriesAppended();
    emit m_seriesModel.dataChanged(m_seriesModel.index(row, 0),
                                   m_seriesModel.index(row, QtcSeriesTableModel::ColumnCount - 1));
    // The selected row now shows a stored series with perhaps fewer QTCs, so its table is read
    // again.
    if (m_selectedSeries == row)
        p_resetQtcs();
    m_didSendFirstQtc = false;
    update();
    p_makeCurrentLogKey();
}

// ---- window ----------------------------------------------------------------------------------

bool QtcSeriesWindowController::keyDown(const QString& characters)
{
    // A keyer set on this controller comes before the shared one. Outside immediate Morse mode the
    // key is reported as not handled.
    EntryKeyer* keyer = m_keyer ? m_keyer : EntryServices::shared().keyer.get();
    if (!keyer || !keyer->isImmediateMorseMode())
        return false;
    if (!characters.isEmpty())
        keyer->sendCharacter(characters.at(0).toUpper());
    // In immediate mode the key counts as handled even without a character, so it does not also
    // reach the window as a command.
    return true;
}

void QtcSeriesWindowController::windowDidBecomeMain()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("QTCWindowDidBecomeMain"));
}

void QtcSeriesWindowController::windowDidResignMain()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("QTCWindowDidResignMain"));
}
