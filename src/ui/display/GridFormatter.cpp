/*
 * Checks locator text place by place after raising it to upper case, and refuses the whole edit at
 * the first misfit. An accepted edit gets the upper-case text written back.
 */
#include "ui/display/GridFormatter.h"

namespace {
bool inRange(QChar c, char first, char last)
{
    return c.unicode() >= uchar(first) && c.unicode() <= uchar(last);
}

bool fitsPlace(QChar c, qsizetype i)
{
    switch (i) {
    case 0:
    case 1:
        return inRange(c, 'A', 'R');
    case 2:
    case 3:
    case 6:
    case 7:
        return inRange(c, '0', '9');
    case 4:
    case 5:
        return inRange(c, 'A', 'X');
    default:
        return false;
    }
}
} // namespace

GridFormatter::GridFormatter(QObject* parent)
    : QValidator(parent)
{
}

qsizetype GridFormatter::firstMisplacedCharacter(const QString& text)
{
    // A partial locator passes, so the user can type it: empty text and "FN3" give -1. "FNA" gives
    // 2, and a ninth character gives 8.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!fitsPlace(text.at(i), i))
            return i;
    return -1;
}

QValidator::State GridFormatter::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    const QString upper = input.toUpper();
    const qsizetype bad = firstMisplacedCharacter(upper);
    if (bad >= 0) {
        m_errorDescription = upper.mid(bad, 1);
        // validate is const in QValidator but the signal is not, hence the cast.
        emit const_cast<GridFormatter*>(this)->editRefused(m_errorDescription);
        return Invalid;
    }
    m_errorDescription.clear();
    input = upper;
    return Acceptable;
}

void GridFormatter::fixup(QString& input) const
{
    input = input.toUpper();
}
