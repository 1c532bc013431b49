/*
 * Checks the shared settings store: stored values take precedence over registered defaults,
 * observers hear only real changes, and unchanged values cause no write. Each test creates its
 * TestProfile before touching the store, then registers defaults and sets values. Persistence is
 * checked by calling sync, opening the same settings file again and reading back.
 */
#include "platform/UserDefaults.h"
#include "support/TestProfile.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(UserDefaults, StoredValueWinsOverRegisteredAndSurvivesReload)
{
    TestProfile profile;
    auto& d = UserDefaults::standard();
    d.registerDefaults({{"RadioConfiguration", 1}, {"MyCall", QString()}, {"ConfirmQuit", true}});
    EXPECT_EQ(d.integer("RadioConfiguration"), 1);
    d.setInteger("RadioConfiguration", 2);
    d.setBool("ConfirmQuit", false);
    d.sync();
    // The stored 2 and false differ from the registered 1 and true, so falling back to defaults
    // would fail the checks below.
    UserDefaults::useSettingsFile(profile.settingsPath(), false);
    auto& again = UserDefaults::standard();
    EXPECT_EQ(again.value("RadioConfiguration").toInt(), 2);
    EXPECT_FALSE(again.boolean("ConfirmQuit"));
}

TEST(UserDefaults, ObserversHearEachRealChangeOnce)
{
    TestProfile profile;
    auto& d = UserDefaults::standard();
    d.registerDefaults({{"MyCall", QString()}});
    QObject owner;
    int calls = 0;
    QVariant last;
    // The lambda captures calls and last by reference, so it must not run once they are gone.
    d.observe("MyCall", &owner, [&](const QVariant& v) {
        ++calls;
        last = v;
    });
    d.setString("MyCall", "N2QXZ");
    d.setString("MyCall", "N2QXZ");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last.toString(), "N2QXZ");
    d.removeObserver(&owner);
    d.setString("MyCall", "DL1ABC");
    EXPECT_EQ(calls, 1);
}

TEST(UserDefaults, AValueSetAgainUnchangedIsNotWrittenAgain)
{
    TestProfile profile;
    auto& d = UserDefaults::standard();
    d.registerDefaults({{"LogWindowFrame", QByteArray()}, {"RadioConfiguration", 1}});
    // The explicit length keeps the embedded zero byte; without it the array would end after four
    // bytes.
    const QByteArray frame("\x01\xd9\xd0\xcb\x00\x03", 6);
    d.setValue("LogWindowFrame", frame);
    d.setInteger("RadioConfiguration", 2);
    // Flushes the first values now, so the later sync has nothing left over to write.
    d.sync();
    ASSERT_TRUE(QFile::exists(profile.settingsPath()));
    // Removed behind the store's back: only a write would bring the file back.
    ASSERT_TRUE(QFile::remove(profile.settingsPath()));
    d.setValue("LogWindowFrame", frame);
    d.setInteger("RadioConfiguration", 2);
    d.sync();
    EXPECT_FALSE(QFile::exists(profile.settingsPath()));
    // A changed value is written.
    d.setValue("LogWindowFrame", QByteArray(frame + "\x04"));
    d.sync();
    UserDefaults::useSettingsFile(profile.settingsPath(), false);
    auto& again = UserDefaults::standard();
    EXPECT_EQ(again.data("LogWindowFrame"), frame + "\x04");
}
