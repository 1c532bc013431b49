#pragma once
#include <utility>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

// A multiplier key as the rules make it: its text built on the stack (a look-up of it allocates
// nothing) or, for a caller that keeps it, straight into a text; or a text the rules hold
// already (a code that is its own key), shared. Null until made, and when the rules give no key.
class RulesKey {
public:
    // Where a key is built: on the stack for a look-up, or straight into a text for a caller
    // that keeps it.
    enum class For : quint8 { lookUp, keeping };
    explicit RulesKey(For use = For::lookUp) : m_keeping(use == For::keeping) {}

    bool isNull() const { return m_state == State::null; }
    bool isEmpty() const { return view().isEmpty(); }
    QStringView view() const
    {
        return m_state == State::built ? QStringView(m_built.constData(), m_built.size())
                                       : QStringView(m_shared);
    }
    // The key as a text of its own: the shared one as it is, a built one copied once.
    QString toString() const
    {
        if (m_state == State::built)
            return QString(reinterpret_cast<const QChar*>(m_built.constData()), m_built.size());
        return m_shared;
    }

    // toString(), leaving this key null.
    QString take()
    {
        QString text = m_state == State::built ? toString() : std::move(m_shared);
        setNull();
        return text;
    }

    void setNull()
    {
        m_state = State::null;
        m_shared = QString();
    }
    // The key is text (null text: no key).
    void share(const QString& text)
    {
        m_shared = text;
        m_state = text.isNull() ? State::null : State::shared;
    }
    // Room for a key of size characters, written by the caller.
    char16_t* build(qsizetype size)
    {
        if (m_keeping) {
            m_shared = QString(size, Qt::Uninitialized);
            m_state = State::shared;
            return reinterpret_cast<char16_t*>(m_shared.data());
        }
        m_shared = QString();
        m_built.resize(size);
        m_state = State::built;
        return m_built.data();
    }

private:
    enum class State : quint8 { null, shared, built };
    QVarLengthArray<char16_t, 48> m_built;
    QString m_shared;
    State m_state = State::null;
    bool m_keeping = false;
};
