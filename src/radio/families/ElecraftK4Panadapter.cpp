// The K4 network driver's panadapter side: subscriptions to the radio's spectrum stream, the
// span and centre the radio reports per VFO and band, the commands that set them, the mapping
// between window positions and frequencies, and the overlays' passband and offsets.
//
// Span unit: the radio's "#SPN" is whole kilohertz both ways ("#SPN50;" is a 50 kHz span); the
// driver stores hertz.
#include "radio/families/ElecraftK4.h"

#include "platform/Logging.h"
#include "radio/RadioBands.h"
#include "radio/RadioController.h"
#include "radio/TextReplyFields.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <cmath>

namespace {
// Turns the radio's text replies into a stored centre and span per VFO and band, and answers
// position, frequency and overlay questions from them. p_parsePanadapter feeds p_storeBandView,
// which raises m_bandViewGeneration; the kept results in p_bandView and p_mappingView hold good
// for one generation. The change commands store nothing themselves: a new view counts once the
// radio reports it. Spectrum frames take another path, from one stream listener per subscribed
// type through fanOut to the subscribers. m_subscriberLock guards the subscriber lists, and
// m_bandViewMutex guards the stored values against readers on the stream's thread.
int vfoOf(char16_t type)
{
    return (type == u'A' || type == u'Y') ? 1 : 2;
}
QString typeText(char16_t type)
{
    return type ? QString(QChar(type)) : QStringLiteral("?");
}
bool starts(QByteArrayView r, const char* name)
{
    return r.startsWith(QByteArrayView(name));
}
// The text after a name up to the ";".
QByteArrayView argument(QByteArrayView r, qsizetype nameLength)
{
    // sliced needs a position inside the view, so the cut is limited to the reply's size; a reply
    // shorter than its name gives an empty argument.
    QByteArrayView v = r.sliced(qMin(nameLength, r.size()));
    const qsizetype end = v.indexOf(';');
    return end >= 0 ? v.first(end) : v;
}
} // namespace

// A delegate that is absent or is not a RadioController gives null, so callers test the link
// before using it.
RadioPanadapterLink* ElecraftK4Tcp::p_link() const
{
    if (auto* hub = dynamic_cast<RadioController*>(radioDelegate()))
        return hub->links().panadapters;
    return nullptr;
}

// True means the reply was recognised here, even when its value could not be read and nothing was
// stored; false leaves it for another parser.
bool ElecraftK4Tcp::p_parsePanadapter(QByteArrayView r, qsizetype n)
{
    const int radio = int(whichRadio());
    RadioPanadapterLink* link = p_link();
    if (starts(r, "#SPN")) {
        const bool b = starts(r, "#SPN$");
        quint64 kHz = 0;
        // A "$" after the name marks VFO B and moves the argument by one. "#SPN$50;" is cut after
        // five characters, reads 50 and is stored as 50000 Hz for VFO 2.
        if (TextReplyFields::readDigits(argument(r, b ? 5 : 4), &kHz) && kHz < 100000) {
            const int vfo = b ? 2 : 1;
            // The reply names no band, so the value is filed under the band of that VFO's present
            // receive frequency. The empty centre leaves the stored centre as it was.
            p_storeBandView(vfo, RadioBands::bandForFrequency(b ? subReceiveFrequency() : mainReceiveFrequency()),
                            std::nullopt, qint64(kHz) * 1000);
        }
        return true;
    }
    if (starts(r, "FI") && n >= 13) {
        const bool b = starts(r, "FI$");
        const qsizetype sign = b ? 3 : 2;
        quint64 hz = 0;
        // The eleven digits follow a sign character: they start at index 3 after "FI" and at index
        // 4 after "FI$", so the reply needs 14 or 15 characters.
        if (n < sign + 1 + 11 || !TextReplyFields::readDigits(r.sliced(sign + 1, 11), &hz))
            return true;
        const int vfo = b ? 2 : 1;
        p_storeBandView(vfo, RadioBands::bandForFrequency(b ? subReceiveFrequency() : mainReceiveFrequency()),
                        qint64(hz), std::nullopt);
        // A new centre moves both views of the same VFO: A with Y, or B with Z.
        if (hasPanadapter() && link) {
            link->updateOverlays(radio, b ? u'B' : u'A');
            link->updateOverlays(radio, b ? u'Z' : u'Y');
        }
        return true;
    }
    if (starts(r, "#REF") || starts(r, "#HREF")) {
        if (!hasPanadapter())
            return true;
        const bool hdmi = starts(r, "#HREF");
        const qsizetype name = hdmi ? 5 : 4;
        // In "#HREF$-120;" the name takes five characters, the "$" stands at index 5 and the
        // argument starts at 6, giving -120 for B with source 2. "#REF" gives source 1.
        const bool b = r.size() > name && r[name] == '$';
        qint64 level = 0;
        if (!TextReplyFields::readSigned(argument(r, name + (b ? 1 : 0)), &level))
            return true;
        if (link) {
            link->updateReferenceLevel(radio, b ? u'B' : u'A', double(level), hdmi ? 2 : 1);
            link->updateOverlays(radio, b ? u'B' : u'A');
        }
        return true;
    }
    if (starts(r, "#HDPM") && n >= 6) {
        if (r[5] >= '0' && r[5] <= '9')
            m_hdmiDualPan = r[5] - '0';
        // panadapterDisabledReason reads both dual-pan values, so a change of either can enable or
        // disable a view.
        updatePanadapterStatus();
        return true;
    }
    if (starts(r, "#DPM") && n >= 5) {
        if (r[4] >= '0' && r[4] <= '9')
            m_dualPan = r[4] - '0';
        updatePanadapterStatus();
        return true;
    }
    if (starts(r, "#SCL")) {
        bool ok = false;
        const double scale = argument(r, 4).toByteArray().toDouble(&ok);
        if (ok && std::isfinite(scale) && link) {
            link->setScale(radio, u'A', scale);
            link->setScale(radio, u'B', scale);
        }
        return true;
    }
    if (starts(r, "#MP$") && n >= 5) {
        m_miniPanBIsOn = r[4] == '1';
        return true;
    }
    return false;
}

// ---- subscriptions ----

bool ElecraftK4Tcp::suppliesDbBinDataForType(char16_t type) const
{
    return K4DbBinPacket::k4PanadapterType(type) != 0 && panadapterDisabledReason(type).isEmpty();
}

// Subscribers are listed under the type they asked for, while the stream is asked for the type it
// maps to. A type with no mapping is ignored. A subscriber added twice is listed twice and gets
// each frame twice.
void ElecraftK4Tcp::addDbBinSubscriber(PanadapterSubscriber* subscriber, char16_t type)
{
    const char16_t streamType = K4DbBinPacket::k4PanadapterType(type);
    if (!subscriber || !streamType)
        return;
    bool first = false;
    {
        QMutexLocker lock(&m_subscriberLock);
        QList<PanadapterSubscriber*>& list = m_subscribers[type];
        first = list.isEmpty();
        list.append(subscriber);
    }
    // Only the first subscriber of a type adds a stream listener. The stream is called after the
    // lock is released, because fanOut, which the stream calls, takes the same lock.
    if (first)
        m_listenerTokens.insert(type, m_stream->addListener(
                                          [this, type](const K4DbBinPacket& packet) { fanOut(type, packet); },
                                          streamType));
}

void ElecraftK4Tcp::removeDbBinSubscriber(PanadapterSubscriber* subscriber, char16_t type)
{
    bool last = false;
    {
        QMutexLocker lock(&m_subscriberLock);
        auto it = m_subscribers.find(type);
        if (it == m_subscribers.end()) {
            qCWarning(lcRadioBase,
                      "Error: Trying to unsubscribe dB/bin subscriber %p for %s, but it is not subscribed",
                      static_cast<void*>(subscriber), qUtf8Printable(typeText(type)));
            return;
        }
        // Removes every entry of this subscriber at once, however often it was added. An emptied
        // list is erased so that the next subscriber counts as the first again and gets a new
        // listener.
        it->removeAll(subscriber);
        if (it->isEmpty()) {
            m_subscribers.erase(it);
            last = true;
        }
    }
    if (last)
        m_stream->removeListener(m_listenerTokens.take(type), K4DbBinPacket::k4PanadapterType(type));
}

void ElecraftK4Tcp::fanOut(char16_t type, const K4DbBinPacket& packet) const
{
    // The lock is held through the delivery, so once removeDbBinSubscriber has returned no frame
    // still reaches that subscriber. A handler must therefore not add or remove subscribers
    // itself.
    QMutexLocker lock(&m_subscriberLock);
    const QList<PanadapterSubscriber*> subscribers = m_subscribers.value(type);
    if (subscribers.isEmpty())
        return;
    // The frame is built once, after the check for subscribers, and shared by all of them.
    const PanadapterData frame = packet.panadapterData();
    for (PanadapterSubscriber* s : subscribers)
        s->handlePanadapterData(frame);
}

int ElecraftK4Tcp::subscriberCount(char16_t type) const
{
    QMutexLocker lock(&m_subscriberLock);
    return int(m_subscribers.value(type).size());
}

// ---- commands ----

void ElecraftK4Tcp::changePanadapterSpan(qint64 span, int vfo, int centerMode)
{
    // The span is a divisor below and is converted to unsigned, so zero and negative values must
    // stop here.
    if (!hasPanadapter() || span <= 0)
        return;
    const QString dollar = vfo == 2 ? QStringLiteral("$") : QString();
    // The command carries whole kilohertz and the division drops the rest: 50500 Hz is sent as 50.
    // The centre below is still worked out from the full span in hertz.
    p_write(QStringLiteral("#SPN%1%2;").arg(dollar).arg(span / 1000));
    const quint64 f = vfo == 2 ? subReceiveFrequency() : mainReceiveFrequency();
    quint64 center = 0;
    switch (centerMode) {
    case 1: center = f; break;
    // Puts the VFO a twentieth of the span inside the left edge: for 14025000 Hz and a 50000 Hz
    // span the centre is 14047500 and the view starts at 14022500.
    case 2: center = quint64(double(f) + 0.45 * double(span)); break;
    case 0: {
        const quint64 edge = RadioBands::bandEdgeForBand(RadioBands::bandForFrequency(f));
        const quint64 s = quint64(span);
        // Lays windows of one span side by side from the band edge and takes the one holding the
        // frequency. With an edge of 14000000, a span of 50000 and a frequency of 14074000, one
        // whole span fits below, so the centre is 14075000.
        center = edge + s / 2 + ((f - edge) / s) * s;
        break;
    }
    // An unknown centre mode has already sent the span; only the centre command is left out.
    default: return;
    }
    p_write(QStringLiteral("FI%1+%2;").arg(dollar, TextReplyFields::freq11(center)));
}

void ElecraftK4Tcp::changePanadapterTrackingMode(int mode)
{
    if (!hasPanadapter())
        return;
    // The mode is the index into this table. The last two entries send FXA4 before FXA3, so the
    // mode number cannot be used to build the command.
    static const char* const commands[] = {"#FXT0;",       "#FXT1;#FXA0;", "#FXT1;#FXA1;",
                                           "#FXT1;#FXA2;", "#FXT1;#FXA4;", "#FXT1;#FXA3;"};
    if (mode < 0 || mode > 5)
        return;
    p_write(QString::fromLatin1(commands[mode]));
}

void ElecraftK4Tcp::recenterPanadapter(int vfo)
{
    if (vfo == 1)
        p_write(QStringLiteral("FI+%1;").arg(TextReplyFields::freq11(mainReceiveFrequency())));
    else if (vfo == 2)
        p_write(QStringLiteral("FI$+%1;").arg(TextReplyFields::freq11(subReceiveFrequency())));
}

// An empty text means the view may be used; suppliesDbBinDataForType and updatePanadapterStatus
// both rely on that.
QString ElecraftK4Tcp::panadapterDisabledReason(char16_t type) const
{
    if (type == u'Z') {
        if (!hasDiversity())
            return QStringLiteral("Requires K4D or K4HD");
        if (!subReceiverIsOn())
            return QStringLiteral("SUB is off");
    }
    // With the SUB off, Y is still available unless one of the two dual-pan values is 2.
    if ((type == u'Y' || type == u'Z') && !subReceiverIsOn() && (m_dualPan == 2 || m_hdmiDualPan == 2))
        return QStringLiteral("SUB is off");
    return {};
}

void ElecraftK4Tcp::updatePanadapterStatus()
{
    RadioPanadapterLink* link = p_link();
    if (!link)
        return;
    for (char16_t type : {u'A', u'B', u'Y', u'Z'}) {
        const QString reason = panadapterDisabledReason(type);
        if (reason.isEmpty())
            link->enablePanadapter(int(whichRadio()), type);
        else
            link->disablePanadapter(int(whichRadio()), type, reason);
    }
}

// ---- mapping ----

ElecraftK4Tcp::BandView ElecraftK4Tcp::p_bandView(int vfo, int band) const
{
    LastBandView& last = m_lastBandView;
    if (last.generation == m_bandViewGeneration && last.vfo == vfo && last.band == band)
        return last.view;
    const auto valueOf = [vfo, band](const QHash<int, QMap<int, qint64>>& byVfo) -> qint64 {
        const auto perVfo = byVfo.constFind(vfo);
        if (perVfo == byVfo.constEnd())
            return 0;
        const auto value = perVfo->constFind(band);
        return value == perVfo->constEnd() ? 0 : *value;
    };
    last = {vfo, band, m_bandViewGeneration, {valueOf(m_center), valueOf(m_span)}};
    return last.view;
}

void ElecraftK4Tcp::p_storeBandView(int vfo, int band, std::optional<qint64> center, std::optional<qint64> span)
{
    QMutexLocker lock(&m_bandViewMutex);
    if (center)
        m_center[vfo][band] = *center;
    if (span)
        m_span[vfo][band] = *span;
    // Raising the generation makes both kept views stale at once, also when the stored value did
    // not change.
    ++m_bandViewGeneration;
}

ElecraftK4Tcp::BandView ElecraftK4Tcp::p_mappingView(int vfo, double hz) const
{
    // Each VFO keeps an interval of frequencies already found to lie in one band, which saves the
    // band lookup. After 14010000 and 14060000 in the same band, 14030000 is answered from here.
    // This rests on a band being one unbroken range.
    MappingBand& m = m_mappingBand[vfo == 1 ? 0 : 1];
    if (m.generation == m_bandViewGeneration && hz >= m.low && hz <= m.high)
        return m.view;
    const int band = RadioBands::bandForFrequency(quint64(qMax(0.0, hz)));
    const BandView view = p_bandView(vfo, band);
    if (band == 0) // no band: the frequencies outside every band are no one interval
        return view;
    // A new band or generation starts the interval again at this single frequency; otherwise it
    // grows just far enough to take the frequency in.
    if (m.generation != m_bandViewGeneration || m.band != band)
        m = {band, m_bandViewGeneration, hz, hz, view};
    else
        m.low = qMin(m.low, hz), m.high = qMax(m.high, hz);
    return view;
}

double ElecraftK4Tcp::p_viewXForFrequency(double hz, double width, char16_t type) const
{
    const int vfo = vfoOf(type);
    double center = 0, span = 0;
    if (type == u'A' || type == u'B') {
        // The band is that of the frequency being drawn. The reverse mapping has no frequency yet,
        // so it uses the band of the VFO's receive frequency.
        const BandView view = p_mappingView(vfo, hz);
        center = double(view.center);
        span = double(view.span);
    } else {
        // The mini views are centred on a receive frequency, not on a reported centre; with
        // diversity on, Z follows receiver A as well.
        center = double(type == u'Y' || diversityIsOn() ? m_rxA : m_rxB);
        span = double(adjustedMiniDataSpan(nullptr));
    }
    return p_viewX(hz, width, center, span);
}

qint64 ElecraftK4Tcp::p_frequencyForViewX(double x, double width, char16_t type) const
{
    const int vfo = vfoOf(type);
    double center = 0, span = 0;
    if (type == u'A' || type == u'B') {
        const BandView view = p_mappingView(vfo, double(vfo == 1 ? mainReceiveFrequency() : subReceiveFrequency()));
        center = double(view.center);
        span = double(view.span);
    } else {
        center = double(type == u'Y' || diversityIsOn() ? m_rxA : m_rxB);
        span = double(adjustedMiniDataSpan(nullptr));
    }
    return p_frequency(x, width, center, span);
}

qint64 ElecraftK4Tcp::adjustedMainDataSpan(const PanadapterData* frame) const
{
    if (!frame)
        return 0;
    const int vfo = (frame->type == u'A' || frame->type == u'Y') ? 1 : 2;
    // The band comes from the frame's own centre, not from the VFO. A negative centre is raised to
    // 0, since it would become a huge number when made unsigned.
    const int band = RadioBands::bandForFrequency(quint64(qMax<qint64>(0, frame->rawCenter)));
    // Frames may come from the stream's thread: read the stored span itself, not the main
    // thread's kept view.
    QMutexLocker lock(&m_bandViewMutex);
    const auto perVfo = m_span.constFind(vfo);
    if (perVfo == m_span.constEnd())
        return 0;
    return perVfo->value(band, 0);
}

qint64 ElecraftK4Tcp::adjustedMiniDataSpan(const PanadapterData* frame) const
{
    const qint64 raw = frame ? frame->rawSpan : 0;
    qint64 modeSpan = raw;
    switch (radioMode()) {
    case 1: case 2: case 5: case 6: case 7: case 8: modeSpan = 10000; break;
    case 3: case 4: case 10: case 11: modeSpan = 2000; break;
    case 0: case 9:
        qCWarning(lcRadioBase, "Unexpected RadioMode %lld in adjustMiniDataSpan: (type=%s)",
                  static_cast<long long>(radioMode()), qUtf8Printable(typeText(frame ? frame->type : 0)));
        break;
    default: break;
    }
    // Gives the smaller of the frame's span and the mode's limit, or the limit when there is no
    // raw span. In mode 3 a raw 3000 becomes 2000 and a raw 1000 stays; without a frame the answer
    // is 2000.
    return (raw != 0 && raw <= modeSpan) ? raw : modeSpan;
}

qint64 ElecraftK4Tcp::adjustedDataSpan(const PanadapterData& frame) const
{
    return (frame.type == u'A' || frame.type == u'B') ? adjustedMainDataSpan(&frame) : adjustedMiniDataSpan(&frame);
}

qint64 ElecraftK4Tcp::adjustedDataFrequency(const PanadapterData& frame) const
{
    qint64 c = frame.rawCenter;
    // For the mini views the centre moves by the CW pitch, down in mode 3 and up in mode 4. The
    // main views keep the raw centre.
    if (frame.type == u'Y' || frame.type == u'Z') {
        if (radioMode() == 3)
            c -= qint64(m_cwPitch);
        else if (radioMode() == 4)
            c += qint64(m_cwPitch);
    }
    return c;
}

// ---- overlays ----

double ElecraftK4Tcp::passbandOffsetFor(double w, double h, double p, int mode)
{
    // Gives the passband's lower edge relative to the VFO, from width w, shift h and pitch p. In
    // mode 2, w 2400 and h 1500 give 300, so the passband runs from 300 to 2700. In mode 3, w 400
    // with h and p both 600 gives -200, centred on the VFO. The qMin and qMax limits stop a
    // shifted passband at the carrier: 0 in modes 1, 2 and 5, and the pitch distance in 3 and 4.
    switch (mode) {
    case 1: return qMin(h + w / 2, 0.0) - w;
    case 2:
    case 5: return qMax(h - w / 2, 0.0);
    case 3: return qMin(w / 2 + p - h, p) - w;
    case 4: return qMax(h - p - w / 2, -p);
    case 7:
    case 8:
    case 11: return -w / 2;
    case 10: return -w / 2 - 85;
    default: return 0;
    }
}

double ElecraftK4Tcp::passbandOffset(int vfo)
{
    if (vfo == 1)
        return passbandOffsetFor(m_widthA, double(m_shiftA), double(m_cwPitch), m_modeA);
    if (vfo == 2)
        return passbandOffsetFor(m_widthB, double(m_shiftB), double(m_cwPitch), m_modeB);
    return 0;
}

double ElecraftK4Tcp::passbandWidth(int vfo)
{
    return vfo == 1 ? m_widthA : vfo == 2 ? m_widthB : 0;
}

double ElecraftK4Tcp::txOffset(int vfo)
{
    // The subtraction is signed so that a transmit frequency below the receive one gives a
    // negative offset. Both VFOs measure against the same m_txA.
    if (vfo == 1)
        return double(qint64(m_txA) - qint64(m_rxA));
    if (vfo == 2)
        return double(qint64(m_txA) - qint64(m_rxB));
    return 0;
}
