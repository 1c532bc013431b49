#include "app/ProgramComponents.h"
#include "app/AppController.h"
#include "app/DefineCountryController.h"

namespace ProgramComponents {
void connectAll()
{
    // No component has joined yet: the reference databases, the log, the rules and the devices
    // add their hooks and version sources here as they arrive.
    DefineCountryController::connectToProgram();
}
} // namespace ProgramComponents
