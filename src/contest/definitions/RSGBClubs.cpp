#include "contest/definitions/RSGBClubs.h"

#include <algorithm>

RSGBClubs& RSGBClubs::sharedRSGBClubs()
{
    static RSGBClubs clubs;
    return clubs;
}

QStringList RSGBClubs::rsgbClubCodes() const
{
    QStringList codes = m_names.keys();
    std::sort(codes.begin(), codes.end());
    return codes;
}
