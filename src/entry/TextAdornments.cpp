/*
 * Keeps ready-made fonts and colours for the standings of a QSO and picks between them. The shared
 * object reads the settings once per settings store and fills a table of fonts by family and size
 * and an array of colours by tag. A lookup first reduces the QSO to one state by a fixed priority,
 * then maps that state to a font family and, separately, to a colour. Changes from the preferences
 * overwrite the same tables, so later lookups see them, but fonts and colours already handed out
 * are copies and stay as they were.
 */
#include "entry/TextAdornments.h"

#include "entry/Buddies.h"
#include "platform/ArchivedColor.h"
#include "platform/UserDefaults.h"

#include <QFontDatabase>

namespace {
// key is the settings name a colour is stored under, systemName the built-in colour used when no
// stored one can be read. The order of the array is shared with m_colors, the colour getters and
// the preference tags, so an entry moved alone would pair a colour with the wrong getter.
struct ColorKey {
    const char* key;
    const char* systemName;
};
// By tag - 1.
constexpr ColorKey kColorKeys[8] = {
    {"ColorForBuddy", "systemPurple"},
    {"ColorForWorkedBefore", "systemRed"},
    {"ColorForNeededMultiplier", "systemGreen"},
    {"ColorForPossibleMultiplier", "systemYellow"},
    {"ColorForNeededQso", "systemMint"},
    {"ColorForNotNeededQso", "systemGray"},
    {"PartialMatchUnderlineColorV3", "systemRed"},
    {"EntryFieldHighlightColorV3", "unemphasizedSelectedTextBackgroundColor"},
};

QColor toQColor(const ArchivedColor& a) { return QColor(a.red, a.green, a.blue, a.alpha); }

// A duplicate buddy takes the worked-before font, which is italic, while colorForQso still gives
// it the buddy colour, so both facts show at once. Plain falls to the default.
int familyOfState(int state)
{
    switch (state) {
    case TextAdornments::Buddy: return TextAdornments::BuddyFamily;
    case TextAdornments::BuddyDuplicate:
    case TextAdornments::WorkedBefore: return TextAdornments::WorkedBeforeFamily;
    case TextAdornments::NeededMultiplier: return TextAdornments::NeededMultiplierFamily;
    case TextAdornments::PossibleMultiplier: return TextAdornments::PossibleMultiplierFamily;
    case TextAdornments::NeededQso: return TextAdornments::NeededQsoFamily;
    case TextAdornments::ZeroPointQso: return TextAdornments::ZeroPointFamily;
    default: return TextAdornments::MonoFamily;
    }
}
} // namespace

TextAdornments& TextAdornments::sharedTextAdornments()
{
    // Never deleted, so the returned reference stays valid until the process ends.
    static TextAdornments* shared = new TextAdornments();
    static UserDefaults* built = nullptr;
    UserDefaults* store = &UserDefaults::standard();
    if (built != store) {
        // First use, or a new settings store: build from its values.
        built = store;
        // A new store may be allocated at the address of a destroyed one. Without this reset the
        // pointer comparison would then find them equal and keep the old fonts and colours.
        QObject::connect(store, &QObject::destroyed, [] { built = nullptr; });
        shared->initializeFonts();
        shared->initializeColors();
    }
    return *shared;
}

TextAdornments::TextAdornments() = default;

const QStringList& TextAdornments::styles()
{
    static const QStringList s = {QStringLiteral("Ultra Light"), QStringLiteral("Thin"),  QStringLiteral("Light"),
                                  QStringLiteral("Regular"),     QStringLiteral("Medium"), QStringLiteral("Semibold"),
                                  QStringLiteral("Bold"),        QStringLiteral("Heavy"),  QStringLiteral("Black")};
    return s;
}

QFont::Weight TextAdornments::weightForWeightName(const QString& name)
{
    // Parallel to styles(): both lists must keep the same length and order. "Semibold" is at index
    // 5 and gives DemiBold; a name not in the list, such as an empty one, gives Normal.
    static const QFont::Weight weights[9] = {QFont::Thin,     QFont::ExtraLight, QFont::Light,
                                             QFont::Normal,   QFont::Medium,     QFont::DemiBold,
                                             QFont::Bold,     QFont::ExtraBold,  QFont::Black};
    const qsizetype i = styles().indexOf(name);
    return i < 0 ? QFont::Normal : weights[i];
}

QFont TextAdornments::monoOfSize(double size, QFont::Weight weight) const
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(size);
    f.setWeight(weight);
    return f;
}

QFont TextAdornments::italicMonoOfSize(double size, QFont::Weight weight) const
{
    QFont f = monoOfSize(size, weight);
    f.setItalic(true);
    return f;
}

// Fills all three sizes of one family. The column order small, regular, large is what the size
// arguments 0, 1 and 2 index.
void TextAdornments::p_buildFamily(Family f, QFont::Weight w, bool italic)
{
    const double sizes[3] = {smallFontSize, regularFontSize, largeFontSize};
    for (int i = 0; i < 3; ++i)
        m_fonts[f][i] = italic ? italicMonoOfSize(sizes[i], w) : monoOfSize(sizes[i], w);
}

void TextAdornments::initializeFonts()
{
    UserDefaults& d = UserDefaults::standard();
    auto weight = [&](const char* key) { return weightForWeightName(d.string(QLatin1String(key))); };
    p_buildFamily(MonoFamily, QFont::Normal, false);
    m_promptFont = monoOfSize(18, QFont::Medium);
    m_qsoEntryFont = monoOfSize(largeFontSize, weight("QsoEntryFontStyle"));
    p_buildFamily(BuddyFamily, weight("BuddyFontStyle"), false);
    // Worked-before and zero-point are the italic families. changeFontWeight passes the same
    // flags, so a new weight keeps the slant.
    p_buildFamily(WorkedBeforeFamily, weight("WorkedBeforeFontStyle"), true);
    p_buildFamily(NeededMultiplierFamily, weight("NeededMultiplierFontStyle"), false);
    p_buildFamily(NeededQsoFamily, weight("NeededQsoFontStyle"), false);
    p_buildFamily(ZeroPointFamily, weight("NotNeededQsoFontStyle"), true);
    p_buildFamily(PossibleMultiplierFamily, weight("PossibleMultiplierFontStyle"), false);
}

void TextAdornments::initializeColors()
{
    UserDefaults& d = UserDefaults::standard();
    for (int i = 0; i < 8; ++i) {
        // The built-in colour first, so an archive that cannot be read leaves it.
        m_colors[i] = toQColor(ArchivedColor::system(QLatin1String(kColorKeys[i].systemName)));
        const auto stored = ArchivedColor::unarchive(d.data(QLatin1String(kColorKeys[i].key)));
        if (stored)
            m_colors[i] = toQColor(*stored);
    }
}

QString TextAdornments::colorKeyForTag(int tag)
{
    return (tag >= 1 && tag <= 8) ? QLatin1String(kColorKeys[tag - 1].key) : QString();
}

QByteArray TextAdornments::archiveColor(const QColor& c)
{
    return ArchivedColor{QString(), c.red(), c.green(), c.blue(), c.alpha()}.archive();
}

void TextAdornments::changeColor(int tag, const QColor& color)
{
    if (tag < 1 || tag > 8 || !color.isValid())
        return;
    m_colors[tag - 1] = color;
    UserDefaults::standard().setValue(colorKeyForTag(tag), archiveColor(color));
}

void TextAdornments::changeFontWeight(int tag, const QString& weightName)
{
    const QFont::Weight w = weightForWeightName(weightName);
    // These tags differ from the colour tags: 1 is the font of the entry field, and 2 to 7 run
    // through the families in enum order. As the weight is not stored, the next initializeFonts
    // returns to the one in the settings.
    switch (tag) {
    case 1: m_qsoEntryFont = monoOfSize(largeFontSize, w); break;
    case 2: p_buildFamily(BuddyFamily, w, false); break;
    case 3: p_buildFamily(WorkedBeforeFamily, w, true); break;
    case 4: p_buildFamily(NeededMultiplierFamily, w, false); break;
    case 5: p_buildFamily(PossibleMultiplierFamily, w, false); break;
    case 6: p_buildFamily(NeededQsoFamily, w, false); break;
    case 7: p_buildFamily(ZeroPointFamily, w, true); break;
    default: break;
    }
}

int TextAdornments::neededStateForQso(const TransientQso& q)
{
    // The order of the tests is the priority, and the first match wins: a buddy who is also a
    // needed multiplier shows as Buddy, and a duplicate that is a possible multiplier shows as
    // WorkedBefore.
    if (Buddies::sharedInstance().isBuddy(q.receivedExchange.call()))
        return q.isDuplicateQso() ? BuddyDuplicate : Buddy;
    if (q.isDuplicateQso())
        return WorkedBefore;
    if (q.isNeededMultiplier())
        return NeededMultiplier;
    if (q.isPossibleMultiplier())
        return PossibleMultiplier;
    if (q.isZeroPointQso())
        return ZeroPointQso;
    if (q.maybeViableQso())
        return NeededQso;
    return Plain;
}

QFont TextAdornments::fontForQso(const TransientQso& q, int size, bool* valid) const
{
    if (size < 0 || size > 2) {
        if (valid)
            *valid = false;
        return QFont();
    }
    if (valid)
        *valid = true;
    return m_fonts[familyOfState(neededStateForQso(q))][size];
}

QColor TextAdornments::colorForQso(const TransientQso& q) const
{
    switch (neededStateForQso(q)) {
    case Buddy:
    case BuddyDuplicate: return buddyColor();
    case WorkedBefore: return workedBeforeColor();
    case NeededMultiplier: return neededMultiplierColor();
    case PossibleMultiplier: return possibleMultiplierColor();
    case NeededQso: return neededQsoColor();
    case ZeroPointQso: return zeroPointQsoColor();
    default: return textColor();
    }
}

std::pair<QFont, QColor> TextAdornments::stringAttributesForQso(const TransientQso& q) const
{
    // Tested before the state, so a rover looks the same even when it is a buddy or a duplicate.
    if (q.isRover())
        return {m_fonts[PossibleMultiplierFamily][0], possibleMultiplierColor()};
    return {fontForQso(q, 0), colorForQso(q)};
}
