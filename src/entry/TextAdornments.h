#pragma once
// The fonts and colours that show a call's standing (buddy, duplicate, needed or possible
// multiplier, needed or zero-point QSO), built from the settings and changed live from the
// preferences, and the display state of a QSO.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include "entry/EntryFields.h"

class TextAdornments {
public:
    enum State : int {
        Buddy = 0,
        BuddyDuplicate = 1,
        WorkedBefore = 2,
        NeededMultiplier = 3,
        PossibleMultiplier = 4,
        NeededQso = 5,
        ZeroPointQso = 6,
        Plain = 7,
    };
    enum Family : int { BuddyFamily, WorkedBeforeFamily, NeededMultiplierFamily, PossibleMultiplierFamily,
                        NeededQsoFamily, ZeroPointFamily, MonoFamily, FamilyCount };

    static TextAdornments& sharedTextAdornments();

    double largeFontSize = 16;
    double regularFontSize = 13;
    double smallFontSize = 11;
    // The weight names the preferences offer, lightest first.
    static const QStringList& styles();
    static QFont::Weight weightForWeightName(const QString& name);

    static int neededStateForQso(const TransientQso& q);
    // size 0 small, 1 regular, 2 large; a default font (QFont()) with valid false otherwise.
    QFont fontForQso(const TransientQso& q, int size, bool* valid = nullptr) const;
    QColor colorForQso(const TransientQso& q) const;
    // Font and colour of a QSO in the small lists: rovers in the small possible-multiplier style.
    std::pair<QFont, QColor> stringAttributesForQso(const TransientQso& q) const;

    QFont italicMonoOfSize(double size, QFont::Weight weight) const;
    QFont monoOfSize(double size, QFont::Weight weight) const;

    QFont familyFont(Family f, int size) const { return m_fonts[f][qBound(0, size, 2)]; }
    QFont monoSmallFont() const { return m_fonts[MonoFamily][0]; }
    QFont monoRegularFont() const { return m_fonts[MonoFamily][1]; }
    QFont monoLargeFont() const { return m_fonts[MonoFamily][2]; }
    QFont logTableFont() const { return m_fonts[MonoFamily][2]; }
    QFont promptFont() const { return m_promptFont; }
    QFont qsoEntryFont() const { return m_qsoEntryFont; }

    QColor buddyColor() const { return m_colors[0]; }
    QColor workedBeforeColor() const { return m_colors[1]; }
    QColor neededMultiplierColor() const { return m_colors[2]; }
    QColor possibleMultiplierColor() const { return m_colors[3]; }
    QColor neededQsoColor() const { return m_colors[4]; }
    QColor zeroPointQsoColor() const { return m_colors[5]; }
    QColor partialMatchUnderlineColor() const { return m_colors[6]; }
    QColor entryFieldHighlightBackgroundColor() const { return m_colors[7]; }
    static QColor textColor() { return QColor(Qt::black); }

    // The preferences' colour wells, by tag 1 to 8; other tags do nothing. Stores the colour.
    void changeColor(int tag, const QColor& color);
    // The preferences' weight pop-ups, by tag 1 to 7; other tags do nothing. Stores nothing.
    void changeFontWeight(int tag, const QString& weightName);

    // Rebuilds fonts and colours from the settings.
    void initializeFonts();
    void initializeColors();

    // The settings key of a colour tag (1 to 8); empty otherwise.
    static QString colorKeyForTag(int tag);
    static QByteArray archiveColor(const QColor& c);

private:
    TextAdornments();
    void p_buildFamily(Family f, QFont::Weight w, bool italic);

    QFont m_fonts[FamilyCount][3];
    QFont m_promptFont, m_qsoEntryFont;
    QColor m_colors[8];
};
