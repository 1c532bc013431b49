/*
 * Shows the check-off controller's labels as a grid and restyles them as sections are worked. The
 * widgets are kept in the same order as the controller's labels, which is what lets the index in a
 * change signal find its widget. A reset rebuilds the grid only when the number of labels differs;
 * otherwise the existing widgets are just restyled.
 */
#include "ui/log/SectionCheckoffWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "entry/TextAdornments.h"
#include "log/SectionCheckoffController.h"

namespace {
constexpr int kColumns = 10;
}

SectionCheckoffWindow::SectionCheckoffWindow(SectionCheckoffController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_content(new QWidget(this))
{
    setWindowTitle(tr("Section Check-off"));
    setObjectName(QStringLiteral("SectionCheckoff"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_content);
    p_build();
    connect(controller, &SectionCheckoffController::labelsReset, this, [this] {
        if (m_controller && m_labels.size() != m_controller->labels().size())
            p_build();
        else
            p_restyleAll();
    });
    connect(controller, &SectionCheckoffController::labelChanged, this, &SectionCheckoffWindow::p_restyle);
}

void SectionCheckoffWindow::p_build()
{
    // Deleting a layout does not delete the widgets in it, so the labels go separately. The old
    // grid must go too, because a widget accepts no second layout.
    qDeleteAll(m_labels);
    m_labels.clear();
    m_byCode.clear();
    delete m_content->layout();
    auto* grid = new QGridLayout(m_content);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    // The column starts out full, so a first section with no title before it opens row 0.
    int row = -1, column = kColumns;
    for (const auto& l : m_controller->labels()) {
        auto* label = new QLabel(l.text, m_content);
        label->setProperty("tag", l.tag);
        if (l.tag == SectionCheckoffController::kTitleTag) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
            // A title takes a whole row. With a title in row 0 and twelve sections, ten go in row
            // 1 and two in row 2.
            grid->addWidget(label, ++row, 0, 1, kColumns);
            column = 0;
            ++row;
        } else {
            label->setObjectName(l.identifier);
            if (column >= kColumns) {
                column = 0;
                ++row;
            }
            grid->addWidget(label, row, column++);
            m_byCode.insert(l.identifier, label);
        }
        m_labels.append(label);
    }
    p_restyleAll();
}

void SectionCheckoffWindow::p_restyle(int index)
{
    // The controller may be gone, or its list may differ in length from the widgets.
    if (!m_controller || index < 0 || index >= m_labels.size() || index >= m_controller->labels().size())
        return;
    const auto& l = m_controller->labels().at(index);
    if (l.tag == SectionCheckoffController::kTitleTag)
        return;
    const TextAdornments& t = TextAdornments::sharedTextAdornments();
    QLabel* label = m_labels.at(index);
    label->setFont(l.worked ? t.familyFont(TextAdornments::WorkedBeforeFamily, 1)
                            : t.familyFont(TextAdornments::NeededMultiplierFamily, 1));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, l.worked ? t.workedBeforeColor() : t.neededMultiplierColor());
    label->setPalette(p);
}

void SectionCheckoffWindow::p_restyleAll()
{
    for (int i = 0; i < m_labels.size(); ++i)
        p_restyle(i);
}
