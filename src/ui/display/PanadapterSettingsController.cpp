/*
 * Builds the settings form of one panadapter window and carries its edits to the radio. An
 * accepted edit goes to the user defaults first, under keys the PanadapterController supplies.
 * configurePanadapter then reads the store, not the fields, so it gives the same result after an
 * edit and when the window is first made. The radio may be absent: values are still stored, and a
 * later configurePanadapter call sends them.
 */
#include "ui/display/PanadapterSettingsController.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "radio/Radio.h"
#include "ui/display/PanadapterController.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

// The order here is the order of the rows made in window(), so field i edits the width stored
// under names[i]. A preset outside 0 to 3 gives a null string.
QString PanadapterSettingsController::widthName(int preset)
{
    static const char* const names[] = {"panSpanWidthNarrow", "panSpanWidthMedium", "panSpanWidthWide",
                                        "panSpanWidthFocus"};
    return preset >= 0 && preset <= 3 ? QString::fromLatin1(names[preset]) : QString();
}

// Only preset 3 is centred with mode 2; presets 0 to 2, and numbers outside the range, give 0.
int PanadapterSettingsController::centerModeForPreset(int preset)
{
    return preset == 3 ? 2 : 0;
}

PanadapterSettingsController::PanadapterSettingsController(PanadapterController* controller)
    : m_controller(controller)
{
}

PanadapterSettingsController::~PanadapterSettingsController()
{
    // The window has no parent widget, so it is deleted here. If it was destroyed earlier, the
    // QPointer reads null and the delete does nothing.
    delete m_window.data();
}

QString PanadapterSettingsController::title() const
{
    // The sub display of radio 2 keeps its old title.
    static const char* const titles[2][2] = {{"Radio 1 Main", "Radio 1 Sub"}, {"Radio 2 Main", "Radio 2Sub"}};
    const char16_t type = m_controller->panadapterType();
    // The radio number counts from zero: 1 is titled "Radio 2", and everything else falls back to
    // "Radio 1".
    const int radio = m_controller->whichRadio() == 1 ? 1 : 0;
    if (type == u'A' || type == u'B')
        return QString::fromLatin1(titles[radio][type == u'A' ? 0 : 1]);
    return QStringLiteral("%1 Mini-Pan Settings").arg(radio == 0 ? QStringLiteral("Radio 1") : QStringLiteral("Radio 2"));
}

QWidget* PanadapterSettingsController::window()
{
    if (m_window)
        return m_window;
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("PanadapterSettingsWindow") + PanadapterController::uniqueSuffix(
                                                                    m_controller->whichRadio(), m_controller->panadapterType()));
    w->setWindowTitle(title());
    auto* form = new QFormLayout(w);
    static const char* const labels[] = {"Narrow span (kHz):", "Medium span (kHz):", "Wide span (kHz):",
                                         "Focus span (kHz):"};
    static const char* const names[] = {"narrowSpanTextField", "mediumSpanTextField", "wideSpanTextField",
                                        "focusSpanTextField"};
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = new QLineEdit(w);
        m_fields[i]->setObjectName(QString::fromLatin1(names[i]));
        form->addRow(tr(labels[i]), m_fields[i]);
        QLineEdit* field = m_fields[i];
        // editingFinished comes from the user's editing and not from setText, so
        // configureWindowControls can rewrite a field without coming back here.
        connect(field, &QLineEdit::editingFinished, this, [this, i, field] { changeSpan(i, field->text()); });
    }
    auto* tracking = new QComboBox(w);
    tracking->setObjectName(QStringLiteral("trackingModePopup"));
    for (int i = 0; i <= 5; ++i)
        tracking->addItem(i == 0 ? tr("Fixed") : tr("Track %1").arg(i), i);
    form->addRow(tr("Tracking:"), tracking);
    // activated fires only for a choice made by the user, so showing the stored mode does not
    // store or send it again. Items are added in order, so the index is the mode.
    connect(tracking, qOverload<int>(&QComboBox::activated), this, [this](int index) { changeTrackingMode(index); });
    // Set before configureWindowControls, which looks for the tracking box through m_window.
    m_window = w;
    configureWindowControls();
    // Applied after the current pass, as a freshly loaded window does.
    QTimer::singleShot(0, this, [this] { configurePanadapter(); });
    return w;
}

void PanadapterSettingsController::showWindow()
{
    QWidget* w = window();
    w->show();
    w->raise();
}

QLineEdit* PanadapterSettingsController::spanField(int preset)
{
    // Called for its side effect: the fields do not exist until the window has been made.
    window();
    return preset >= 0 && preset <= 3 ? m_fields[preset] : nullptr;
}

void PanadapterSettingsController::configureWindowControls()
{
    const UserDefaults& d = UserDefaults::standard();
    // Before window() has run the fields are null and nothing is filled in.
    for (int i = 0; i < 4; ++i)
        if (m_fields[i])
            m_fields[i]->setText(QString::number(d.integer(m_controller->settingKey(widthName(i)))));
    if (m_window)
        if (auto* tracking = m_window->findChild<QComboBox*>(QStringLiteral("trackingModePopup")))
            tracking->setCurrentIndex(int(d.integer(m_controller->settingKey(QStringLiteral("PanTrackingMode")))));
}

bool PanadapterSettingsController::changeSpan(int preset, const QString& text)
{
    if (preset < 0 || preset > 3)
        return false;
    bool ok = false;
    // Surrounding spaces are dropped, so " 50 " gives 50, while an empty text or "12.5" leaves ok
    // false. The upper limit of 100000 kHz is itself accepted.
    const qint64 kHz = text.trimmed().toLongLong(&ok);
    // A width of 0 or less would divide by zero wherever the span is used.
    if (!ok || kHz <= 0 || kHz > 100000) {
        configureWindowControls();
        return false;
    }
    UserDefaults::standard().setInteger(m_controller->settingKey(widthName(preset)), kHz);
    // This applies the preset selected in "PanSpanMode", not necessarily the edited one: changing
    // the wide width while narrow is selected stores the wide width and sends the narrow one
    // again.
    configurePanadapter();
    return true;
}

void PanadapterSettingsController::changeTrackingMode(int mode)
{
    UserDefaults::standard().setInteger(m_controller->settingKey(QStringLiteral("PanTrackingMode")), mode);
    if (PanadapterProtocol* radio = m_controller->panadapterRadio())
        radio->changePanadapterTrackingMode(mode);
}

void PanadapterSettingsController::configurePanadapter()
{
    const UserDefaults& d = UserDefaults::standard();
    PanadapterProtocol* radio = m_controller->panadapterRadio();
    const int preset = int(d.integer(m_controller->settingKey(QStringLiteral("PanSpanMode"))));
    const char16_t type = m_controller->panadapterType();
    // Other display types skip the span and its notification and get just the tracking mode.
    if ((type == u'A' || type == u'B') && preset >= 0 && preset <= 3) {
        const qint64 kHz = d.integer(m_controller->settingKey(widthName(preset)));
        // Widths are stored in kHz and sent in Hz, so 50 goes out as 50000. The notification below
        // is posted even when there is no radio or the width is not above 0.
        if (radio && kHz > 0)
            radio->changePanadapterSpan(kHz * 1000, m_controller->vfo(), centerModeForPreset(preset));
        NotificationCenter::defaultCenter().post(
            spanWidthDidChangeNotification(), this,
            {{QStringLiteral("PanSpanMode"), preset},
             {QStringLiteral("WhichRadio"), m_controller->whichRadio()},
             {QStringLiteral("WhichVFO"), m_controller->vfo()}});
    }
    if (radio)
        radio->changePanadapterTrackingMode(
            int(d.integer(m_controller->settingKey(QStringLiteral("PanTrackingMode")))));
}
