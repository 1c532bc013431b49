#include "ui/log/LogTableDelegate.h"

#include <QApplication>
#include <QCache>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace {
QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The styles whose view item is the common one: panel, then text, then focus frame. A style
// sheet, a proxy or any other style draws its items its own way.
bool drawsCommonItems(const QStyle* style)
{
    const char* name = style->metaObject()->className();
    return qstrcmp(name, "QFusionStyle") == 0 || qstrcmp(name, "QWindowsStyle") == 0;
}

// The text laid out in lines of the given width, as the style lays out an item's text; the
// height of its lines.
qreal layOut(QTextLayout& layout, int width)
{
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// What a cell's text looks like: the laid-out text depends on nothing else. The font's height
// in pixels stands for the resolution its glyphs were laid out at.
struct TextKey {
    QString text;
    QFont font;
    int fontHeight = 0;
    int width = 0;
    int alignment = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    Qt::TextElideMode elideMode = Qt::ElideRight;
    bool wraps = false;

    bool operator==(const TextKey& o) const
    {
        return width == o.width && fontHeight == o.fontHeight && alignment == o.alignment &&
               direction == o.direction && elideMode == o.elideMode && wraps == o.wraps && text == o.text &&
               font == o.font;
    }
};
size_t qHash(const TextKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.font, k.width, k.alignment, int(k.direction), int(k.elideMode));
}

// A cell's text laid out on one line, elided if need be; or, for the style to draw, nothing.
struct CellText {
    QTextLayout layout;
    qreal height = 0;
    bool styleDraws = false;
};

CellText* laidOut(const QStyleOptionViewItem& opt, const QRect& textRect)
{
    auto* cell = new CellText;
    const bool wraps = opt.features & QStyleOptionViewItem::WrapText;
    QTextOption textOption;
    textOption.setWrapMode(wraps ? QTextOption::WordWrap : QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    cell->layout.setFont(opt.font);
    cell->layout.setText(opt.text);
    cell->layout.setTextOption(textOption);
    cell->layout.setCacheEnabled(true);
    cell->height = layOut(cell->layout, textRect.width());
    const bool tooWide = cell->layout.lineCount() == 1 && cell->layout.lineAt(0).naturalTextWidth() > textRect.width();
    // Text of several lines, or too wide for a cell that wraps its text, is the style's.
    if (cell->layout.lineCount() != 1 || (wraps && tooWide)) {
        cell->styleDraws = true;
        cell->layout.setText(QString()); // the glyphs are not kept
    } else if (tooWide) {
        cell->layout.setText(opt.fontMetrics.elidedText(opt.text, opt.textElideMode, textRect.width()));
        cell->height = layOut(cell->layout, textRect.width());
    }
    return cell;
}
} // namespace

// The texts of a few screens of cells (a large screen shows about a thousand).
struct LogTableDelegate::Texts {
    QCache<TextKey, CellText> cells{2000};
};

LogTableDelegate::LogTableDelegate(QObject* parent) : QStyledItemDelegate(parent), m_texts(std::make_unique<Texts>())
{
}

LogTableDelegate::~LogTableDelegate() = default;

bool LogTableDelegate::drawsItself(const QStyleOptionViewItem& option)
{
    constexpr auto ownFeatures = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    // Without the decoration shown as selected, the style sizes the text rectangle to the
    // text; with it (as in a table), the text has the whole cell.
    return !(option.features & ownFeatures) && option.showDecorationSelected &&
           !(option.state & (QStyle::State_HasFocus | QStyle::State_Editing)) && drawsCommonItems(styleOf(option));
}

void LogTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QStyle* style = styleOf(opt);
    if (!drawsItself(opt)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        return;
    }
    // The text as the style places it: inside the cell less the focus frame's margin, on a
    // line as wide as that, the lines' block aligned in the cell.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    const CellText* text = nullptr;
    if (!opt.text.isEmpty()) {
        TextKey key{opt.text,
                    opt.font,
                    opt.fontMetrics.height(),
                    textRect.width(),
                    int(opt.displayAlignment),
                    opt.direction,
                    opt.textElideMode,
                    opt.features.testFlag(QStyleOptionViewItem::WrapText)};
        text = m_texts->cells.object(key);
        if (!text) {
            CellText* made = laidOut(opt, textRect);
            text = made;
            m_texts->cells.insert(std::move(key), made);
        }
        if (text->styleDraws) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
            return;
        }
    }
    painter->save();
    painter->setClipRect(opt.rect, Qt::IntersectClip);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    if (text) {
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                     : QPalette::Text));
        const QRect lines = QStyle::alignedRect(opt.direction, opt.displayAlignment & Qt::AlignVertical_Mask,
                                                QSize(textRect.width(), int(text->height)), textRect);
        text->layout.draw(painter, QPointF(textRect.x(), lines.top()));
    }
    painter->restore();
}
