/*
 * Checks the radio type table against what is derived from it: the maker menu, the flat list of
 * types and the lookup from type name to driver family.
 */
#include "radio/RadioTypes.h"

#include <gtest/gtest.h>


TEST(RadioTypes, TheMenuIsTheTableGroupedByMaker)
{
    QStringList leaves;
    for (const RadioTypes::MenuGroup& group : RadioTypes::menuGroups()) {
        EXPECT_FALSE(group.leaves.isEmpty()) << group.title.toStdString();
        for (const QString& leaf : group.leaves) {
            EXPECT_TRUE(RadioTypes::isKnown(leaf)) << leaf.toStdString();
            leaves << leaf;
        }
    }
    QStringList names;
    for (const RadioModel& e : RadioTypes::table())
        names << e.name;
    // List equality includes order, so the menu's groups read one after another must follow the
    // table's rows.
    EXPECT_EQ(leaves, names);
    // removeDuplicates returns how many entries it dropped, so 0 means no type is offered twice.
    EXPECT_EQ(leaves.removeDuplicates(), 0);
    EXPECT_EQ(RadioTypes::radioTypesArray().size(), names.size());
}

TEST(RadioTypes, NamesThatShareADriverAndTheFallback)
{
    // Types served by another type's driver, and a name the table does not know.
    const std::pair<const char*, const char*> rows[] = {{"K3 + P3", "ElecraftK3"},
                                                        {"KX2", "ElecraftK3"},
                                                        {"FT-857", "YaesuFT897"},
                                                        {"FTdx10", "YaesuText"},
                                                        {"IC-9999", "Phantom"}};
    for (const auto& [name, family] : rows)
        EXPECT_EQ(RadioTypes::familyFor(name), QString::fromLatin1(family)) << name;
    // familyFor answers a family even for an unlisted name, so isKnown is what tells the two
    // apart.
    EXPECT_FALSE(RadioTypes::isKnown("IC-9999"));
    EXPECT_TRUE(RadioTypes::isKnown(RadioTypes::phantomTypeName()));
}
