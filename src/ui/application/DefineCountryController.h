#pragma once
#include "ui/AuxiliaryWindowController.h"

#include <QStringList>

class CountryAliasEditorWindow;

// The country alias editor ("CountryAliasEditor"): the operator assigns calls (or prefixes)
// to a country by hand; every lookup consults these aliases first. Changes are saved at once.
class DefineCountryController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit DefineCountryController(QObject* parent = nullptr);

    static QString downloadCommandTitle();
    static QString noCountryFileMessage();

    // The codes of the CQ list, sorted without regard to case.
    static QStringList countryCodes();
    static QString defaultCode() { return QStringLiteral("K"); }

    // Adds an alias for the call (upper-cased) to the code's CQ-list record and saves.
    bool addAlias(const QString& call, const QString& code);
    void removeAliases(const QStringList& calls);
    void saveAliases();

    CountryAliasEditorWindow* editorWindow();

protected:
    QWidget* makeWindow() override;
};
