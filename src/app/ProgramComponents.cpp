#include "app/ProgramComponents.h"
#include "app/AppController.h"

namespace ProgramComponents {
void connectAll()
{
    // No component has joined yet: the reference databases, the log, the rules and the devices
    // add their hooks and version sources here as they arrive.
}
} // namespace ProgramComponents
