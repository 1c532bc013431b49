#include "station/XK24KeyPadWindowController.h"

XK24KeyPadWindowController* XK24KeyPadWindowController::sharedInstance()
{
    static XK24KeyPadWindowController* instance = new XK24KeyPadWindowController; // lives for the process
    return instance;
}
