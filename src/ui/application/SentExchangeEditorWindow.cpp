/*
 * Builds the sent-exchange form and reports what the operator does in it through signals. The
 * fixed parts are made once in the constructor, while layoutFields replaces the entry rows for a
 * given list of tags. The window reads the log for its first texts but never writes to it; edits
 * leave as fieldEdited and templateEdited.
 */
#include "ui/application/SentExchangeEditorWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/application/SentExchangeEditorController.h"
#include "entry/TextAdornments.h"
#include "entry/TextFieldFormatters.h"
#include "log/Log.h"
#include "platform/UserDefaults.h"

SentExchangeEditorWindow::SentExchangeEditorWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SentExchangeEditor"));
    setWindowTitle(tr("Sent Exchange"));
    m_description = new QLabel(this);
    m_stack = new QWidget(this);
    m_stackLayout = new QVBoxLayout(m_stack);
    m_stackLayout->setContentsMargins(0, 0, 0, 0);
    m_autoset = new QCheckBox(tr("Set grid from this computer's location"), this);
    // The stored state is restored before toggled is connected, so opening the window neither
    // rewrites the setting nor emits autosetGridToggled.
    m_autoset->setChecked(UserDefaults::standard().boolean(QStringLiteral("SentExchangeGridAutoset")));
    m_template = new QLineEdit(this);
    m_template->setObjectName(QStringLiteral("sentExchangeMorseTemplateTextField"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_description);
    layout->addWidget(m_stack);
    layout->addWidget(m_autoset);
    auto* form = new QFormLayout;
    form->addRow(tr("CW sent info template"), m_template);
    layout->addLayout(form);
    layout->addStretch();

    connect(m_autoset, &QCheckBox::toggled, this, [this](bool on) {
        UserDefaults::standard().setBool(QStringLiteral("SentExchangeGridAutoset"), on);
        emit autosetGridToggled(on);
    });
    // editingFinished comes on Return or loss of focus, so the template is sent once per edit and
    // not for each key.
    connect(m_template, &QLineEdit::editingFinished, this,
            [this] { emit templateEdited(m_template->text()); });
}

QString SentExchangeEditorWindow::labelForTag(int tag)
{
    // The position in the list is the tag: 3 gives "Serial" and 12 gives "Grid". Inserting an
    // entry would shift the labels after it. The list is translated once, on the first call.
    static const QStringList labels{tr("Call"),        tr("Zone"),      tr("Info"),   tr("Serial"),
                                    tr("Precedence"),  tr("Check"),     tr("Name"),   tr("Power"),
                                    tr("Club status"), tr("Club name"), tr("Report"), QString(),
                                    tr("Grid"),        QString()};
    // value gives an empty string for a tag outside the list, where indexing would be out of
    // range.
    return labels.value(tag);
}

void SentExchangeEditorWindow::layoutFields(const QList<int>& tags, const QString& description,
                                            const QString& templateText, const Log* log)
{
    // Deleting a layout item does not delete its widget, so both are removed. deleteLater keeps
    // the old row alive until control returns to the event loop, in case one of its signals is
    // still being handled.
    while (QLayoutItem* item = m_stackLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old edits are about to be destroyed, so their pointers must not stay in the map.
    m_fields.clear();
    m_order.clear();
    m_description->setText(description);
    const QFont font = TextAdornments::sharedTextAdornments().monoRegularFont();
    for (int tag : tags) {
        auto* row = new QWidget(m_stack);
        auto* rowLayout = new QFormLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QLineEdit(row);
        edit->setFont(font);
        std::shared_ptr<const TextFieldFormatter> formatter;
        // Serial numbers (3) take the digits formatter and names (6) the capitalizing one; the
        // other tags, grid included, take the upper-case one.
        if (tag == 3)
            formatter = std::make_shared<DigitsFormatter>();
        else if (tag == 6)
            formatter = std::make_shared<CapitalizeFormatter>();
        else
            formatter = std::make_shared<UpcaseFormatter>();
        edit->setValidator(new FormatterValidator(formatter, edit));
        QString text = SentExchangeEditorController::fieldText(log, tag);
        // Tag 12 falls back to the last grid stored by changeGrid when the log gives no text.
        if (tag == 12 && text.isEmpty())
            text = UserDefaults::standard().string(QStringLiteral("SentExchangeGrid"));
        edit->setText(text);
        rowLayout->addRow(labelForTag(tag), edit);
        m_stackLayout->addWidget(row);
        m_fields.insert(tag, edit);
        m_order.append(tag);
        connect(edit, &QLineEdit::editingFinished, this,
                [this, tag, edit] { emit fieldEdited(tag, edit->text()); });
    }
    setTemplateText(templateText);
}

void SentExchangeEditorWindow::setTemplateText(const QString& text)
{
    m_template->setText(text);
}

void SentExchangeEditorWindow::closeEvent(QCloseEvent* event)
{
    // The signal goes out before the base class handles the close, so the log is saved first.
    emit willClose();
    QWidget::closeEvent(event);
}
