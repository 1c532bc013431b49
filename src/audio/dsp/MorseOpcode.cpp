/*
 * Holds one instruction of a Morse stream (text, delay, mute or audio parameters) and splits it,
 * on first request, into uops that are encoded separately. The opcode owns its uops, and the
 * references it gives out keep the whole opcode alive. Text can be edited afterwards: setText()
 * exchanges only the uops at the given positions, returns those that dropped out and notifies the
 * delegate. One mutex guards the text and the uop list, while each uop has its own for the sample
 * buffer.
 */
#include "audio/dsp/MorseOpcode.h"

#include "audio/AudioLogging.h"

QString MorseOpcodeAudioParams::description() const
{
    // Variadic arguments are not converted to fit the format, so the casts make them match %ld, %f
    // and %p exactly.
    return QString::asprintf("WPM=%ld, Pitch=%ld, Amplitude=%.01f, Fist=%ld, HFModel=%p", long(wpm), long(pitch),
                             double(amplitude), long(fist), static_cast<const void*>(hfModel.get()));
}

MorseOpcodeRef MorseOpcode::initWithType(uint64_t type, const QString& text, double delay, bool muted,
                                         const MorseOpcodeAudioParams* params, std::shared_ptr<void> userObject)
{
    // The object must be held by a shared pointer from the start, because refTo() and setText()
    // call shared_from_this().
    MorseOpcodeRef op(new MorseOpcode);
    op->m_type = type;
    op->m_text = text;
    op->m_delay = delay;
    op->m_mute = muted;
    // The parameters are copied, so the caller's object need not outlive the call; null leaves the
    // defaults.
    if (params)
        op->m_audioParams = *params;
    op->m_userObject = std::move(userObject);
    op->m_uuid = QUuid::createUuid();
    return op;
}

MorseOpcodeRef MorseOpcode::opcodeWithText(const QString& text, std::shared_ptr<void> userObject)
{
    return initWithType(Text, text, 0, false, nullptr, std::move(userObject));
}

MorseOpcodeRef MorseOpcode::opcodeWithDelay(double seconds, std::shared_ptr<void> userObject)
{
    return initWithType(Delay, QString(), seconds, false, nullptr, std::move(userObject));
}

MorseOpcodeRef MorseOpcode::opcodeWithMute(bool mute, std::shared_ptr<void> userObject)
{
    return initWithType(Mute, QString(), 0, mute, nullptr, std::move(userObject));
}

MorseOpcodeRef MorseOpcode::opcodeWithAudioParams(const MorseOpcodeAudioParams& params, std::shared_ptr<void> userObject)
{
    return initWithType(AudioParams, QString(), 0, false, &params, std::move(userObject));
}

MorseOpcode::~MorseOpcode() = default;

// Returns a copy taken under the lock, as setText() may replace the string from another thread.
QString MorseOpcode::text() const
{
    std::lock_guard lock(m_mutex);
    return m_text;
}

// Held weakly, so the opcode does not keep its delegate alive; setText() skips the call once the
// delegate is gone.
void MorseOpcode::setDelegate(std::weak_ptr<MorseOpcodeDelegate> delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

// The caller must hold m_mutex. Uops replaced later stay in m_owned, because references given out
// earlier share ownership of the opcode and not of the single uop; freeing a replaced uop would
// leave them dangling.
MorseOpcodeUop* MorseOpcode::makeUopLocked(uint64_t nsDelay, char16_t character, const MorseOpcodeAudioParams* params)
{
    m_owned.push_back(std::unique_ptr<MorseOpcodeUop>(new MorseOpcodeUop(this, nsDelay, character, params)));
    return m_owned.back().get();
}

// Points at the uop but shares the opcode's ownership count, so a holder of a single uop keeps the
// opcode and all its uops alive.
MorseUopRef MorseOpcode::refTo(MorseOpcodeUop* uop) { return MorseUopRef(shared_from_this(), uop); }

// Must run after every change of m_uops, since the encoder starts and ends its in-flight tracking
// by the first and last flags. A lone uop is both first and last. The fields are atomic and can be
// read without the mutex.
void MorseOpcode::renumberLocked()
{
    for (size_t i = 0; i < m_uops.size(); ++i) {
        m_uops[i]->m_isFirst.store(i == 0, std::memory_order_release);
        m_uops[i]->m_isLast.store(i + 1 == m_uops.size(), std::memory_order_release);
        m_uops[i]->m_characterIndex.store(i, std::memory_order_release);
    }
}

// Runs once per opcode, with m_mutex held; later calls return at once, so edits made by setText()
// are not overwritten.
void MorseOpcode::expandLocked()
{
    if (m_expanded)
        return;
    m_expanded = true;
    switch (m_type) {
    case Text:
        if (m_text.isEmpty()) {
            // Empty text still gets one uop, with character 0, so the opcode has a first and a
            // last uop to pass through the encoder, which renders it to no samples.
            m_uops.push_back(makeUopLocked(0, 0, nullptr));
        } else {
            // Goes by UTF-16 units: a character outside the basic plane becomes two surrogate
            // uops, and the encoder refuses both.
            for (QChar c : m_text)
                m_uops.push_back(makeUopLocked(0, c.unicode(), nullptr));
        }
        break;
    case Delay:
        // Seconds become whole nanoseconds, 0.5 giving 500000000; a negative delay becomes 0.
        m_uops.push_back(makeUopLocked(m_delay > 0 ? uint64_t(m_delay * 1e9) : 0, 0, nullptr));
        break;
    case Mute:
        m_uops.push_back(makeUopLocked(0, 0, nullptr));
        break;
    case AudioParams:
        m_uops.push_back(makeUopLocked(0, 0, &m_audioParams));
        break;
    default:
        break;
    }
    renumberLocked();
}

std::vector<MorseUopRef> MorseOpcode::uops()
{
    std::lock_guard lock(m_mutex);
    expandLocked();
    std::vector<MorseUopRef> list;
    list.reserve(m_uops.size());
    for (MorseOpcodeUop* u : m_uops)
        list.push_back(refTo(u));
    return list;
}

int MorseOpcode::uopCount()
{
    std::lock_guard lock(m_mutex);
    expandLocked();
    return int(m_uops.size());
}

// The indices must name each position that differs between the old and new text, since an unlisted
// position keeps its old uop. From "ABC", "AXC" with {1} replaces and returns B, "ABCD" with {3}
// appends D, and "A" with {1, 2} removes and returns B and C.
std::vector<MorseUopRef> MorseOpcode::setText(const QString& newText, const std::set<uint64_t>& indices)
{
    std::vector<MorseUopRef> reported;
    QString oldText;
    std::shared_ptr<MorseOpcodeDelegate> delegate;
    {
        std::lock_guard lock(m_mutex);
        expandLocked();
        const std::vector<MorseOpcodeUop*> before = m_uops;
        const uint64_t countBefore = before.size();
        const uint64_t length = uint64_t(newText.size());
        if (!newText.isEmpty()) {
            std::vector<MorseOpcodeUop*> copy = before;
            // The set runs in ascending order, which the edits rely on: appended characters land
            // in text order, and all replacements come before the first removal, so copy[i] is
            // still the uop at position i.
            for (uint64_t i : indices) {
                MorseOpcodeUop* newUop = i < length ? makeUopLocked(0, newText.at(qsizetype(i)).unicode(), nullptr) : nullptr;
                MorseOpcodeUop* oldUop = i < countBefore ? before[i] : nullptr;
                if (i >= countBefore) {
                    if (!newUop) {
                        qCWarning(lcAudio, "Error: newUop (append) should never be nil for idx=%ld, text=%s", long(i),
                                  qUtf8Printable(newText));
                        continue;
                    }
                    copy.push_back(newUop);
                } else if (i < length) {
                    if (!newUop || i >= copy.size()) {
                        qCWarning(lcAudio, "Error: newUop (replace) should never be nil for idx=%ld, text=%s", long(i),
                                  qUtf8Printable(newText));
                        continue;
                    }
                    reported.push_back(refTo(copy[i]));
                    copy[i] = newUop;
                } else {
                    if (!oldUop) {
                        qCWarning(lcAudio, "Error: oldUop should never be nil for idx=%ld, text=%s", long(i),
                                  qUtf8Printable(newText));
                        continue;
                    }
                    reported.push_back(refTo(oldUop));
                    // Removes by pointer, as earlier removals have already shifted the positions
                    // in copy.
                    std::erase(copy, oldUop);
                }
            }
            m_uops = std::move(copy);
        } else {
            // Clearing the text requires index 0 to be listed; without it the call changes nothing
            // and the delegate is not told.
            if (!indices.contains(0))
                return reported;
            for (uint64_t i : indices)
                if (i < countBefore)
                    reported.push_back(refTo(before[i]));
            // The same character-0 placeholder that expandLocked() makes for empty text.
            m_uops = {makeUopLocked(0, 0, nullptr)};
        }
        renumberLocked();
        oldText = m_text;
        m_text = newText;
        // Takes a strong reference under the lock, so the delegate cannot be destroyed between
        // here and the call.
        delegate = m_delegate.lock();
    }
    // Called after the mutex is released, so the delegate may use text() or uops(), which take the
    // same mutex.
    if (delegate)
        delegate->textChangedForOpcode(shared_from_this(), oldText, newText);
    return reported;
}

QString MorseOpcode::description() const
{
    const QString name = QStringLiteral("MorseOpcode");
    switch (m_type) {
    case Text:
        return QStringLiteral("[%1]::Text text=%2").arg(name, text());
    case Delay:
        return QStringLiteral("[%1]::Delay delay=%2").arg(name).arg(m_delay);
    case Mute:
        return QStringLiteral("[%1]::Mute enable=%2").arg(name, m_mute ? QStringLiteral("YES") : QStringLiteral("NO"));
    case AudioParams:
        return QStringLiteral("[%1]::AudioParams params=%2").arg(name, m_audioParams.description());
    default:
        return QStringLiteral("[%1]::UNKNOWN").arg(name);
    }
}

// The parent is a plain pointer because the opcode owns the uop; an owning pointer back would form
// a cycle.
MorseOpcodeUop::MorseOpcodeUop(MorseOpcode* parent, uint64_t nsDelay, char16_t character,
                               const MorseOpcodeAudioParams* params)
    : m_parent(parent), m_character(character), m_nsDelay(nsDelay)
{
    if (params) {
        m_hasParams = true;
        m_audioParams = *params;
    }
}

QString MorseOpcodeUop::text() const { return QStringLiteral("'%1'").arg(QChar(m_character)); }

QString MorseOpcodeUop::description() const
{
    const QString name = QStringLiteral("MorseOpcodeUop");
    switch (type()) {
    case MorseOpcode::Text:
        return QStringLiteral("[%1]::Text text=%2").arg(name, text());
    case MorseOpcode::Delay:
        return QStringLiteral("[%1]::Delay delay=%2").arg(name).arg(delay());
    case MorseOpcode::Mute:
        return QStringLiteral("[%1]::Mute enable=%2").arg(name, mute() ? QStringLiteral("YES") : QStringLiteral("NO"));
    case MorseOpcode::AudioParams:
        return QStringLiteral("[%1]::AudioParams params=%2").arg(name, m_audioParams.description());
    default:
        return QStringLiteral("[%1]::UNKNOWN").arg(name);
    }
}

// Gives 0 both before rendering and for uops that render to nothing.
uint64_t MorseOpcodeUop::sampleCount() const
{
    std::lock_guard lock(m_samplesMutex);
    return m_samples ? m_samples->size() : 0;
}

// The caller shares the buffer, which therefore survives a later setSamples().
MorseSamples MorseOpcodeUop::samples() const
{
    std::lock_guard lock(m_samplesMutex);
    return m_samples;
}

void MorseOpcodeUop::setSamples(MorseSamples samples)
{
    // Declared before the lock so that it is destroyed after the unlock: if this was the last
    // reference, the old buffer is freed without making readers wait.
    MorseSamples old;
    std::lock_guard lock(m_samplesMutex);
    old = std::move(m_samples);
    m_samples = std::move(samples);
}
