/*
 * Lays out the keypad's 24 action pop-ups like the keys themselves and fills them on request. The
 * pop-ups are kept in key order, so key k is at position k - 1 in m_popups as well as in the
 * chosen names. Each announces that it is about to open, which lets a listener renew the names
 * first.
 */
#include "ui/station/XK24KeyPadWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

void KeypadActionPopup::showPopup()
{
    // Emitted before the base class opens the list, so a directly connected listener can still
    // change the entries.
    emit menuWillOpen();
    QComboBox::showPopup();
}

XK24KeyPadWindow::XK24KeyPadWindow()
{
    setWindowTitle(tr("Keypad"));
    setObjectName(QStringLiteral("KeypadDevices"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    for (int key = 1; key <= kKeys; ++key) {
        // Keys run down the columns: key 8 gives column 1, row 1, and each column takes two grid
        // columns, here 2 for the label and 3 for the pop-up.
        const int column = (key - 1) / 6;
        const int row = (key - 1) % 6;
        auto* label = new QLabel(tr("Key %1").arg(key), this);
        auto* popup = new KeypadActionPopup(this);
        popup->setObjectName(QStringLiteral("xk24ActionNamesPopupButton%1").arg(key));
        popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        grid->addWidget(label, row, column * 2);
        grid->addWidget(popup, row, column * 2 + 1);
        m_popups.append(popup);
    }
    m_hit = new QLabel(this);
    outer->addWidget(m_hit);
}

KeypadActionPopup* XK24KeyPadWindow::popup(int keyID) const
{
    // The fallback is evaluated on every call, so the list must not be empty; the constructor
    // fills it.
    return m_popups.value(keyID - 1, m_popups.first());
}

void XK24KeyPadWindow::showActionNames(const QStringList& names, const QStringList& chosen)
{
    for (int i = 0; i < m_popups.size(); ++i) {
        KeypadActionPopup* p = m_popups[i];
        // Clearing and refilling move the current index, which must not look like a choice.
        const QSignalBlocker block(p);
        const QString current = chosen.value(i);
        p->clear();
        p->addItems(names);
        if (!current.isEmpty() && !names.contains(current))
            p->addItem(current);
        // Index -1 leaves the pop-up blank for a key with no stored name.
        p->setCurrentIndex(current.isEmpty() ? -1 : p->findText(current));
    }
}

void XK24KeyPadWindow::showHit(const QString& text)
{
    m_hit->setText(text);
}
