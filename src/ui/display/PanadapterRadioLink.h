#pragma once
// Radio control's side of the panadapter windows: the hub binds and unbinds a radio's windows,
// the radio drivers enable and disable them and report reference level, scale and overlay
// changes. Calls from another thread are carried to the main thread.
#include "radio/RadioHubLinks.h"

class PanadapterRadioLink : public RadioPanadapterLink {
public:
    void setRadioForPanadapters(int radio, Radio* driverOrNull) override;
    void enablePanadapter(int radio, char16_t type) override;
    void disablePanadapter(int radio, char16_t type, const QString& reason) override;
    void updateReferenceLevel(int radio, char16_t type, double level, int displayType) override;
    void setScale(int radio, char16_t type, double scale) override;
    void updateOverlays(int radio, char16_t type) override;
};
