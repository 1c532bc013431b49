#pragma once
// The QSO table's cells, drawn as the style draws a view item, with each cell's text laid out
// at most once. The style's own item drawing lays the same text out several times (its size
// for the item layout, again to elide it, again to draw it, and shapes it once more while
// drawing), for every cell of every repaint; a window of QSOs is a few hundred cells, and
// logging a QSO repaints them all.
//
// Only what the style would do is drawn: the item panel (background role, selection, hover)
// by the style itself, then the text in the text role's colour or the highlighted text colour,
// elided with the view's elide mode when it is wider than the cell, aligned as the model asks.
// The laid-out texts are kept by text, font, width and placement, so a text met again ("599",
// "CW", a zone, the rows a new QSO pushes down) is drawn without laying it out again.
// A cell with a check box or an icon, text of several lines or too wide for a cell that wraps
// its text, the current cell with the focus, a cell being edited, and any style but the plain
// ones whose item drawing this follows (Fusion, Windows), are drawn by the style as before.
#include <memory>
#include <QStyledItemDelegate>

class LogTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LogTableDelegate(QObject* parent = nullptr);
    ~LogTableDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Whether the cell of this (initialised) option may be drawn here rather than by the style.
    static bool drawsItself(const QStyleOptionViewItem& option);

private:
    struct Texts;
    std::unique_ptr<Texts> m_texts;
};
