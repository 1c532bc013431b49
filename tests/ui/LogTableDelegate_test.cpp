// The QSO table's cells drawn by the table's own delegate and by Qt's plain styled delegate are
// the same picture, pixel for pixel: plain, coloured, bold, larger, right-aligned, centred,
// top- and bottom-aligned, elided, selected and current cells, a check box, in each plain style,
// both directions and each elide mode.
#include "ui/log/LogTableDelegate.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>

namespace {

// Counts the cells the table's delegate draws itself, so that a comparison is not one of two
// style drawings.
class CountingDelegate : public LogTableDelegate {
public:
    using LogTableDelegate::LogTableDelegate;
    mutable int ownCells = 0;
    mutable int styleCells = 0;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        ++(drawsItself(opt) ? ownCells : styleCells);
        LogTableDelegate::paint(painter, option, index);
    }
};

QStandardItem* item(const QString& text)
{
    auto* i = new QStandardItem(text);
    i->setEditable(false);
    return i;
}

// Rows as a log shows them, and cells with the roles a model may give.
void fill(QStandardItemModel& model)
{
    const char* rows[][6] = {
        {"2026-11-28 12:00:01", "K1ABC", "599", "5", "CW", "a note far too long for its narrow column"},
        {"2026-11-28 12:00:07", "JA1YYY", "599", "25", "CW", "599"},
        {"2026-11-28 12:01:13", "W2XY/VE3", "579", "4", "SSB", "dupe"},
        {"2026-11-28 12:02:40", "DL1ZZ", "599", "14", "RTTY", "\u00e9l\u00e8ve \u05e9\u05dc\u05d5\u05dd"},
        {"2026-11-28 12:03:59", "VK9XX", "599", "29", "CW", "WWWWWWWWWWWWWWWWWWWWWWWWWWW"},
        {"2026-11-28 12:04:00", "G4AAA", "599", "14", "CW", "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"},
    };
    for (const auto& row : rows) {
        QList<QStandardItem*> cells;
        for (const char* text : row)
            cells << item(QString::fromUtf8(text));
        model.appendRow(cells);
    }
    // A multiplier in red, a dupe on yellow, in a plain row and in the selected one.
    for (int row : {0, 2})
        model.item(row, 1)->setForeground(QColor(200, 0, 0));
    for (int row : {1, 2})
        for (int column : {1, 4, 5}) {
            model.item(row, column)->setBackground(QColor(255, 230, 150));
            model.item(row, column)->setForeground(QColor(0, 0, 180));
        }
    model.item(1, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    model.item(1, 3)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    model.item(1, 5)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter); // as two cells left, wider
    model.item(3, 3)->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    model.item(3, 5)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter); // right-aligned and elided
    model.item(4, 2)->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    model.item(4, 3)->setTextAlignment(Qt::AlignRight | Qt::AlignBottom);
    model.item(5, 3)->setTextAlignment(Qt::AlignCenter);
    QFont bold = QApplication::font();
    bold.setBold(true);
    model.item(3, 1)->setFont(bold);
    model.item(3, 2)->setFont(bold); // "599" as in the rows around it, in bold
    QFont larger = QApplication::font();
    larger.setPointSizeF(larger.pointSizeF() * 1.37); // a height that is no whole number of pixels
    model.item(5, 1)->setFont(larger);
    model.item(5, 4)->setFont(larger);
    model.item(4, 4)->setCheckable(true); // drawn by the style
    model.item(4, 4)->setCheckState(Qt::Checked);
}

struct LookCase {
    const char* name;
    const char* style;
    Qt::LayoutDirection direction;
    Qt::TextElideMode elide;
    bool wordWrap = true; // a table's default
};

const LookCase kLooks[] = {
    {"Fusion", "Fusion", Qt::LeftToRight, Qt::ElideRight},
    {"FusionElideLeft", "Fusion", Qt::LeftToRight, Qt::ElideLeft},
    {"FusionElideMiddle", "Fusion", Qt::LeftToRight, Qt::ElideMiddle},
    {"FusionNoElision", "Fusion", Qt::LeftToRight, Qt::ElideNone},
    {"FusionRightToLeft", "Fusion", Qt::RightToLeft, Qt::ElideRight},
    {"FusionUnwrapped", "Fusion", Qt::LeftToRight, Qt::ElideRight, false},
    {"FusionUnwrappedElideLeft", "Fusion", Qt::LeftToRight, Qt::ElideLeft, false},
    {"FusionUnwrappedElideMiddle", "Fusion", Qt::LeftToRight, Qt::ElideMiddle, false},
    {"FusionUnwrappedNoElision", "Fusion", Qt::LeftToRight, Qt::ElideNone, false},
    {"FusionUnwrappedRightToLeft", "Fusion", Qt::RightToLeft, Qt::ElideRight, false},
    {"Windows", "Windows", Qt::LeftToRight, Qt::ElideRight},
    {"WindowsRightToLeft", "Windows", Qt::RightToLeft, Qt::ElideRight},
    {"WindowsUnwrapped", "Windows", Qt::LeftToRight, Qt::ElideRight, false},
};

class LogTableDelegateLook : public ::testing::TestWithParam<LookCase> {};

// The table drawn with the given delegate.
QImage drawn(QAbstractItemDelegate* delegate, const LookCase& c, QStyle* style)
{
    QStandardItemModel model;
    fill(model);
    QTableView view;
    view.setStyle(style);
    view.setLayoutDirection(c.direction);
    view.setTextElideMode(c.elide);
    view.setWordWrap(c.wordWrap);
    view.setItemDelegate(delegate);
    view.setModel(&model);
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setColumnWidth(0, 150);
    view.setColumnWidth(1, 110);
    view.setColumnWidth(2, 60);
    view.setColumnWidth(3, 50);
    view.setColumnWidth(4, 70);
    view.setColumnWidth(5, 120);
    view.resize(620, 200);
    view.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->setCurrentIndex(model.index(3, 1), QItemSelectionModel::NoUpdate);
    view.show();
    QApplication::setActiveWindow(&view);
    view.setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    return view.grab().toImage();
}

// The pixels where two pictures differ, and the first of them.
std::pair<int, QPoint> differences(const QImage& a, const QImage& b)
{
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                first = QPoint(x, y);
    return {count, first};
}

TEST_P(LogTableDelegateLook, CellsAreTheStylesPicture)
{
    const LookCase& c = GetParam();
    if (!QStyleFactory::keys().contains(QString::fromLatin1(c.style)))
        GTEST_SKIP() << c.style << " is not among this Qt's styles";
    std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(c.style)));
    ASSERT_TRUE(style);
    QStyledItemDelegate plain;
    CountingDelegate own;
    const QImage expected = drawn(&plain, c, style.get());
    // Drawn twice: the second time from the texts the first laid out.
    for (const char* time : {"first", "second"}) {
        SCOPED_TRACE(time);
        own.ownCells = own.styleCells = 0;
        const QImage actual = drawn(&own, c, style.get());
        EXPECT_GE(own.ownCells, 30) << "the delegate left its cells to the style";
        EXPECT_GE(own.styleCells, 1) << "the check box cell was not the style's";
        ASSERT_EQ(actual.size(), expected.size());
        const auto [count, first] = differences(actual, expected);
        EXPECT_EQ(count, 0) << "first at " << first.x() << "," << first.y();
        if (count > 0 && !qEnvironmentVariableIsEmpty("QL_ARTIFACT_DIR")) {
            const QString folder = qEnvironmentVariable("QL_ARTIFACT_DIR");
            expected.save(folder + QStringLiteral("/cells_%1_style.png").arg(c.name));
            actual.save(folder + QStringLiteral("/cells_%1_%2.png").arg(c.name, time));
        }
    }
}

// One delegate through every look in turn, as a view whose style, direction, elision or
// wrapping changes: no text laid out for one look is drawn in another.
TEST(LogTableDelegate, KeepsTheTextsOfEachLookApart)
{
    CountingDelegate own;
    for (const LookCase& c : kLooks) {
        SCOPED_TRACE(c.name);
        if (!QStyleFactory::keys().contains(QString::fromLatin1(c.style)))
            continue;
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(c.style)));
        QStyledItemDelegate plain;
        const auto [count, first] = differences(drawn(&own, c, style.get()), drawn(&plain, c, style.get()));
        EXPECT_EQ(count, 0) << "first at " << first.x() << "," << first.y();
    }
    EXPECT_GE(own.ownCells, 30 * int(std::size(kLooks)) / 2);
}

INSTANTIATE_TEST_SUITE_P(Table, LogTableDelegateLook, ::testing::ValuesIn(kLooks),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
