/*
 * Supplies the table of Chinese provinces and like units, built once from fixed rows and then
 * shared by reference.
 */
#include "contest/regions/ChineseProvinces.h"

const RegionTable& ChineseProvinces::chineseProvinces()
{
    // Later calls return this same object, while buildTable makes a separate one at each call.
    static const RegionTable table = buildTable();
    return table;
}

RegionTable ChineseProvinces::buildTable()
{
    const char16_t* t = u"Chinese Provinces";
    // Each row is code, name, title. Similar names have codes one letter apart, so take care when
    // editing: HA is Henan and HN Hunan, HB is Hubei and HE Hebei, SN is Shaanxi and SX Shanxi.
    return RegionTables::build({
        {u"AH", u"Anhui Sheng", t},
        {u"BJ", u"Beijing Shi", t},
        {u"CQ", u"Chongqing Shi", t},
        {u"FJ", u"Fujian Sheng", t},
        {u"GD", u"Guangdong Sheng", t},
        {u"GS", u"Gansu Sheng", t},
        {u"GX", u"Guangxi Zhuangzu Zizhiqu", t},
        {u"GZ", u"Guizhou Sheng", t},
        {u"HA", u"Henan Sheng", t},
        {u"HB", u"Hubei Sheng", t},
        {u"HE", u"Hebei Sheng", t},
        {u"HI", u"Hainan Sheng", t},
        {u"HK", u"Hongkong Tebiexingzhengqu", t},
        {u"HL", u"Heilongjiang Sheng", t},
        {u"HN", u"Hunan Sheng", t},
        {u"JL", u"Jilin Sheng", t},
        {u"JS", u"Jiangsu Sheng", t},
        {u"JX", u"Jiangxi Sheng", t},
        {u"LN", u"Liaoning Sheng", t},
        {u"MO", u"Macau Tebiexingzhengqu", t},
        {u"NM", u"Nei Mongol Zizhiqu", t},
        {u"NX", u"Ningxia Huizu Zizhiqu", t},
        {u"QH", u"Qinghai Sheng", t},
        {u"SC", u"Sichuan Sheng", t},
        {u"SD", u"Shandong Sheng", t},
        {u"SH", u"Shanghai Shi", t},
        {u"SN", u"Shaanxi Sheng", t},
        {u"SX", u"Shanxi Sheng", t},
        {u"TJ", u"Tianjin Shi", t},
        {u"TW", u"Taiwan Sheng", t},
        {u"XJ", u"Xinjiang Uygur Zizhiqu", t},
        {u"XZ", u"Xizang Zizhiqu(Tibet)", t},
        {u"YN", u"Yunnan Sheng", t},
        {u"ZJ", u"Zhejiang Sheng", t},
    });
}
