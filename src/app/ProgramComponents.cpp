#include "app/ProgramComponents.h"
#include "app/AppController.h"
#include "app/DefineCountryController.h"
#include "entry/PartialCheckProgram.h"

namespace ProgramComponents {
void connectAll()
{
    // No component has joined yet: the reference databases, the log, the rules and the devices
    // add their hooks and version sources here as they arrive.
    DefineCountryController::connectToProgram();
    PartialCheckProgram::connectToProgram();  // after the country file: the split reads it
}
} // namespace ProgramComponents
