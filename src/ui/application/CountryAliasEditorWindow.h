#pragma once
#include <QWidget>

class DefineCountryController;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The window of the country alias editor: a call field, a pop-up of country codes, the add
// and remove buttons and the table of aliases (call, code, country).
class CountryAliasEditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit CountryAliasEditorWindow(DefineCountryController* controller, QWidget* parent = nullptr);

    QLineEdit* callField() const { return m_call; }
    QComboBox* codePopUp() const { return m_codes; }
    QTableWidget* aliasTable() const { return m_table; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }

    void reload(); // codes and aliases from the country database
    void addAlias();
    void removeAlias(); // the selected rows

private:
    void reloadAliases();
    DefineCountryController* m_controller;
    QLineEdit* m_call;
    QComboBox* m_codes;
    QTableWidget* m_table;
    QPushButton* m_add;
    QPushButton* m_remove;
};
