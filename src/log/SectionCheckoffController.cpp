/*
 * Builds a flat row list from the section table, title rows and section rows mixed, with a hash
 * from code to row. Worked marks come from the attached feed in two ways: a bulk read of its
 * worked codes when the table or the feed changes, and its signals for single QSOs and resets.
 * Listeners hear of a rebuild or reset through labelsReset, and of one changed row through
 * labelChanged.
 */
#include "log/SectionCheckoffController.h"

#include <algorithm>
#include <map>
#include <QtDebug>

#include "log/CheckSheet.h"

SectionCheckoffController::SectionCheckoffController(QObject* parent) : QObject(parent) {}

void SectionCheckoffController::setSections(const RegionTable& sections)
{
    std::map<QString, QStringList> groups; // title -> codes
    QStringList untitled;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        if (!it.value())
            continue;
        if (it.value()->area.isEmpty())
            untitled.append(it.key());
        else
            groups[it.value()->area].append(it.key());
    }
    // U+00FF sorts after titles that begin with ASCII letters; it is replaced by "Other" when the
    // label is made.
    if (!untitled.isEmpty())
        groups[QStringLiteral("\xff")] = untitled; // last
    m_labels.clear();
    m_index.clear();
    for (auto& [title, codes] : groups) {
        m_labels.append(Label{QString(), title == u"\xff" ? QStringLiteral("Other") : title, kTitleTag, false});
        std::sort(codes.begin(), codes.end());
        for (const QString& code : std::as_const(codes)) {
            // The size before the append is the row this label gets: with the first title in row
            // 0, its first code is 1.
            m_index.insert(code, int(m_labels.size()));
            m_labels.append(Label{code, code, 0, false});
        }
    }
    if (m_feed)
        for (const QString& code : m_feed->workedSections())
            if (const int i = indexOfSection(code); i >= 0)
                m_labels[i].worked = true;
    emit labelsReset();
}

void SectionCheckoffController::attach(SectionCheckoff* feed)
{
    // Without this a replaced feed would go on marking rows.
    if (m_feed)
        disconnect(m_feed, nullptr, this, nullptr);
    m_feed = feed;
    for (Label& l : m_labels)
        l.worked = false;
    if (feed) {
        connect(feed, &SectionCheckoff::highlightingReset, this, &SectionCheckoffController::resetHighlighting);
        connect(feed, &SectionCheckoff::sectionWorked, this, &SectionCheckoffController::didWorkSection);
        for (const QString& code : feed->workedSections())
            if (const int i = indexOfSection(code); i >= 0)
                m_labels[i].worked = true;
    }
    emit labelsReset();
}

void SectionCheckoffController::resetHighlighting()
{
    for (Label& l : m_labels)
        if (l.tag != kTitleTag)
            l.worked = false;
    emit labelsReset();
}

void SectionCheckoffController::didWorkSection(const QString& code)
{
    const int i = indexOfSection(code);
    if (i < 0) {
        qWarning("%s failed to match section code: %s", "-[SectionCheckoffWindowController didWorkSection:]",
                 qUtf8Printable(code));
        return;
    }
    // A second QSO in the same section changes no row, so nothing is emitted.
    if (m_labels.at(i).worked)
        return;
    m_labels[i].worked = true;
    emit labelChanged(i);
}
