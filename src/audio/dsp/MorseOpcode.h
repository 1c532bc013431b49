#pragma once
// What a simulated station asks its Morse source to send: a text, a pause, a mute switch or new
// audio parameters. An opcode expands into micro-operations (uops), one per UTF-16 code unit of
// a text, each rendered to samples ahead of playback.
//
// Ownership: an opcode is held by shared pointer; its uops belong to it (also those a text
// replacement has taken out of its list) and are handed out as shared pointers that keep the
// opcode alive, so a uop and its parent always go together.
#include <QString>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class Model;
class MorseOpcode;
class MorseOpcodeUop;
using MorseOpcodeRef = std::shared_ptr<MorseOpcode>;
using MorseUopRef = std::shared_ptr<MorseOpcodeUop>;
using MorseSamples = std::shared_ptr<const std::vector<float>>;

struct MorseOpcodeAudioParams {
    uint64_t wpm = 18;
    uint64_t pitch = 400;
    float amplitude = 1.0f;
    uint64_t fist = 0; // carried and printed; every element has exact timing
    std::shared_ptr<Model> hfModel; // shared by every copy: its fading runs on, never duplicated

    QString description() const;
};

class MorseOpcodeDelegate {
public:
    virtual ~MorseOpcodeDelegate() = default;
    virtual void textChangedForOpcode(const MorseOpcodeRef& opcode, const QString& oldText, const QString& newText) = 0;
};

class MorseOpcode : public std::enable_shared_from_this<MorseOpcode> {
public:
    enum Type : uint64_t { Text = 0, Delay = 1, Mute = 2, AudioParams = 3 };

    static MorseOpcodeRef opcodeWithText(const QString& text, std::shared_ptr<void> userObject = {});
    static MorseOpcodeRef opcodeWithDelay(double seconds, std::shared_ptr<void> userObject = {});
    static MorseOpcodeRef opcodeWithMute(bool mute, std::shared_ptr<void> userObject = {});
    static MorseOpcodeRef opcodeWithAudioParams(const MorseOpcodeAudioParams& params,
                                                std::shared_ptr<void> userObject = {});
    static MorseOpcodeRef initWithType(uint64_t type, const QString& text, double delay, bool muted,
                                       const MorseOpcodeAudioParams* params, std::shared_ptr<void> userObject);
    ~MorseOpcode();
    MorseOpcode(const MorseOpcode&) = delete;
    MorseOpcode& operator=(const MorseOpcode&) = delete;

    const QUuid& uuid() const { return m_uuid; }
    uint64_t type() const { return m_type; }
    QString text() const;
    double delay() const { return m_delay; }
    bool mute() const { return m_mute; }
    const MorseOpcodeAudioParams& audioParams() const { return m_audioParams; }
    const std::shared_ptr<void>& userObject() const { return m_userObject; }
    void setDelegate(std::weak_ptr<MorseOpcodeDelegate> delegate);

    // The uop list, expanded on first request.
    std::vector<MorseUopRef> uops();
    int uopCount();
    // Replaces the characters at the given indices by those of newText; returns the uops
    // replaced or removed, in the order reported.
    std::vector<MorseUopRef> setText(const QString& newText, const std::set<uint64_t>& indices);
    QString description() const;

private:
    MorseOpcode() = default;
    void expandLocked();
    MorseOpcodeUop* makeUopLocked(uint64_t nsDelay, char16_t character, const MorseOpcodeAudioParams* params);
    MorseUopRef refTo(MorseOpcodeUop* uop);
    void renumberLocked();

    QUuid m_uuid;
    uint64_t m_type = Text;
    QString m_text;
    double m_delay = 0;
    bool m_mute = false;
    MorseOpcodeAudioParams m_audioParams;
    std::shared_ptr<void> m_userObject;
    std::weak_ptr<MorseOpcodeDelegate> m_delegate;
    mutable std::mutex m_mutex;
    bool m_expanded = false;
    std::vector<MorseOpcodeUop*> m_uops;                  // the current list
    std::vector<std::unique_ptr<MorseOpcodeUop>> m_owned; // every uop ever made for this opcode
};

// One unit of playback: one character of a text, or the whole of another opcode.
class MorseOpcodeUop {
public:
    MorseOpcode* parent() const { return m_parent; }
    MorseOpcodeRef parentRef() const { return m_parent->shared_from_this(); }
    uint64_t type() const { return m_parent->type(); }
    double delay() const { return m_parent->delay(); }
    bool mute() const { return m_parent->mute(); }
    const std::shared_ptr<void>& userObject() const { return m_parent->userObject(); }
    QString text() const;
    QString description() const;

    char16_t character() const { return m_character; }
    uint64_t characterIndex() const { return m_characterIndex.load(std::memory_order_acquire); }
    bool isFirstUop() const { return m_isFirst.load(std::memory_order_acquire); }
    bool isLastUop() const { return m_isLast.load(std::memory_order_acquire); }
    uint64_t nsDelay() const { return m_nsDelay; }
    const MorseOpcodeAudioParams* audioParams() const { return m_hasParams ? &m_audioParams : nullptr; }

    // The rendered audio: set by the encoder, replaced when the uop is rendered again.
    uint64_t sampleCount() const;
    MorseSamples samples() const;
    void setSamples(MorseSamples samples);

private:
    friend class MorseOpcode;
    MorseOpcodeUop(MorseOpcode* parent, uint64_t nsDelay, char16_t character, const MorseOpcodeAudioParams* params);

    MorseOpcode* m_parent;
    char16_t m_character;
    std::atomic<uint64_t> m_characterIndex{0};
    std::atomic<bool> m_isFirst{true};
    std::atomic<bool> m_isLast{true};
    uint64_t m_nsDelay;
    bool m_hasParams = false;
    MorseOpcodeAudioParams m_audioParams;
    mutable std::mutex m_samplesMutex; // never taken on the render thread
    MorseSamples m_samples;
};
