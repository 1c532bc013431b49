/*
 * Builds the controls and ties them straight to keys in the user defaults, so most edits go to the
 * settings and not through the controller. Voices, devices, hints and state changes come back as
 * controller signals, whose slots pull the current values and update the controls. Voice combos
 * and their keys sit in two parallel lists: index 0 and 1 are the radio pages and the rest are
 * messages, an order the fill and hint code relies on.
 */
#include "ui/messages/VoiceKeyerWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "messages/SpeechVoiceTransformer.h"
#include "messages/VoiceKeyer.h"
#include "platform/UserDefaults.h"
#include "ui/messages/VoiceKeyerWindowController.h"

namespace {

UserDefaults& settings()
{
    return UserDefaults::standard();
}

// The range is set before the value, so a stored pitch of 3.0 under the range 0.5 to 2.0 shows as
// 2.00. Connecting last keeps this first load from being written back to the settings.
QDoubleSpinBox* boundSpin(const QString& key, double lo, double hi, const QString& name, QWidget* owner)
{
    auto* spin = new QDoubleSpinBox(owner);
    spin->setObjectName(name);
    spin->setRange(lo, hi);
    spin->setDecimals(2);
    spin->setSingleStep(0.05);
    spin->setValue(settings().doubleValue(key));
    QObject::connect(spin, &QDoubleSpinBox::valueChanged, spin, [key](double v) { settings().setDouble(key, v); });
    return spin;
}

// The two-argument arg() fills both places in one pass, so a percent sign in a voice name is not
// taken for a placeholder.
QString voiceTitle(const SpeechVoice& v)
{
    return v.language.isEmpty() ? v.name : QStringLiteral("%1 (%2)").arg(v.name, v.language);
}

} // namespace

VoiceKeyerWindow::VoiceKeyerWindow(VoiceKeyerWindowController* controller)
    : QWidget(nullptr), m_controller(controller), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("VoiceKeyerWindow"));
    setWindowTitle(tr("Voice Keyer"));
    auto* layout = new QVBoxLayout(this);
    m_tabs->setObjectName(QStringLiteral("radio1Radio2TabView"));
    layout->addWidget(m_tabs);

    for (int r = 0; r < 2; ++r) {
        const QString n = QString::number(r + 1);
        auto* page = new QWidget(m_tabs);
        page->setObjectName(QStringLiteral("radio%1").arg(n));
        auto* form = new QFormLayout(page);
        auto* type = new QComboBox(page);
        type->setObjectName(QStringLiteral("voiceKeyerTypeRadio%1Button").arg(n));
        type->addItems({tr("Radio DVR"), tr("Speech synthesis")});
        const QString typeKey = QStringLiteral("Radio%1VoiceKeyerType").arg(n);
        // Any stored number but 0 shows as the second entry. Setting it before the connection, and
        // blocking signals in the observer, keeps a stored 2 from being rewritten as 1.
        type->setCurrentIndex(settings().integer(typeKey) == 0 ? 0 : 1);
        connect(type, &QComboBox::currentIndexChanged, this, [typeKey](int i) { settings().setInteger(typeKey, i); });
        settings().observe(typeKey, type, [type](const QVariant& v) {
            const QSignalBlocker block(type);
            type->setCurrentIndex(v.toLongLong() == 0 ? 0 : 1);
        });
        form->addRow(tr("Voice keyer:"), type);

        auto* speech = new QWidget(page);
        m_speechControls[r] = speech;
        auto* speechForm = new QFormLayout(speech);
        speechForm->setContentsMargins(0, 0, 0, 0);
        auto* voice = new QComboBox(speech);
        voice->setObjectName(QStringLiteral("availableVoicesRadio%1Button").arg(n));
        m_voiceCombos.append(voice);
        // Both pages register the same key, so the two radios share one default voice.
        m_voiceKeys.append(QStringLiteral("VoiceKeyerDefaultVoice"));
        speechForm->addRow(tr("Voice:"), voice);
        auto* device = new QComboBox(speech);
        device->setObjectName(QStringLiteral("availableOutputDevicesRadio%1Button").arg(n));
        m_deviceCombos[r] = device;
        // activated fires on the user's choice and not on setCurrentIndex(), so refilling the list
        // does not overwrite the stored device.
        connect(device, &QComboBox::activated, this, [device](int) {
            settings().setString(QStringLiteral("VoiceKeyerDefaultOutputDevice"), device->currentText());
        });
        speechForm->addRow(tr("Output device:"), device);
        speechForm->addRow(tr("Pitch:"), boundSpin(QStringLiteral("VoiceKeyerDefaultPitchMultiplier"), 0.5, 2.0,
                                                   QStringLiteral("pitchMultiplierRadio%1Field").arg(n), speech));
        speechForm->addRow(tr("Rate:"), boundSpin(QStringLiteral("VoiceKeyerDefaultRate"), 0.0, 1.0,
                                                  QStringLiteral("rateRadio%1Field").arg(n), speech));
        form->addRow(speech);
        m_tabs->addTab(page, tr("Radio %1").arg(n));
    }

    // The voices of the sixteen voice messages.
    auto* messages = new QGroupBox(tr("Message voices"), this);
    auto* grid = new QGridLayout(messages);
    // The grid fills eight rows before moving to the next pair of columns: i = 9 is F10, message
    // 210, in row 1 with its label in column 2 and its combo in column 3.
    for (int i = 0; i < 16; ++i) {
        auto* combo = new QComboBox(messages);
        combo->setObjectName(QStringLiteral("voiceMessage%1Button").arg(201 + i));
        m_voiceCombos.append(combo);
        m_voiceKeys.append(QStringLiteral("VoiceKeyerMessage%1Voice").arg(201 + i));
        grid->addWidget(new QLabel(QStringLiteral("F%1").arg(i + 1), messages), i % 8, (i / 8) * 2);
        grid->addWidget(combo, i % 8, (i / 8) * 2 + 1);
    }
    layout->addWidget(messages);

    // The phonetic words.
    auto* phonetics = new QGroupBox(tr("Phonetics"), this);
    auto* pgrid = new QGridLayout(phonetics);
    QStringList characters;
    for (char c = 'A'; c <= 'Z'; ++c)
        characters << QString(QChar(c));
    for (char c = '0'; c <= '9'; ++c)
        characters << QString(QChar(c));
    characters << QStringLiteral("Stroke");
    // Thirty-seven words in columns of thirteen: N, at index 13, starts the second pair of
    // columns, and Stroke, at index 36, lands in row 10, columns 4 and 5.
    for (int i = 0; i < characters.size(); ++i) {
        const QString key = QStringLiteral("VoiceKeyerPhoneticFor") + characters.at(i);
        auto* edit = new QLineEdit(settings().string(key), phonetics);
        edit->setObjectName(QStringLiteral("phonetic%1Field").arg(characters.at(i)));
        connect(edit, &QLineEdit::editingFinished, this, [edit, key] { settings().setString(key, edit->text()); });
        // Reads the key again instead of using the passed value, so a removed key shows what
        // string() now returns for it. This is how a reset reaches the fields.
        settings().observe(key, edit, [edit, key](const QVariant&) { edit->setText(settings().string(key)); });
        const QString label = characters.at(i) == u"Stroke" ? QStringLiteral("/") : characters.at(i);
        pgrid->addWidget(new QLabel(label, phonetics), i % 13, (i / 13) * 2);
        pgrid->addWidget(edit, i % 13, (i / 13) * 2 + 1);
    }
    auto* reset = new QPushButton(tr("Reset Phonetics"), phonetics);
    reset->setObjectName(QStringLiteral("resetPhoneticsButton"));
    connect(reset, &QPushButton::clicked, controller, [controller] {
        controller->resetPhoneticsPrefs();
    });
    pgrid->addWidget(reset, 13, 0, 1, 6);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(phonetics);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);

    // Runs once all the voice combos exist. A choice stores the list kept as item data, so
    // "Default voice" stores an empty list. A change to one key refills every voice combo, which
    // keeps the two radio pages in step.
    for (int i = 0; i < m_voiceCombos.size(); ++i) {
        QComboBox* combo = m_voiceCombos.at(i);
        const QString key = m_voiceKeys.at(i);
        connect(combo, &QComboBox::activated, this, [combo, key](int) {
            settings().setValue(key, combo->currentData().toList());
        });
        settings().observe(key, combo, [this](const QVariant&) { p_fillVoices(); });
    }

    connect(m_tabs, &QTabWidget::currentChanged, controller, [controller](int index) { controller->selectTab(index); });
    connect(controller, &VoiceKeyerWindowController::voicesChanged, this, &VoiceKeyerWindow::p_fillVoices);
    connect(controller, &VoiceKeyerWindowController::outputDevicesChanged, this, &VoiceKeyerWindow::p_fillDevices);
    connect(controller, &VoiceKeyerWindowController::tooltipsChanged, this, &VoiceKeyerWindow::p_applyTooltips);
    connect(controller, &VoiceKeyerWindowController::stateChanged, this, &VoiceKeyerWindow::p_applyState);
    // The controller emitted its first signals in its own constructor, before this window could
    // connect, so the window fetches everything once itself. All controls must exist by now,
    // because selectTab() emits into the slots connected above.
    p_fillVoices();
    p_fillDevices();
    controller->selectTab(m_tabs->currentIndex());
    controller->updateTooltips();
    p_applyTooltips();
    p_applyState();
}

void VoiceKeyerWindow::p_fillVoices()
{
    for (int i = 0; i < m_voiceCombos.size(); ++i) {
        QComboBox* combo = m_voiceCombos.at(i);
        const QSignalBlocker block(combo);
        combo->clear();
        const QList<SpeechVoice> voices = m_controller->voicesForRadio(i == 1 ? 1 : 0);
        const QVariantList stored = settings().array(m_voiceKeys.at(i));
        // -1 leaves a radio combo blank when its stored voice is not offered. Messages have an
        // extra entry at 0, which stays chosen when nothing matches. If the second voice is the
        // match, a radio combo ends at 1 and a message combo at 2.
        int selected = -1;
        if (i >= 2) {
            combo->addItem(tr("Default voice"), QVariantList());
            selected = 0;
        }
        for (const SpeechVoice& v : voices) {
            const QVariantList form = AVSpeechSynthesisVoiceTransformer::storedForm(v);
            combo->addItem(voiceTitle(v), form);
            if (form == stored && (selected <= 0))
                selected = combo->count() - 1;
        }
        combo->setCurrentIndex(selected);
    }
}

void VoiceKeyerWindow::p_fillDevices()
{
    const QString chosen = settings().string(QStringLiteral("VoiceKeyerDefaultOutputDevice"));
    for (int r = 0; r < 2; ++r) {
        QComboBox* combo = m_deviceCombos[r];
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(m_controller->outputDevicesForRadio(r));
        // findText() gives -1 for a device that is not listed: the combo shows no choice and the
        // stored name is kept.
        combo->setCurrentIndex(combo->findText(chosen));
    }
}

void VoiceKeyerWindow::p_applyTooltips()
{
    const QHash<QString, QString> tips = m_controller->tooltips();
    // The keys are object names, so a control renamed in the constructor loses its hint unless the
    // controller's table changes with it.
    for (auto it = tips.begin(); it != tips.end(); ++it)
        if (auto* w = findChild<QWidget*>(it.key()))
            w->setToolTip(it.value());
    for (int i = 2; i < m_voiceCombos.size(); ++i)
        m_voiceCombos.at(i)->setToolTip(tips.value(QStringLiteral("availableVoicesRadio1Button")));
}

void VoiceKeyerWindow::p_applyState()
{
    // Read from the settings because the controller's usingRadioDVR() describes the selected tab
    // alone, while both pages need their state here.
    m_speechControls[0]->setEnabled(settings().integer(QStringLiteral("Radio1VoiceKeyerType")) != 0);
    m_speechControls[1]->setEnabled(settings().integer(QStringLiteral("Radio2VoiceKeyerType")) != 0);
}
