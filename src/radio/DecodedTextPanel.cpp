/*
 * Received text goes through the character filter and sent text gains a line feed; both end in
 * append, which trims the oldest text, adds to the runs and reports the change. m_length mirrors
 * the summed size of m_runs, so code that alters the runs has to alter it too and emit textChanged
 * with the number of characters lost at the front. Typed lines go to the radio the hub returns for
 * 2, and the word functions pass their result to hooks that may be unset.
 */
#include "radio/DecodedTextPanel.h"

#include "radio/RadioController.h"

DecodedTextPanel::DecodedTextPanel(RadioController* hub, QObject* parent) : QObject(parent), m_hub(hub) {}

QString DecodedTextPanel::filteredDecodedText(const QString& text)
{
    static const QString removed = QStringLiteral(")+',#$*.=:(@-");
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!removed.contains(c))
            out.append(c);
    return out;
}

void DecodedTextPanel::didReceiveDecodedText(const QString& text)
{
    if (text.isEmpty())
        return;
    append(filteredDecodedText(text), false);
}

void DecodedTextPanel::didSendText(const QString& text)
{
    if (text.isEmpty())
        return;
    append(text + QLatin1Char('\n'), true);
}

// Trimming comes before the new text goes in, so one long append can leave the panel above kTrimAt
// until the next one. With runs of 3000, 4000 and 3500 characters (10500), the first goes whole,
// the second loses 2000, removed is 5000 and 5500 remain.
void DecodedTextPanel::append(const QString& text, bool sent)
{
    qsizetype removed = 0;
    if (m_length >= kTrimAt) {
        // Drop the oldest characters, run by run.
        qsizetype toDrop = kTrimCount;
        while (toDrop > 0 && !m_runs.isEmpty()) {
            Run& first = m_runs.first();
            if (first.text.size() <= toDrop) {
                toDrop -= first.text.size();
                removed += first.text.size();
                m_runs.removeFirst();
            } else {
                first.text.remove(0, toDrop);
                removed += toDrop;
                toDrop = 0;
            }
        }
        m_length -= removed;
    }
    if (!m_runs.isEmpty() && m_runs.last().sent == sent)
        m_runs.last().text += text;
    else
        m_runs.append({text, sent});
    m_length += text.size();
    emit textChanged(removed);
}

QString DecodedTextPanel::receiveText() const
{
    QString out;
    out.reserve(m_length);
    for (const Run& r : m_runs)
        out += r.text;
    return out;
}

void DecodedTextPanel::clearReceiveText()
{
    const qsizetype removed = m_length;
    m_runs.clear();
    m_length = 0;
    emit textChanged(removed);
}

void DecodedTextPanel::sendText(const QString& line)
{
    Radio* r = m_hub ? m_hub->radio(2) : nullptr;
    const QString withReturn = QString(QChar(13)) + line;
    // SendDataString is preferred and takes an empty line too, which then goes out as a bare
    // carriage return; SendDataMessage is used just for a line with text.
    if (r && r->respondsTo(RadioOp::SendDataString)) {
        r->sendDataString(withReturn);
        didSendText(line);
    } else if (!line.isEmpty() && r && r->respondsTo(RadioOp::SendDataMessage)) {
        r->sendDataMessage(withReturn);
        didSendText(line);
    }
    emit sendLineCleared();
    if (m_hooks.makeCurrentLogKey)
        m_hooks.makeCurrentLogKey();
}

QString DecodedTextPanel::wordOfSelection(const QString& selection)
{
    QString word = selection.trimmed();
    const qsizetype space = word.indexOf(QLatin1Char(' '));
    if (space >= 0)
        word.truncate(space);
    return word.toUpper();
}

void DecodedTextPanel::grabSelectedWordIntoLog(const QString& selection)
{
    if (selection.isEmpty())
        return;
    if (m_hooks.fillFocusedEntryField)
        m_hooks.fillFocusedEntryField(wordOfSelection(selection));
    if (m_hooks.makeCurrentLogKey)
        m_hooks.makeCurrentLogKey();
}

void DecodedTextPanel::doubleClickedWord(const QString& word)
{
    if (word.isEmpty())
        return;
    if (m_hooks.fillCallField)
        m_hooks.fillCallField(word.toUpper());
    if (m_hooks.makeCurrentLogKey)
        m_hooks.makeCurrentLogKey();
}
