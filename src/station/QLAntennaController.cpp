#include "station/QLAntennaController.h"

QLAntennaController* QLAntennaController::sharedInstance()
{
    static QLAntennaController* instance = new QLAntennaController; // lives for the process
    return instance;
}
