#pragma once
// What the operator does with a band-map entry: grab it into the pounce line or onto a radio,
// tune the sub receiver to it, delete it, reject its call or change its mode. The window's
// clicks and menus and the application's menu commands come here; so does the panadapter.
// Main thread only.
#include <optional>

#include "model/Activity.h"

class ActivityController;
class OperatingPosition;

namespace ActivityActions {
// The click on a table row with the modifier keys (ModifierKeys) held.
void handleClick(ActivityController& c, const std::optional<Activity>& selected, unsigned modifierKeys);

void grabToPounce(const Activity& e);
void changePounce(const Activity& e);
void changeSubreceiver(const Activity& e);
// Radio 0 or 1.
void activityToRadio(const Activity& e, int radio);
void grabToTransmitRadio(const Activity& e);
void grabToNotTransmitRadio(const Activity& e);
void deleteActivity(ActivityController& c, const Activity& e);
// The entry's call goes into the rejected calls and the entry is deleted.
void rejectActivity(ActivityController& c, const Activity& e);
// No change for an entry already in that mode.
void changeMode(ActivityController& c, const Activity& e, const QString& mode);

// The pounce line and the radio entry lines of the current log.
void definePounceQso(OperatingPosition& position, const Activity& e, bool grab);
void defineQsoForRadio(OperatingPosition& position, const Activity& e, int radio);
} // namespace ActivityActions
