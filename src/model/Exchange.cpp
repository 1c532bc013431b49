#include "model/Exchange.h"

#include "model/StringUtilities.h"
#include "model/TextPool.h"
#include "platform/KeyedArchive.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <cstring>

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QMutex>
#include <QStringDecoder>
#include <QStringTokenizer>

namespace {
const QString kClass = QStringLiteral("Exchange");
const QLatin1Char kSeparator('^');

QMutex& providerMutex()
{
    static QMutex m;
    return m;
}
std::function<bool()>& providerRef()
{
    static std::function<bool()> p;
    return p;
}

bool infoMightBeSerial()
{
    std::function<bool()> p;
    {
        QMutexLocker lock(&providerMutex());
        p = providerRef();
    }
    return p ? p() : false;
}

int precisionSetting(const char* key, int fallback)
{
    const QVariant v = UserDefaults::standard().value(QLatin1String(key));
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!v.isValid() || !ok)
        return fallback;
    return qBound(0, n, 12);
}

QString padded(qint64 value, int precision)
{
    return QStringLiteral("%1").arg(value, precision, 10, QLatin1Char('0'));
}

// Appends the texts joined by "^" in UTF-8, each text converted on its own.
void appendJoinedConverting(const QString* const (&texts)[Exchange::kFieldCount], QByteArray& out)
{
    for (int i = 0; i < Exchange::kFieldCount; ++i) {
        if (i)
            out.append(kSeparator.toLatin1());
        out.append(texts[i]->toUtf8());
    }
}

// The same. A stored exchange is nearly always ASCII: its UTF-8 is then its characters, written
// straight into room made once; an exchange with any other character is written again the
// general way.
void appendJoined(const Exchange& e, QByteArray& out)
{
    const QString* texts[Exchange::kFieldCount];
    qsizetype size = Exchange::kFieldCount - 1;
    for (int i = 0; i < Exchange::kFieldCount; ++i) {
        texts[i] = &e.text(Exchange::Field(i));
        size += texts[i]->size();
    }
    const qsizetype start = out.size();
    out.resize(start + size);
    char* to = out.data() + start;
    for (int i = 0; i < Exchange::kFieldCount; ++i) {
        if (i)
            *to++ = kSeparator.toLatin1();
        const QChar* const chars = texts[i]->constData();
        for (qsizetype k = 0, n = texts[i]->size(); k < n; ++k) {
            const char16_t c = chars[k].unicode();
            if (c >= 0x80) {
                out.truncate(start);
                appendJoinedConverting(texts, out);
                return;
            }
            *to++ = char(c);
        }
    }
}

// How many blanks a run of `blanks` blanks keeps after the display's passes: each pass, with
// runs of 6, 4, 3 and then 2 blanks, makes every such run from the left one blank. A run of up
// to 40 blanks ends as one, a longer one may keep two.
qsizetype foldedBlanks(qsizetype blanks)
{
    for (const qsizetype n : {6, 4, 3, 2})
        blanks = blanks / n + blanks % n;
    return blanks;
}

// The parts joined by blanks, trimmed of blanks and tabs, and each run of blanks folded by
// the 6-4-3-2 passes (foldedBlanks): in one pass over the parts.
template <qsizetype N> QString cleanDisplay(const QString* const (&parts)[N])
{
    qsizetype size = N;
    for (const QString* part : parts)
        size += part->size();
    QString out(size, Qt::Uninitialized);
    QChar* const begin = out.data();
    QChar* to = begin;
    qsizetype run = 0; // blanks read and not yet written
    const auto flush = [&] {
        for (qsizetype k = foldedBlanks(run); k > 0; --k)
            *to++ = QLatin1Char(' ');
        run = 0;
    };
    for (qsizetype i = 0; i < N; ++i) {
        if (i)
            ++run;
        for (const QChar c : *parts[i]) {
            if (c == QLatin1Char(' ')) {
                ++run;
                continue;
            }
            flush();
            *to++ = c;
        }
    }
    // Blanks and tabs at either end go. Trimming after the folding gives what trimming before
    // it gave: a run of blanks folds to at least one blank, and a run at an end goes whole.
    out.truncate(to - begin);
    const QStringView trimmed = StringUtilities::trimBlanksAndTabs(out);
    if (trimmed.size() == out.size())
        return out;
    return trimmed.toString();
}
// Whether two texts are the same text: equal, and both null or neither.
bool sameText(const QString& a, const QString& b)
{
    return a.isNull() == b.isNull() && a == b;
}

// Slots a block made by a setter has at first: room for the texts an exchange typically uses.
constexpr int kFirstCapacity = 4;

// Every cache line of [from, from + size).
template <typename Hint>
void forEachLine(quintptr from, size_t size, Hint hint)
{
    constexpr quintptr kLine = 64;
    for (quintptr at = from & ~(kLine - 1); at < from + size; at += kLine)
        hint(at);
}
} // namespace

void Exchange::prefetchSlots() const
{
    // The lines after the two prefetchBlock asked for.
    if (!m_texts || !m_texts->used)
        return;
    const quintptr asked = (reinterpret_cast<quintptr>(m_texts) & ~quintptr(63)) + 128;
    const quintptr end = reinterpret_cast<quintptr>(m_texts->slotArray() + m_texts->used);
    if (end > asked)
        forEachLine(asked, end - asked, prefetchLine);
}

void Exchange::prefetchTexts() const
{
    if (!m_texts)
        return;
    // The head of each text: exchange texts are short, and a long one is read in order.
    constexpr size_t kHead = 128;
    const QString* const held = m_texts->slotArray();
    for (int i = 0, used = m_texts->used; i < used; ++i) {
        if (!held[i].isEmpty())
            forEachLine(reinterpret_cast<quintptr>(held[i].constData()),
                        qMin(kHead, size_t(held[i].size()) * sizeof(QChar)), prefetchLine);
    }
}

const QString& Exchange::emptyText()
{
    static const QString empty = QStringLiteral("");
    return empty;
}

Exchange::Texts* Exchange::makeTexts(int capacity)
{
    void* const memory = ::operator new(sizeof(Texts) + size_t(capacity) * sizeof(QString));
    auto* const texts = new (memory) Texts;
    texts->ref.storeRelaxed(1);
    texts->used = 0;
    texts->capacity = quint8(capacity);
    texts->where.fill(kNullText);
    return texts;
}

void Exchange::release(Texts* texts) noexcept
{
    if (!texts || texts->ref.deref())
        return;
    QString* const slotTexts = texts->slotArray();
    for (int i = 0; i < texts->used; ++i)
        slotTexts[i].~QString();
    texts->~Texts();
    ::operator delete(texts);
}

void Exchange::adopt(TextArray& texts, const Exchange* previous)
{
    // One look at each text: where it goes (a mark, or the next slot). An exchange holds a few
    // texts: the rest are told by a length of 0.
    std::array<quint8, kFieldCount> where;
    std::array<quint8, kFieldCount> fieldOf; // of each slot
    int held = 0;
    for (int i = 0; i < kFieldCount; ++i) {
        if (texts[i].isEmpty()) {
            where[i] = texts[i].isNull() ? kNullText : kEmptyText;
        } else {
            fieldOf[size_t(held)] = quint8(i);
            where[i] = quint8(held++);
        }
    }
    if (Texts* const other = previous ? previous->m_texts : nullptr) {
        bool same = true;
        if (other->where == where) {
            // Made the same way (its texts in slots of the same places): compared in place, the
            // last first (a serial number differs from line to line, the call worked and the
            // report seldom do); most pairs are the very same text.
            const QString* const kept = other->slotArray();
            for (int k = held - 1; same && k >= 0; --k) {
                const QString& a = texts[fieldOf[size_t(k)]];
                const QString& b = kept[k];
                same = a.size() == b.size() &&
                       (a.constData() == b.constData() ||
                        std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
            }
        } else {
            for (int i = 0; same && i < kFieldCount; ++i)
                same = sameText(texts[i], previous->text(Field(i)));
        }
        if (same) {
            other->ref.ref();
            release(std::exchange(m_texts, other));
            return;
        }
    }
    if (held == 0 && std::all_of(where.cbegin(), where.cend(), [](quint8 at) { return at == kNullText; })) {
        release(std::exchange(m_texts, nullptr)); // twelve null texts: no block
        return;
    }
    Texts* const made = makeTexts(held);
    made->where = where;
    QString* const slotTexts = made->slotArray();
    for (int k = 0; k < held; ++k)
        new (slotTexts + k) QString(std::move(texts[fieldOf[size_t(k)]]));
    made->used = quint8(held);
    release(std::exchange(m_texts, made));
}

void Exchange::detachForSlot(bool newSlot)
{
    if (m_texts && m_texts->ref.loadAcquire() == 1 && (!newSlot || m_texts->used < m_texts->capacity))
        return; // this exchange's own, with room
    // A block of this exchange's own holding the texts in use, with room to grow.
    int held = 0;
    if (m_texts) {
        for (const quint8 at : m_texts->where)
            held += at < kEmptyText;
    }
    const int capacity = newSlot ? qMin(kFieldCount, qMax(kFirstCapacity, held + 1 + held / 2)) : held;
    Texts* const made = makeTexts(capacity);
    if (m_texts) {
        const QString* const from = m_texts->slotArray();
        QString* const to = made->slotArray();
        for (int i = 0; i < kFieldCount; ++i) {
            const quint8 at = m_texts->where[i];
            if (at < kEmptyText) {
                made->where[i] = made->used;
                new (to + made->used++) QString(from[at]);
            } else {
                made->where[i] = at;
            }
        }
    }
    release(std::exchange(m_texts, made));
}

Exchange::Exchange(const QByteArray& storedForm)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(storedForm);
    if (decoder.hasError())
        return; // not UTF-8: twelve empty texts
    const auto pieces = QStringView(text).split(kSeparator);
    TextArray texts;
    for (int i = 0; i < kFieldCount && i < pieces.size(); ++i)
        texts[i] = pieces[i].toString();
    adopt(texts);
}

Exchange Exchange::fromTexts(TextArray&& texts, const Exchange* previous)
{
    // "^" dropped from a text that holds it, as the setter drops it.
    for (QString& t : texts)
        if (!t.isEmpty() && std::find(t.cbegin(), t.cend(), kSeparator) != t.cend())
            t.remove(kSeparator);
    Exchange e;
    e.adopt(texts, previous);
    return e;
}

QByteArray Exchange::exchangeAsData() const
{
    QByteArray out;
    appendJoined(*this, out);
    return out;
}

Exchange Exchange::fromStoredBytes(const QByteArray& bytes)
{
    return fromStoredBytes(bytes, nullptr);
}

Exchange Exchange::fromStoredBytes(const QByteArray& bytes, const Exchange* previous)
{
    return fromStoredBytes(bytes, previous, nullptr);
}

Exchange Exchange::fromStoredBytes(const QByteArray& bytes, const Exchange* previous, TextPool* pool)
{
    Exchange e;
    TextArray texts;
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    if (std::all_of(begin, end, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // Plain ASCII, as nearly every stored exchange is: each text is widened straight from
        // its bytes.
        // A row whose every text is the one the row before holds shares its block.
        const qsizetype size = end - begin;
        qsizetype from = 0;
        bool same = previous && previous->m_texts;
        int i = 0;
        for (; i < kFieldCount && from <= size; ++i) {
            const auto* stop = from < size ? static_cast<const char*>(std::memchr(begin + from, '^', size_t(size - from)))
                                           : nullptr;
            const qsizetype to = stop ? stop - begin : size;
            const QLatin1StringView text(begin + from, to - from);
            if (previous && !text.isEmpty() && previous->text(Field(i)) == text) {
                texts[i] = previous->text(Field(i));
            } else {
                if (pool)
                    texts[i] = pool->text(text);
                else
                    texts[i] = QString(text);
                same = same && texts[i].isEmpty() && sameText(texts[i], previous->text(Field(i)));
            }
            from = to + 1;
        }
        for (; same && i < kFieldCount; ++i)
            same = previous->text(Field(i)).isNull();
        if (same) {
            previous->m_texts->ref.ref();
            e.m_texts = previous->m_texts;
        } else {
            e.adopt(texts);
        }
        return e;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    int i = 0;
    for (const QStringView piece : qTokenize(text, QChar(kSeparator))) {
        if (i == kFieldCount)
            break;
        texts[i++] = piece.toString();
    }
    e.adopt(texts, previous);
    if (decoder.hasError()) {
        auto* unread = new UnreadForm;
        unread->bytes = bytes.isNull() ? QByteArray("") : bytes;
        unread->readAs = e.exchangeAsData();
        e.m_unread = QExplicitlySharedDataPointer<const UnreadForm>(unread);
    }
    return e;
}

QByteArray Exchange::storedBytes() const
{
    QByteArray b = exchangeAsData();
    if (m_unread && b == m_unread->readAs)
        return m_unread->bytes;
    return b;
}

void Exchange::appendStoredBytes(QByteArray& out) const
{
    if (m_unread) {
        out.append(storedBytes());
        return;
    }
    if (!m_texts) {
        appendJoined(*this, out);
        return;
    }
    // appendJoined's work over the block itself: only the texts in slots have characters.
    const QString* const held = m_texts->slotArray();
    qsizetype size = kFieldCount - 1;
    for (const quint8 at : m_texts->where)
        if (at < kEmptyText)
            size += held[at].size();
    const qsizetype start = out.size();
    out.resize(start + size);
    char* to = out.data() + start;
    for (int i = 0; i < kFieldCount; ++i) {
        if (i)
            *to++ = kSeparator.toLatin1();
        const quint8 at = m_texts->where[i];
        if (at >= kEmptyText)
            continue;
        const QChar* const chars = held[at].constData();
        for (qsizetype k = 0, n = held[at].size(); k < n; ++k) {
            const char16_t c = chars[k].unicode();
            if (c >= 0x80) {
                out.truncate(start);
                appendJoined(*this, out);
                return;
            }
            *to++ = char(c);
        }
    }
}

QStringList Exchange::texts() const
{
    QStringList list;
    list.reserve(kFieldCount);
    for (int i = 0; i < kFieldCount; ++i)
        list.append(text(Field(i)));
    return list;
}

void Exchange::setText(Field f, const QString& value)
{
    // A copy first: the value may be a text of this very block, which a detach lets go.
    QString v = value;
    if (v.contains(kSeparator))
        v.remove(kSeparator);
    if (v.isEmpty()) {
        const quint8 mark = v.isNull() ? kNullText : kEmptyText;
        if (m_texts ? m_texts->where[f] == mark : mark == kNullText)
            return;
        detachForSlot(false);
        quint8& at = m_texts->where[f];
        if (at < kEmptyText)
            m_texts->slotArray()[at] = QString(); // the slot stays, empty, until the block is remade
        at = mark;
        return;
    }
    const bool hasSlot = m_texts && m_texts->where[f] < kEmptyText;
    detachForSlot(!hasSlot);
    quint8& at = m_texts->where[f];
    if (at < kEmptyText) {
        m_texts->slotArray()[at] = std::move(v);
    } else {
        at = m_texts->used;
        new (m_texts->slotArray() + m_texts->used++) QString(std::move(v));
    }
}

void Exchange::wipe()
{
    release(std::exchange(m_texts, nullptr));
    additionalQSOs = 0;
    totalQSOs = 0;
}

bool Exchange::isWiped() const
{
    for (int i = 0; i < kFieldCount; ++i)
        if (i != Report && !text(Field(i)).isEmpty())
            return false;
    return additionalQSOs == 0 && totalQSOs == 0;
}

void Exchange::setInfoMightBeSerialProvider(std::function<bool()> provider)
{
    QMutexLocker lock(&providerMutex());
    providerRef() = std::move(provider);
}

QString Exchange::infoPart(int serialPrecision, int infoPrecision, bool mightBeSerial) const
{
    const QString& info = text(Info);
    if (!StringUtilities::containsLetter(info)) {
        const qint64 v = StringUtilities::integerValue(info);
        if (v >= 1)
            return padded(v, mightBeSerial ? serialPrecision : infoPrecision);
    }
    return info;
}

QString Exchange::displayString() const
{
    const int pSerial = precisionSetting("SerialNumberPrecision", 3);
    const int pInfo = precisionSetting("InfoNumberPrecision", 2);
    const bool flag = infoMightBeSerial();
    const QString& serial = text(Serial);
    const QString serialPart =
        serial.isEmpty() ? QString() : padded(StringUtilities::integerValue(serial), pSerial);
    const qint64 zoneValue = StringUtilities::integerValue(text(Zone));
    const QString zonePart = zoneValue != 0 ? QString::number(zoneValue) : text(Zone);
    const QString info = infoPart(pSerial, pInfo, flag);
    const QString* const parts[] = {
        &serialPart, &text(Precedence), &text(Check),      &text(Name),     &text(Grid),
        &info,       &text(Power),      &text(ClubStatus), &text(ClubName), &zonePart};
    return cleanDisplay(parts);
}

QString Exchange::sentExchangeDisplayString() const
{
    const int pSerial = precisionSetting("SerialNumberPrecision", 3);
    const int pInfo = precisionSetting("InfoNumberPrecision", 2);
    const bool flag = infoMightBeSerial();
    const QString info = infoPart(pSerial, pInfo, flag);
    const QString* const parts[] = {&text(Precedence), &text(Check),      &text(Name),     &text(Grid), &info,
                                    &text(Power),      &text(ClubStatus), &text(ClubName), &text(Zone)};
    return cleanDisplay(parts);
}

QString Exchange::adifString() const
{
    const QStringList parts{text(Precedence), text(Check),      text(Name),
                            text(Grid),       text(Info),       text(Power),
                            text(ClubName),   text(ClubStatus), text(Zone)};
    return StringUtilities::collapseBlanks(parts.join(QLatin1Char(' ')));
}

QString Exchange::description() const
{
    const QStringList parts{text(Call),  text(Report),     text(Serial),   text(Precedence),
                            text(Check), text(Name),       text(Info),     text(Grid),
                            text(Power), text(ClubStatus), text(ClubName), text(Zone)};
    return StringUtilities::collapseBlanks(parts.join(QLatin1Char(' ')));
}

QCborMap Exchange::toCbor() const
{
    QCborArray fields;
    for (int i = 0; i < kFieldCount; ++i)
        fields.append(text(Field(i)));
    QCborMap m;
    m.insert(QStringLiteral("$class"), kClass);
    m.insert(QStringLiteral("fields"), fields);
    return m;
}

std::optional<Exchange> Exchange::fromCbor(const QCborMap& map, QLError* error)
{
    const auto bad = [error](const QString& detail) -> std::optional<Exchange> {
        failWith(error, QStringLiteral("Invalid exchange archive"), detail);
        return std::nullopt;
    };
    const QCborValue cls = map.value(QStringLiteral("$class"));
    if (!cls.isUndefined() && cls.toString() != kClass)
        return bad(QStringLiteral("The archive holds another class."));
    Exchange e;
    const QCborValue fields = map.value(QStringLiteral("fields"));
    if (fields.isUndefined())
        return e; // no fields: all texts empty
    if (!fields.isArray())
        return bad(QStringLiteral("\"fields\" is not a list."));
    const QCborArray list = fields.toArray();
    TextArray texts;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QCborValue v = list.at(i);
        if (!v.isString())
            return bad(QStringLiteral("\"fields\" holds something other than text."));
        if (i >= kFieldCount)
            continue; // more than twelve: the first twelve count
        const QString t = v.toString();
        if (t.contains(kSeparator))
            return bad(QStringLiteral("An exchange text contains \"^\"."));
        texts[i] = t;
    }
    e.adopt(texts);
    return e;
}

void Exchange::writeCbor(QCborStreamWriter& writer) const
{
    writer.startMap(2);
    writer.append(QLatin1StringView("$class"));
    writer.append(QLatin1StringView("Exchange"));
    writer.append(QLatin1StringView("fields"));
    writer.startArray(kFieldCount);
    for (int i = 0; i < kFieldCount; ++i)
        writer.append(text(Field(i)));
    writer.endArray();
    writer.endMap();
}

bool Exchange::readCbor(QCborStreamReader& reader, std::optional<Exchange>& out, QLError& refusal)
{
    // The map's keys may come in any order and more than once: the first of each key counts
    // (as a lookup in the map finds it), and the checks are made in fromCbor's order at the end.
    enum Problem { none, otherClass, notAList, notText, caret };
    bool seenClass = false, seenFields = false;
    Problem classProblem = none, fieldsProblem = none;
    TextArray texts;
    if (!reader.enterContainer())
        return false;
    QString key;
    KeyedArchive::StreamItem item;
    while (reader.hasNext()) {
        bool isText = false;
        if (!KeyedArchive::readKey(reader, key, isText))
            return false;
        if (isText && !seenClass && key == QLatin1StringView("$class")) {
            seenClass = true;
            if (!KeyedArchive::readItem(reader, item))
                return false;
            if (item.kind != KeyedArchive::StreamItem::Undefined &&
                (item.kind != KeyedArchive::StreamItem::Text || item.text != kClass))
                classProblem = otherClass;
        } else if (isText && !seenFields && key == QLatin1StringView("fields")) {
            seenFields = true;
            if (!reader.isArray()) {
                if (!KeyedArchive::readItem(reader, item))
                    return false;
                if (item.kind != KeyedArchive::StreamItem::Undefined)
                    fieldsProblem = notAList;
                continue;
            }
            if (!reader.enterContainer())
                return false;
            for (int i = 0; reader.hasNext(); ++i) {
                if (!KeyedArchive::readItem(reader, item))
                    return false;
                if (fieldsProblem != none)
                    continue;
                if (item.kind != KeyedArchive::StreamItem::Text)
                    fieldsProblem = notText;
                else if (i < kFieldCount) {
                    if (item.text.contains(kSeparator))
                        fieldsProblem = caret;
                    else if (!item.text.isEmpty())
                        texts[i] = std::move(item.text);
                }
            }
            if (!reader.leaveContainer())
                return false;
        } else if (!KeyedArchive::skipItem(reader)) {
            return false;
        }
    }
    if (!reader.leaveContainer())
        return false;
    const Problem problem = classProblem != none ? classProblem : fieldsProblem;
    if (problem == none) {
        out.emplace().adopt(texts);
        return true;
    }
    static const char* const details[] = {"", "The archive holds another class.", "\"fields\" is not a list.",
                                          "\"fields\" holds something other than text.",
                                          "An exchange text contains \"^\"."};
    out.reset();
    failWith(&refusal, QStringLiteral("Invalid exchange archive"), QString::fromUtf8(details[problem]));
    return true;
}

QByteArray Exchange::archive() const
{
    QCborMap m = toCbor();
    m.remove(QStringLiteral("$class"));
    return KeyedArchive::encode(kClass, m);
}

std::optional<Exchange> Exchange::unarchive(const QByteArray& data, QLError* error)
{
    const auto map = KeyedArchive::decode(data, kClass, error, kMaxArchiveBytes);
    if (!map)
        return std::nullopt;
    return fromCbor(*map, error);
}
