/*
 * Builds the Radio menu once, in the constructor, and afterwards only changes the state of its
 * rows. Commands go through add, which hands the action to the router and remembers it with a
 * capability flag and, for modes, a state name. The hub's signals lead to update, which asks about
 * those names for the transmit radio and enables or checks the rows. A chosen row calls straight
 * into the hub.
 */
#include "app/wiring/RadioMenu.h"

#include "ui/MenuRouter.h"
#include "radio/RadioController.h"
#include "ui/radio/RadiosWindowController.h"

#include <QAction>

// The hub must not be null here, since the connections and the first commands use it directly.
// Rows are added to the router in the order written.
RadioMenu::RadioMenu(MenuRouter& router, RadioController* hub, RadiosWindowController* window,
                     QObject* parent)
    : QObject(parent), m_router(router), m_hub(hub)
{
    const QString menu = QStringLiteral("Radio");
    add(QStringLiteral("Radios…"), {}, [window] {
        if (window)
            window->showWindow();
    });
    m_router.addSeparator(menu);
    add(QStringLiteral("Toggle Transmit Radio"), {}, [hub] { hub->toggleTransmitRadio(); });
    add(QStringLiteral("Swap Radios"), {}, [hub] { hub->swapRadios(); });
    add(QStringLiteral("Bump Frequency"), {}, [hub] { hub->bumpRadio(); });
    m_router.addSeparator(menu);
    static const std::pair<const char*, std::pair<const char*, int>> bands[] = {
        {"160 m", {"Has160", 160}}, {"80 m", {"Has80", 80}}, {"40 m", {"Has40", 40}},
        {"20 m", {"Has20", 20}},    {"15 m", {"Has15", 15}}, {"10 m", {"Has10", 10}},
        {"6 m", {"Has6", 6}},       {"2 m", {"Has2", 2}},    {"70 cm", {"Has70", 70}},
    };
    for (const auto& [title, flagBand] : bands) {
        // The number is copied into a plain int because a C++17 lambda cannot capture a structured
        // binding. The "70 cm" row, for example, is enabled by Has70 and calls changeBandTo(70,
        // std::nullopt).
        const int band = flagBand.second;
        add(QString::fromUtf8(title), QLatin1String(flagBand.first),
            [hub, band] { hub->changeBandTo(band, std::nullopt); });
    }
    m_router.addSeparator(menu);
    static const std::tuple<const char*, const char*, int> modes[] = {
        {"CW", "HasCWMode", 0},   {"SSB", "HasSSBMode", 1},   {"FSK", "HasFSKMode", 2},
        {"PSK", "HasPSKMode", 3}, {"Data", "HasDataMode", 5}, {"FM", "HasFMMode", 6},
    };
    for (const auto& [title, flag, qsoMode] : modes) {
        const int m = qsoMode;
        // The title doubles as the name of the mode state: the FSK row needs HasFSKMode, sends
        // mode 2 and is checked while the state named "FSK" is 1. The transmit radio is read when
        // the row is chosen, not when the menu is built.
        QAction* a = add(
            QString::fromLatin1(title), QLatin1String(flag),
            [hub, m] { hub->changeMode(m, hub->whichRadioIsTransmit()); }, QString::fromLatin1(title));
        // Qt ignores setChecked on an action that is not checkable, so update depends on this.
        a->setCheckable(true);
    }
    m_router.addSeparator(menu);
    // Turns an operation into a command without parameters. Hub pointer and operation are copied
    // into the inner closure because it is called long after the constructor has returned.
    auto op = [hub](RadioOp o) { return [hub, o] { hub->performOp(o, std::nullopt); }; };
    add(QStringLiteral("RIT/XIT Clear"), QStringLiteral("HasOffsetClear"), op(RadioOp::RitXitClear));
    add(QStringLiteral("RIT/XIT Up"), QStringLiteral("HasOffsetStep"), op(RadioOp::RitXitUp));
    add(QStringLiteral("RIT/XIT Down"), QStringLiteral("HasOffsetStep"), op(RadioOp::RitXitDown));
    add(QStringLiteral("RIT/XIT Swap"), QStringLiteral("HasRitXitSwap"), op(RadioOp::RitXitReverse));
    add(QStringLiteral("Toggle RIT"), QStringLiteral("HasToggleRIT"), op(RadioOp::ToggleRIT));
    add(QStringLiteral("Toggle XIT"), QStringLiteral("HasToggleXIT"), op(RadioOp::ToggleXIT));
    m_router.addSeparator(menu);
    add(QStringLiteral("Toggle Split"), QStringLiteral("HasToggleSplit"), op(RadioOp::ToggleSplit));
    add(QStringLiteral("VFO A Up"), QStringLiteral("HasVfoAStep"), op(RadioOp::VfoAUp));
    add(QStringLiteral("VFO A Down"), QStringLiteral("HasVfoAStep"), op(RadioOp::VfoADown));
    add(QStringLiteral("VFO B Up"), QStringLiteral("HasVfoBStep"), op(RadioOp::VfoBUp));
    add(QStringLiteral("VFO B Down"), QStringLiteral("HasVfoBStep"), op(RadioOp::VfoBDown));
    add(QStringLiteral("VFO A to B"), QStringLiteral("HasVfoAToB"), op(RadioOp::VfoAToB));
    add(QStringLiteral("VFO B to A"), QStringLiteral("HasVfoBToA"), op(RadioOp::VfoBToA));
    add(QStringLiteral("Swap VFOs"), QStringLiteral("HasVfoSwap"), op(RadioOp::VfoReverse));
    m_router.addSeparator(menu);
    add(QStringLiteral("Sub Receiver On"), QStringLiteral("HasSubRxOn"), op(RadioOp::SubRxOn));
    add(QStringLiteral("Sub Receiver Off"), QStringLiteral("HasSubRxOff"), op(RadioOp::SubRxOff));
    add(QStringLiteral("Toggle Sub Receiver"), QStringLiteral("HasToggleSubReceiver"),
        op(RadioOp::ToggleSubReceiver));
    add(QStringLiteral("Spot Tone"), QStringLiteral("HasSpotToneToggle"), op(RadioOp::ToggleSpotTone));
    add(QStringLiteral("Narrow Filter"), QStringLiteral("HasNarrowRXFilter"), op(RadioOp::NarrowRXFilter));
    add(QStringLiteral("Widen Filter"), QStringLiteral("HasWidenRXFilter"), op(RadioOp::WidenRXFilter));

    connect(hub, &RadioController::radioStateChanged, this, [this] { update(); });
    connect(hub, &RadioController::transmitRadioChanged, this, [this] { update(); });
    // Sets the first state; without it the rows would stay as the router made them until the hub's
    // first signal.
    update();
}

QAction* RadioMenu::add(const QString& title, const QString& flag, std::function<void()> fn,
                        const QString& mode)
{
    QAction* a = m_router.addAction(QStringLiteral("Radio"), title, std::move(fn));
    m_items.append({a, flag, mode});
    return a;
}

// Compares with the action's present text exactly and takes the first hit; an unknown title gives
// null.
QAction* RadioMenu::action(const QString& title) const
{
    for (const Item& i : m_items)
        if (i.action && i.action->text() == title)
            return i.action;
    return nullptr;
}

void RadioMenu::update()
{
    if (!m_hub)
        return;
    const int n = m_hub->whichRadioIsTransmit();
    for (const Item& i : std::as_const(m_items)) {
        if (!i.action)
            continue;
        // An empty flag ends the test early, so capability is not asked and the row stays enabled.
        i.action->setEnabled(i.flag.isEmpty() || m_hub->capability(n, i.flag));
        // Only an answer of exactly 1 checks the row. Any other value clears it, including a mark
        // that Qt set itself when the row was clicked.
        if (!i.modeState.isEmpty())
            i.action->setChecked(m_hub->modeState(n, i.modeState) == 1);
    }
}
