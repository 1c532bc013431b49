#include "radio/RadioTypes.h"

#include <gtest/gtest.h>

using RadioTypes::Driver;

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
    for (const RadioTypes::Entry& e : RadioTypes::table())
        names << e.name;
    EXPECT_EQ(leaves, names);
    EXPECT_EQ(leaves.removeDuplicates(), 0);
    EXPECT_EQ(RadioTypes::radioTypesArray().size(), names.size());
}

TEST(RadioTypes, NamesThatShareADriverAndTheFallback)
{
    // Types served by another type's driver, and a name the table does not know.
    const std::pair<const char*, Driver> rows[] = {{"K3 + P3", Driver::ElecraftK3},
                                                   {"KX2", Driver::ElecraftKX3},
                                                   {"FT-857", Driver::YaesuFT897},
                                                   {"FTdx10", Driver::YaesuFTDX101MP},
                                                   {"IC-9999", Driver::Phantom}};
    for (const auto& [name, driver] : rows)
        EXPECT_EQ(RadioTypes::driverFor(name), driver) << name;
    EXPECT_FALSE(RadioTypes::isKnown("IC-9999"));
    EXPECT_TRUE(RadioTypes::isKnown(RadioTypes::phantomTypeName()));
}
