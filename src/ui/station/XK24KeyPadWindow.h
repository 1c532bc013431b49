#pragma once
// The widgets of the Keypad window ("KeypadDevices"): one action pop-up per key of the XK-24
// keypad, laid out as the keys are (4 columns of 6 rows), and a line that tells which key was
// hit last. Its controller fills and follows them.
#include <QComboBox>
#include <QList>
#include <QWidget>

class QLabel;

// A pop-up that says when its menu is about to open, so the script entries can be refreshed.
class KeypadActionPopup : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void menuWillOpen();
};

class XK24KeyPadWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKeys = 24;

    XK24KeyPadWindow();

    // The pop-up of key 1 to 24 (any other number gives key 1's).
    KeypadActionPopup* popup(int keyID) const;
    QLabel* hitLabel() const { return m_hit; }

    // Fills every pop-up with the names and shows each key's chosen one (chosen[k - 1]); a
    // chosen name missing from the list is shown as an extra item.
    void showActionNames(const QStringList& names, const QStringList& chosen);
    void showHit(const QString& text);

private:
    QList<KeypadActionPopup*> m_popups;
    QLabel* m_hit = nullptr;
};
