/*
 * Builds the fallback values of the cluster settings as one map and registers that map with the
 * shared user-defaults store; the map is built anew on each call.
 */
#include "ui/preferences/PreferencesDXCluster.h"
#include "platform/UserDefaults.h"

// The DX-cluster settings. The node list maps a node's call to its "host:port"; the
// password is kept in the keyring, never here.
QVariantMap PreferencesDXCluster::defaults()
{
    // DXSpiderNodeChoice below names a node by its key in this map, so "GB7DJK" has to stay here
    // as long as it is the preset choice, or the choice would name no address.
    const QVariantMap nodes{
        {QStringLiteral("GB7DJK"), QStringLiteral("gb7djk.dxcluster.net:7300")},
        {QStringLiteral("WB3FFV-2"), QStringLiteral("dxc.wb3ffv.us:7300")},
        {QStringLiteral("K1TTT"), QStringLiteral("k1ttt.net:7300")},
        {QStringLiteral("W3LPL"), QStringLiteral("w3lpl.net:7300")},
    };
    // The spot filter is one string holding four commands, and each ends with a newline, the last
    // one included.
    return {
        {QStringLiteral("DXSpiderNodesDict"), nodes},
        {QStringLiteral("DXSpiderNodeChoice"), QStringLiteral("GB7DJK")},
        {QStringLiteral("InternetLoginCall"), QString()},
        {QStringLiteral("DXClusterKeepAliveInterval"), 60.0},
        {QStringLiteral("IgnoreBandEdgeAnnouncements"), true},
        {QStringLiteral("DXClusterUpdateSpotFilterAtLogIn"), false},
        {QStringLiteral("DXClusterGetWWVForecastAtLogIn"), false},
        {QStringLiteral("DXSpiderSpotFilter"),
         QStringLiteral("set/skimmer\nclear/spot all\naccept/spots 0 call <buddies>\nreject/spots 0 call <rejects>\n")},
        {QStringLiteral("internetAccessibilityPingTimeout"), 10.0},
        {QStringLiteral("DXClusterWindowIsVisible"), false},
        {QStringLiteral("ClusterIsConnectedAtQuit"), false},
    };
}

void PreferencesDXCluster::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
