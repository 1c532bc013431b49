// The ICOM scope's window as the hub's panadapter link hears of it: the main display shows
// the scope's levels from 0 dB over 60 dB, asked again each time the status is updated.
#include "RadioHubFixture.h"

#include "radio/ICOMRadio.h"

using namespace radiotest;

namespace {
class LevelRecorder : public RadioPanadapterLink {
public:
    void setRadioForPanadapters(int, Radio*) override {}
    void updateReferenceLevel(int radio, char16_t type, double level, int display) override
    {
        calls << QStringLiteral("ref %1 %2 %3 %4").arg(radio).arg(QChar(type)).arg(level).arg(display);
    }
    void setScale(int radio, char16_t type, double scale) override
    {
        calls << QStringLiteral("scale %1 %2 %3").arg(radio).arg(QChar(type)).arg(scale);
    }
    QStringList calls;
};
} // namespace

TEST_F(HubFixture, TheIcomScopeSetsItsWindowsLevelAndScale)
{
    LevelRecorder pans;
    RadioHubLinks l = links.links();
    l.panadapters = &pans;
    hub->setLinks(l);
    ICOMRadio radio(QStringLiteral("IC-7610"), std::nullopt, 1, hub.get(), 0.0);
    radio.updatePanadapterStatus();
    radio.updatePanadapterStatus();
    EXPECT_EQ(pans.calls, (QStringList{"ref 1 A 0 1", "scale 1 A 60", "ref 1 A 0 1", "scale 1 A 60"}));
    // Without the hub as its delegate there is nobody to tell.
    ICOMRadio alone(QStringLiteral("IC-7610"), std::nullopt, 0, nullptr, 0.0);
    alone.updatePanadapterStatus();
    EXPECT_EQ(pans.calls.size(), 4);
}
