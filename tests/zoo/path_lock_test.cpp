// Path locks show themselves at level start only when the tile or spot they are named after was bought.
#include "zoo/PathLockManage.h"

#include "support/scene_fixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tz {
namespace {

using test::SceneFixture;

TEST(PathLock, StartShowsTheObjectOnlyWhenItsNameIsStoredAsUnlocked) {
    const struct {
        std::optional<int> flag;
        bool shown;
    } cases[] = {
        {std::nullopt, false},
        {0, false},
        {1, true},
        {2, true}, // neither locked nor unlocked: stays as the level placed it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag ? std::to_string(*c.flag) : "absent");
        SceneFixture f;
        if (c.flag)
            f.engine().prefs().setInt("PicnicSpot", *c.flag);
        f.load(
            R"({"objects": [{"id": "lock", "name": "PicnicSpot", "components": [{"type": "PathLockManage"}]}]})");
        f.activate();
        f.step();
        EXPECT_EQ(f.object("lock").activeSelf(), c.shown);
    }
}

} // namespace
} // namespace tz
