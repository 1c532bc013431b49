/*
 * Turns frequency reports, menu items, keypad keys and bearings into antenna choices that meet in
 * selectAntenna, which builds the switch command and remembers the choice per radio and band. With
 * the switch active, a transmit choice is announced from p_handleReply when the reply arrives;
 * receive-only antennas are announced at once. Announcements return to this object's own
 * observers, which set the menu marks. Antennas travel as indices into m_antennas, so replacing
 * that list changes what an index means. The configuration must be loaded before start, which
 * takes the port name from it.
 */
#include "station/YXAntennaController.h"

#include <QVariantMap>

#include <cmath>

#include "devices/accessories/MoasII.h"
#include "io/SerialPortRegistry.h"
#include "model/Bands.h"
#include "platform/AlertPresenter.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"
#include "station/AntennaConfiguration.h"
#include "station/StationRotator.h"

namespace {
const QString kAny = QStringLiteral("Any");
const QString kDummyLoad = QStringLiteral("DummyLoad");
constexpr double kDegrees = M_PI / 180.0;

void logLine(const QString& text)
{
    // The text goes in as an argument, not as the format, so a percent sign in a port or antenna
    // name is printed as it stands.
    qCWarning(lcAntenna, "%s", qUtf8Printable(text));
}

// The six-bit digit of a value the file check let through (0 to 63).
char digit(qint64 value)
{
    // The mask keeps the low six bits: 63 stays 63, but 64 would turn into 0 and address something
    // else.
    return MoasSixbit::character(quint8(value & 63)).toLatin1();
}

bool validRadio(int radio)
{
    return radio == 0 || radio == 1;
}
} // namespace

YXAntennaController* YXAntennaController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<YXAntennaController>(kDeviceName, &YXAntennaController::make);
}

std::unique_ptr<ExternalDevice> YXAntennaController::make(const QString&)
{
    return std::unique_ptr<ExternalDevice>(new YXAntennaController);
}

YXAntennaController::YXAntennaController()
{
    // A starting value that differs from a real band name such as "20m" makes the first usable
    // frequency report count as a band change, which fills the menus.
    m_currentBand[0] = m_currentBand[1] = kDummyLoad;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, kSelectionDidChangeNotification,
                       [this](const Notification& n) { p_selectionDidChange(n.userInfo); });
    center.addObserver(this, kSelectionDidConflictNotification,
                       [this](const Notification& n) { p_selectionDidConflict(n.userInfo); });
    center.addObserver(this, RadioController::kTransmitNotification, [this](const Notification& n) {
        bool ok = false;
        // A missing or unreadable radio number would convert to 0, which is radio 1, so the report
        // is used only when the conversion succeeds.
        const int radio = n.userInfo.value(QStringLiteral("WhichRadio")).toInt(&ok);
        if (ok)
            handleFrequencyDidChange(n.userInfo.value(QStringLiteral("RadioFrequency")).toULongLong(), radio);
    });
    // A lost switch comes back when its port does.
    center.addObserver(this, SerialPortRegistry::kPortsConnectedNotification, [this](const Notification& n) {
        // Port announcements matter only after a loss. Both names are compared because the file
        // may name the port differently from the list.
        if (!m_portLost)
            return;
        const QStringList ports = n.userInfo.value(SerialPortRegistry::kPortsKey).toStringList();
        if (ports.contains(m_switchPortName) || ports.contains(m_moasSerialPortName))
            start();
    });
    // Loading comes first: start returns early without a port name, and the opening sequence sends
    // the conflicts of the loaded antennas.
    if (loadConfigurationFile())
        start();
}

YXAntennaController::~YXAntennaController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // Another object may have become the port's delegate since; then the port is left open and
    // untouched.
    if (m_port && m_port->delegate() == this) {
        m_port->close();
        m_port->setDelegate(nullptr);
    }
}

void YXAntennaController::setTransmitFrequencyProvider(std::function<quint64(int)> provider)
{
    m_transmitFrequency = std::move(provider);
}

quint64 YXAntennaController::p_transmitFrequency(int radio) const
{
    if (m_transmitFrequency)
        return m_transmitFrequency(radio);
    // Without a provider the frequency comes from the radio control; a radio it does not have
    // counts as 0 Hz.
    const Radio* r = RadioController::sharedInstance()->radio(radio);
    return r ? r->transmitFrequency() : 0;
}

// ---- The file and the switch ----

bool YXAntennaController::loadConfigurationFile()
{
    // On failure nothing has been assigned yet, so the antennas, port name and delay of an earlier
    // load stay in force.
    std::optional<AntennaConfiguration> configuration = AntennaFile::load();
    if (!configuration)
        return false;
    m_moasSerialPortName = configuration->moasSerialPortName;
    m_hotSwitchDelay = configuration->hotSwitchDelay;
    setAntennas(std::move(configuration->antennas));
    return true;
}

void YXAntennaController::setAntennas(QList<YXAntenna> antennas)
{
    // The ID lookup holds positions in this list, so it is rebuilt whenever the list is replaced.
    // Antennas without an ID are left out and cannot be matched to a switch reply.
    m_antennas = std::move(antennas);
    m_antennaForID.clear();
    for (int i = 0; i < m_antennas.size(); ++i)
        if (m_antennas[i].antennaID)
            m_antennaForID.insert(*m_antennas[i].antennaID, i); // a later one of an ID wins
}

void YXAntennaController::start()
{
    // Makes repeated calls harmless: waking and returning ports both lead here, and an open port
    // is not set up again.
    if (m_port && m_port->isOpen())
        return;
    if (m_moasSerialPortName.isEmpty())
        return; // no switch: selections are announced at once
    SerialPort* port = SerialPortRegistry::shared().listedPortForName(m_moasSerialPortName);
    if (!port) {
        logLine(QStringLiteral("The antenna switch port %1 is not a serial port of this computer; the switch is not used.")
                    .arg(m_moasSerialPortName));
        return;
    }
    if (port->isOpen()) {
        logLine(QStringLiteral("The antenna switch port %1 is in use by another device.").arg(port->name()));
        return;
    }
    // This name outlives a loss of the port; awake and the ports-connected observer use it to
    // recognise a switch that was found before.
    m_switchPortName = port->name();
    // A different port used earlier must stop reporting here before it is replaced.
    if (m_port && m_port != port && m_port->delegate() == this)
        m_port->setDelegate(nullptr);
    // m_port has to be set before open, because serialPortWasOpened ignores a port that is not
    // m_port and the opening sequence would not be sent.
    m_port = port;
    port->setDelegate(this);
    port->setSettings(SerialLineSettings{9600, 8, 0, 1, false, true, true, false});
    port->open(); // tells serialPortWasOpened
}

void YXAntennaController::stop()
{
    if (m_port) {
        if (m_port->delegate() == this) {
            m_port->close();
            m_port->setDelegate(nullptr);
        }
        m_port = nullptr;
    }
    m_moasIsActive = false;
    m_responseBuffer.clear();
    // With the band back at "Any", the next report of a named band counts as a change and antennas
    // are chosen afresh. The remembered choices are gone too, so that choice starts from the
    // band's default.
    for (int r = 0; r < 2; ++r) {
        m_currentBand[r] = kAny;
        m_currentAntenna[r] = -1;
        m_previousTransmit[r].clear();
        m_previousReceive[r].clear();
    }
}

void YXAntennaController::sendCommand(const QByteArray& text)
{
    // Text for a closed or absent port is dropped, not queued; the opening sequence sets the
    // switch up again after a reconnect.
    if (m_port && m_port->isOpen())
        m_port->write(text);
}

void YXAntennaController::serialPortWasOpened(SerialPort* port)
{
    if (port != m_port)
        return;
    // Half a reply left from an earlier connection would otherwise be joined to the first reply of
    // this one.
    m_responseBuffer.clear();
    sendCommand("*0;");
    // A missing delay, or one below 1, sends nothing. Otherwise the same number goes out twice,
    // capped at 9999: 25 sends "\125;\225;" and 12000 sends "\19999;\29999;".
    if (m_hotSwitchDelay && *m_hotSwitchDelay >= 1) {
        const QByteArray delay = QByteArray::number(qMin<qint64>(*m_hotSwitchDelay, 9999));
        sendCommand("\\1" + delay + ";\\2" + delay + ";");
    }
    sendCommand("%0;");
    // The conflict table is a run of digit pairs. Each antenna is first paired with itself, then
    // with its conflicts: antenna 1 with conflicts 2 and 3 gives the pairs 1-1, 1-2, 1-3. Antennas
    // without an ID have no digit to send and are skipped.
    QByteArray table("%C");
    for (const YXAntenna& a : std::as_const(m_antennas)) {
        if (!a.antennaID)
            continue;
        const char id = digit(*a.antennaID);
        table += id;
        table += id;
        for (qint64 other : a.conflicts) {
            table += id;
            table += digit(other);
        }
    }
    sendCommand(table + ';');
    for (const char* command : {"&1;", "~12;", "~21;", "/W12;", "*AT;", "*1;"})
        sendCommand(command);
    // Set after the whole sequence is written. From here on, transmit selections are sent and wait
    // for the switch's reply. Clearing m_portLost also lets a later loss raise the alert again.
    m_moasIsActive = true;
    m_portLost = false;
    StatusLog::shared().informUser(QStringLiteral("Enabled Antenna Switch"), false);
}

void YXAntennaController::serialPortDidReceiveData(SerialPort* port, const QByteArray& data)
{
    if (port != m_port)
        return;
    // Data arrives in arbitrary pieces, so it is collected until a semicolon ends a reply. With
    // "!1Fa;!2" in the buffer, "!1Fa" is handled now and "!2" waits for its remaining characters.
    m_responseBuffer.append(data);
    const qsizetype end = m_responseBuffer.lastIndexOf(';');
    // Without a terminator the buffer would grow without limit; the newest 256 bytes are kept,
    // since the end of a reply is still to come.
    if (end < 0) {
        if (m_responseBuffer.size() > kReplyBufferLimit)
            m_responseBuffer = m_responseBuffer.right(kReplyBufferLimit);
        return;
    }
    const QByteArray complete = m_responseBuffer.left(end);
    // The handled part and its semicolon leave the buffer before the replies are acted on, so the
    // buffer then holds just the unfinished text.
    m_responseBuffer.remove(0, end + 1);
    if (m_responseBuffer.size() > kReplyBufferLimit)
        m_responseBuffer = m_responseBuffer.right(kReplyBufferLimit);
    for (const QByteArray& reply : complete.split(';'))
        p_handleReply(reply);
}

void YXAntennaController::p_handleReply(const QByteArray& reply)
{
    // A usable reply has "!", the radio, a kind letter and the antenna's six-bit digit, in that
    // order. Shorter or different text, including the empty pieces split produces, is dropped.
    if (reply.size() < 4 || reply[0] != '!')
        return;
    const int radio = reply[1] == '1' ? 0 : 1;
    const std::optional<quint8> id = MoasSixbit::value(QString(QLatin1Char(reply[3])));
    if (!id)
        return;
    // The switch speaks of antenna IDs while the rest of the class uses list positions, so the ID
    // is translated here.
    const int index = p_antennaForID(*id);
    if (index < 0)
        return; // an antenna this station does not have
    switch (reply[2]) {
    case 'F': {
        // The confirmed antenna is recorded here and nowhere else apart from the reset in stop;
        // currentAntenna and swap rely on it.
        m_currentAntenna[radio] = index;
        p_post(index, bandSegmentForBand(m_currentBand[radio], m_antennas[index], radio), radio);
        break;
    }
    case 'C':
        NotificationCenter::defaultCenter().post(kSelectionDidConflictNotification, nullptr,
                                                 {{QStringLiteral("Antenna"), QVariant::fromValue(m_antennas[index])},
                                                  {QStringLiteral("WhichRadio"), radio}});
        break;
    default:
        break;
    }
}

int YXAntennaController::p_antennaForID(qint64 id) const
{
    return m_antennaForID.value(id, -1);
}

void YXAntennaController::serialPortWasRemovedFromSystem(SerialPort* port)
{
    if (port != m_port)
        return;
    logLine(QStringLiteral("serialPortWasRemovedFromSystem @%1").arg(port->name()));
    p_portLost();
}

void YXAntennaController::serialPortDidEncounterError(SerialPort* port, const QString& message)
{
    if (port != m_port)
        return;
    logLine(QStringLiteral("serialPortDidEncounterError @%1").arg(message));
}

void YXAntennaController::serialPortWasClosed(SerialPort* port)
{
    if (port != m_port)
        return;
    logLine(QStringLiteral("serialPortWasClosed @%1").arg(port->name()));
    // A removal that was already reported has cleared m_moasIsActive, so the close that may follow
    // is logged but not treated as a second loss.
    if (m_moasIsActive)
        p_portLost();
}

void YXAntennaController::p_portLost()
{
    m_moasIsActive = false;
    m_responseBuffer.clear();
    if (m_portLost)
        return;
    // Set before the alert is shown, so a further loss reported while it is up returns early
    // instead of stacking another one. It stays set until the port has been opened again.
    m_portLost = true;
    Alert alert;
    alert.messageText = QStringLiteral("The antenna switch disappeared while in use.");
    alert.informativeText = QStringLiteral(
        "Perhaps the cable was unplugged or the switch was turned off. Antenna selections are not switched until "
        "it returns; the program reconnects it when its port comes back.");
    AlertPresenter::shared().runModal(alert);
}

void YXAntennaController::awake()
{
    // The second condition covers a port that was found earlier but is not running now, even if no
    // loss was ever reported.
    if (m_portLost || (!m_moasIsActive && !m_switchPortName.isEmpty()))
        start();
}

// ---- Bands and menus ----

QString YXAntennaController::currentBand(int radio) const
{
    return validRadio(radio) ? m_currentBand[radio] : QString();
}

int YXAntennaController::currentAntenna(int radio) const
{
    return validRadio(radio) ? m_currentAntenna[radio] : -1;
}

const QList<AntennaMenuItem>& YXAntennaController::menu(int radio, bool receive) const
{
    // A reference must be returned even for a bad radio number, so an empty list that lives as
    // long as the program stands in.
    static const QList<AntennaMenuItem> none;
    return validRadio(radio) ? m_menus[radio][receive ? 1 : 0] : none;
}

QList<AntennaMenuItem>& YXAntennaController::p_menu(int radio, bool receive)
{
    // There is no range check here, unlike in menu; callers must pass radio 0 or 1.
    return m_menus[radio][receive ? 1 : 0];
}

void YXAntennaController::p_fillMenu(int radio, bool receive, const QList<int>& antennas)
{
    QList<AntennaMenuItem>& items = p_menu(radio, receive);
    // New items start unchecked, so a refill drops the marks. That is why a band change fills a
    // menu before it selects an antenna.
    items.clear();
    for (int index : antennas)
        items.append({m_antennas[index].antennaName, radio, index, false});
    emit menuDidChange(radio, receive);
}

void YXAntennaController::p_markMenu(int radio, bool receive, const QString& title)
{
    // Marks go by name: antennas sharing a title are checked together, and a null title clears the
    // whole menu.
    for (AntennaMenuItem& item : p_menu(radio, receive))
        item.checked = !title.isNull() && item.title == title;
    emit menuDidChange(radio, receive);
}

void YXAntennaController::p_selectionDidChange(const QVariantMap& info)
{
    const QVariant value = info.value(QStringLiteral("Antenna"));
    // An announcement of "no antenna" carries an empty value and leaves the marks as they are.
    if (!value.canConvert<YXAntenna>())
        return;
    const YXAntenna antenna = value.value<YXAntenna>();
    const int radio = info.value(QStringLiteral("WhichRadio")).toInt();
    // A receive-only antenna is marked in the receive menus of both radios, whichever radio
    // selected it.
    if (antenna.receiveOnly) {
        p_markMenu(0, true, antenna.antennaName);
        p_markMenu(1, true, antenna.antennaName);
    } else if (validRadio(radio)) {
        p_markMenu(radio, false, antenna.antennaName);
    }
}

void YXAntennaController::p_selectionDidConflict(const QVariantMap& info)
{
    const QVariant value = info.value(QStringLiteral("Antenna"));
    const int radio = info.value(QStringLiteral("WhichRadio")).toInt();
    // The refused antenna is not in use, so the radio's transmit menu is left with no mark.
    if (validRadio(radio))
        p_markMenu(radio, false, QString());
    const QString name = value.canConvert<YXAntenna>() ? value.value<YXAntenna>().antennaName : QString();
    logLine(QStringLiteral("CONFLICT selecting %1 for Radio %2").arg(name).arg(radio + 1));
}

void YXAntennaController::handleFrequencyDidChange(quint64 hz, int radio)
{
    if (!validRadio(radio))
        return;
    const QString band = AntennaFile::bandNameForFrequency(hz);
    // Tuning within a band must not undo a choice made by hand, and a frequency outside the known
    // bands keeps the last band and its antennas.
    if (band.isEmpty() || band == m_currentBand[radio])
        return;
    // Stored before selecting, because p_handleReply uses the current band to find the segment it
    // announces.
    m_currentBand[radio] = band;

    const QList<int> transmit = antennasForBand(band, false, radio);
    p_fillMenu(radio, false, transmit);
    // The remembered choice is tried first. An index past the end of the present list falls
    // through to the default, then to the first antenna in list order.
    int choice = m_previousTransmit[radio].value(band, -1);
    if (choice < 0 || choice >= m_antennas.size())
        choice = defaultAntennaForBand(band, false, radio);
    if (choice < 0 && !transmit.isEmpty())
        choice = transmit.constFirst();
    // The choice may still be -1 here, which announces that the radio has no transmit antenna. The
    // receive side below does nothing in that case.
    selectAntenna(choice, radio, band);

    const QList<int> receive = antennasForBand(band, true, radio);
    p_fillMenu(radio, true, receive);
    int receiveChoice = m_previousReceive[radio].value(band, -1);
    if (receiveChoice < 0 || receiveChoice >= m_antennas.size())
        receiveChoice = defaultAntennaForBand(band, true, radio);
    if (receiveChoice < 0 && !receive.isEmpty())
        receiveChoice = receive.constFirst();
    if (receiveChoice >= 0) {
        selectAntenna(receiveChoice, radio, band);
        p_markMenu(radio, true, m_antennas[receiveChoice].antennaName);
    }
}

// ---- Queries ----

const BandSegment* YXAntennaController::bandSegmentForBand(const QString& band, const YXAntenna& antenna,
                                                           int radio) const
{
    // The name must match exactly; "Any" is not a wildcard here, so callers that accept it ask for
    // it separately. The first segment open to the radio wins. The returned pointer points into
    // the antenna passed in and is valid only while its segment list is unchanged.
    for (const BandSegment& s : antenna.bandSegments) {
        if (s.bandName != band)
            continue;
        if ((radio == 0 && s.radio2Only) || (radio == 1 && s.radio1Only))
            continue;
        return &s;
    }
    return nullptr;
}

bool YXAntennaController::antennaIsAnyBand(const YXAntenna& antenna)
{
    for (const BandSegment& s : antenna.bandSegments)
        if (s.bandName == kAny)
            return true;
    return false;
}

bool YXAntennaController::canSelectAntenna(const YXAntenna& antenna, const QString& band) const
{
    // Looks at band names alone; segments reserved for one radio are sorted out later, in
    // selectAntenna.
    for (const BandSegment& s : antenna.bandSegments)
        if (s.bandName == kAny || s.bandName == band)
            return true;
    return false;
}

QList<int> YXAntennaController::antennasForBand(const QString& band, bool receiveOnly, int radio) const
{
    QList<int> out;
    for (int i = 0; i < m_antennas.size(); ++i) {
        const YXAntenna& a = m_antennas[i];
        if (a.receiveOnly != receiveOnly)
            continue;
        // A transmit antenna may qualify through an "Any" segment, but a receive-only antenna must
        // name the band itself.
        if (bandSegmentForBand(band, a, radio) || (!receiveOnly && bandSegmentForBand(kAny, a, radio)))
            out.append(i);
    }
    return out;
}

int YXAntennaController::defaultAntennaForBand(const QString& band, bool receiveOnly, int radio) const
{
    for (int i : antennasForBand(band, receiveOnly, radio)) {
        // An "Any" segment marked as default does not count here, since the lookup asks for the
        // band's own name.
        const BandSegment* s = bandSegmentForBand(band, m_antennas[i], radio);
        if (s && s->isDefault)
            return i;
    }
    return -1;
}

double YXAntennaController::antennaBearingDegrees(const YXAntenna& antenna) const
{
    if (antenna.rotatorID) {
        // Rotator IDs count from 1 and stored bearings from 0, so ID 1 reads index 0. An ID out of
        // range leaves the bearing at 0 before the offset is added. The sum is not wrapped: 350
        // plus an offset of 30 gives 380, which the sines and cosines of the scoring treat as 20.
        const qint64 index = *antenna.rotatorID - 1;
        double bearing = 0;
        if (index >= 0 && index < StationRotator::kCount)
            bearing = UserDefaults::standard().doubleValue(StationRotator::key(int(index), "Bearing"));
        return bearing + antenna.mainLobeOffsetFromRotatorBearing.value_or(0);
    }
    return antenna.mainLobeBearing.value_or(0);
}

double YXAntennaController::dotProduct(double t, double l)
{
    // Equals the cosine of the angle between the two directions: 1 when they agree, 0 at a right
    // angle, -1 when opposite. It needs no wrapping at north.
    return std::sin(t) * std::sin(l) + std::cos(t) * std::cos(l);
}

int YXAntennaController::closestAntennaToTarget(const QList<int>& antennas, const QString& band, int radio) const
{
    if (!m_targetLocation || !m_myLocation)
        return -1;
    // The locator at latitude 0, longitude 0 is treated as having no target.
    if (m_targetLocation->extendedSquare().left(6).compare(QLatin1String("JJ00AA"), Qt::CaseInsensitive) == 0)
        return -1;
    const double target = m_targetLocation->bearingFromLocation(*m_myLocation) * kDegrees;
    int best = -1;
    // Starting at 0 rules out lobes more than 90 degrees off the target. For a target at 50
    // degrees, a bidirectional antenna at 45 scores cos 5, about 0.996, with one lobe and about
    // -0.996 with the other, at 225.
    double bestScore = 0.0;
    for (int index : antennas) {
        if (index < 0 || index >= m_antennas.size())
            continue;
        const YXAntenna& a = m_antennas[index];
        const BandSegment* s = bandSegmentForBand(band, a, radio);
        if (!s)
            continue;
        const double A = antennaBearingDegrees(a);
        // Each pattern lists its lobe directions relative to the antenna's bearing. A pattern name
        // not listed here gives no lobes, so that antenna cannot be chosen.
        QList<double> lobes;
        const QString& p = s->patternTypeName;
        if (p == QLatin1String("Unidirectional"))
            lobes = {A};
        else if (p == QLatin1String("Bidirectional"))
            lobes = {A, A + 180};
        else if (p == QLatin1String("DipoleHarmonicA"))
            lobes = {A + 60, A + 120, A + 240, A + 300};
        else if (p == QLatin1String("DipoleHarmonicB"))
            lobes = {A + 51, A + 129, A + 231, A + 309};
        else if (p == QLatin1String("DipoleHarmonicC"))
            lobes = {A + 63, A + 118, A + 243, A + 298};
        for (double lobe : lobes) {
            const double score = dotProduct(target, lobe * kDegrees);
            // On an equal score the later antenna in the list wins.
            if (score >= bestScore) {
                bestScore = score;
                best = index;
            }
        }
    }
    return best;
}

// ---- Selecting ----

void YXAntennaController::p_post(int antennaIndex, const BandSegment* segment, int radio)
{
    // A missing antenna or segment is sent as an empty value, so receivers have to test before
    // converting. A non-negative index must already lie within the list.
    QVariantMap info{{QStringLiteral("WhichRadio"), radio}};
    info.insert(QStringLiteral("Antenna"), antennaIndex >= 0 ? QVariant::fromValue(m_antennas[antennaIndex]) : QVariant());
    info.insert(QStringLiteral("BandSegment"), segment ? QVariant::fromValue(*segment) : QVariant());
    NotificationCenter::defaultCenter().post(kSelectionDidChangeNotification, nullptr, info);
}

void YXAntennaController::selectAntenna(int antennaIndex, int radio, const QString& band)
{
    if (antennaIndex < 0 || antennaIndex >= m_antennas.size()) {
        // Nothing is sent to the switch here; observers are merely told that no antenna was
        // chosen.
        p_post(-1, nullptr, radio);
        return;
    }
    const YXAntenna& a = m_antennas[antennaIndex];
    const bool anyBand = antennaIsAnyBand(a);
    // An antenna with an "Any" segment is looked up under that name even when it also has a
    // segment for the band.
    const QString label = anyBand ? kAny : band;
    const BandSegment* segment = bandSegmentForBand(label, a, radio);
    if (!segment) {
        // An "Any" segment kept for the other radio gives this radio nothing: neither sent nor told.
        if (!anyBand)
            logLine(QStringLiteral("\nNo segment found for %1 and Radio %2 on %3").arg(a.antennaName).arg(radio + 1).arg(band));
        return;
    }
    const QList<qint64> relays =
        radio == 0 ? segment->radio1RelayIDs : (radio == 1 ? segment->radio2RelayIDs : QList<qint64>());
    // With an active switch a transmit antenna needs relays to be connected. Receive-only antennas
    // may go without, and their command is then just "!0X0;".
    if (m_moasIsActive && relays.isEmpty() && !a.receiveOnly) {
        logLine(QStringLiteral("No relays found for %1 and Radio %2 on %3").arg(a.antennaName).arg(radio + 1).arg(label));
        return;
    }
    QByteArray command("!");
    if (a.receiveOnly) {
        command += "0X0";
        for (qint64 relay : relays)
            command += digit(relay);
        command += ';';
        if (m_moasIsActive)
            sendCommand(command);
        // Receive-only antennas are announced without waiting for a reply, whether or not a switch
        // is running.
        p_post(antennaIndex, segment, radio);
    } else {
        if (m_moasIsActive && !a.antennaID) {
            logLine(QStringLiteral("%1 has no AntennaID; the switch cannot connect it.").arg(a.antennaName));
            return;
        }
        command += radio == 0 ? "1B" : "2B";
        // The 0 for a missing ID is never sent: an active switch has returned above, and without
        // one the command is discarded.
        command += digit(a.antennaID.value_or(0));
        for (qint64 relay : relays)
            command += digit(relay);
        command += ';';
        if (m_moasIsActive)
            sendCommand(command); // announced when the switch says it is connected
        else
            p_post(antennaIndex, segment, radio);
    }
    // Remembering comes next and uses arrays of two. The choice is stored under the actual band,
    // not "Any", and before the switch confirms it, so returning to the band tries this antenna
    // first.
    if (!validRadio(radio))
        return;
    (a.receiveOnly ? m_previousReceive[radio] : m_previousTransmit[radio]).insert(band, antennaIndex);
    const QList<qint64>& alternate = radio == 0 ? segment->radio1AlternateRelayIDs : segment->radio2AlternateRelayIDs;
    if (!alternate.isEmpty() && a.antennaID) {
        // The alternate relays go out as a second message after the main one. For radio 1 it is
        // "@21;!1A", the antenna digit, the relay digits and ";". sendCommand drops it when no
        // port is open.
        QByteArray second(radio == 0 ? "@21;!1A" : "@12;!2A");
        second += digit(*a.antennaID);
        for (qint64 relay : alternate)
            second += digit(relay);
        second += ';';
        sendCommand(second);
    }
}

void YXAntennaController::selectDefaultAntennas()
{
    const bool twoTransmitters = UserDefaults::standard().integer(QStringLiteral("RadioConfiguration")) == 0;
    for (int radio = 0; radio < (twoTransmitters ? 2 : 1); ++radio) {
        // The band comes from the radio's present frequency, not from m_currentBand, which may be
        // older.
        const QString band = Bands::bandNameForBand(Bands::bandForFrequency(p_transmitFrequency(radio)));
        selectAntenna(defaultAntennaForBand(band, false, radio), radio, band);
        selectAntenna(defaultAntennaForBand(band, true, radio), radio, band);
    }
}

void YXAntennaController::chooseAntenna(const AntennaMenuItem& item)
{
    // An item is a copy its holder may have kept, so its radio and index are checked before they
    // are used on the arrays and the list.
    if (!validRadio(item.radio) || item.antennaIndex < 0 || item.antennaIndex >= m_antennas.size())
        return;
    selectAntenna(item.antennaIndex, item.radio, m_currentBand[item.radio]);
}

void YXAntennaController::p_selectBest(int radio, bool receive)
{
    if (!validRadio(radio))
        return;
    const QString band = m_currentBand[radio];
    const int best = closestAntennaToTarget(antennasForBand(band, receive, radio), band, radio);
    // Without a location, or with no lobe facing the target, the antenna in use stays.
    if (best >= 0)
        selectAntenna(best, radio, band);
}

void YXAntennaController::selectBestTransmitAntenna(int radio)
{
    p_selectBest(radio, false);
}

void YXAntennaController::selectBestReceiveAntenna(int radio)
{
    p_selectBest(radio, true);
}

void YXAntennaController::changeAntennaForKeyPadID(qint64 key, int radio)
{
    if (!validRadio(radio))
        return;
    // The transmit menu is searched first, so a key shared with a receive antenna picks the
    // transmit one. Antennas outside the radio's current menus are not reached, and one without a
    // key does not match.
    for (bool receive : {false, true}) {
        for (const AntennaMenuItem& item : p_menu(radio, receive)) {
            if (m_antennas[item.antennaIndex].keyID == key) {
                chooseAntenna(item);
                return;
            }
        }
    }
}

void YXAntennaController::changeReceiveAntennaBearing(double radians)
{
    if (!std::isfinite(radians))
        return;
    const QString band = m_currentBand[0];
    const double clicked = radians / kDegrees;
    int best = -1;
    // Larger than the greatest possible difference of 180, so the first candidate is accepted. The
    // strict comparison below keeps the earlier antenna on a tie, and one without a bearing counts
    // as pointing north.
    double bestDifference = 400;
    for (int index : antennasForBand(band, true, 0)) {
        // The angle between the two directions, so that 355° and 10° are 15° apart.
        double difference = std::fmod(std::abs(clicked - m_antennas[index].mainLobeBearing.value_or(0)), 360.0);
        if (difference > 180)
            difference = 360 - difference;
        if (difference < bestDifference) {
            bestDifference = difference;
            best = index;
        }
    }
    if (best >= 0)
        selectAntenna(best, 0, band);
}

void YXAntennaController::swap()
{
    // Antennas and bands are copied before anything is sent, because switch replies overwrite
    // m_currentAntenna.
    const int a1 = m_currentAntenna[0];
    const int a2 = m_currentAntenna[1];
    const QString b1 = m_currentBand[0];
    const QString b2 = m_currentBand[1];
    // Each antenna must serve the other radio's band. With antenna 3 on 20m and antenna 5 on 40m,
    // 3 must serve 40m and 5 must serve 20m. An index of -1 stops the test before it is used on
    // the list.
    const bool can = a1 >= 0 && a2 >= 0 && canSelectAntenna(m_antennas[a1], b2) && canSelectAntenna(m_antennas[a2], b1);
    if (!can) {
        const QString n1 = a1 >= 0 ? m_antennas[a1].antennaName : QString();
        const QString n2 = a2 >= 0 ? m_antennas[a2].antennaName : QString();
        logLine(QStringLiteral("Cannot Swap %1 and %2").arg(n1, n2));
        return;
    }
    sendCommand("*r;");
    selectAntenna(a1, 1, b2);
    selectAntenna(a2, 0, b1);
    sendCommand("*R;");
}
