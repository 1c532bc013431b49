#include "net/DXClusterController.h"

DXClusterController* DXClusterController::sharedInstance()
{
    static DXClusterController* instance = new DXClusterController; // lives for the process
    return instance;
}
