#pragma once
#include <QString>
#include <QVariantMap>

// The spectrum and waterfall windows, one per radio and panadapter type.
class PanadapterController {
public:
    static QVariantMap defaults();
    // Registers the panadapter defaults; called once by the program entry.
    static void registerDefaults();

    // Saves the visibility of every panadapter window / reopens those that were visible.
    static void saveVisibilityState();
    static void reopen();

    // The span of a panadapter ('A' main, 'B' sub, 'Y' and 'Z' their mini panadapters) of a
    // radio (0 or 1): 0 narrow, 1 medium, 2 wide, 3 focus. A change is kept and announced with
    // "PanSpanWidthDidChange" ("PanSpanMode", "WhichRadio", "WhichVFO" 1 for A, 2 for B).
    static inline const QString kSpanWidthDidChangeNotification = QStringLiteral("PanSpanWidthDidChange");
    static void changeSpanMode(char16_t panadapter, int radio, int spanMode);
    // The span last chosen; -1 when none was.
    static int spanMode(char16_t panadapter, int radio);
};
