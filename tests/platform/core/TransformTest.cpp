#include <gtest/gtest.h>

#include "platform/core/World.h"

namespace dw {
namespace {

// root > mid > leaf, and other > otherMid beside them.
struct Chain {
  World world;
  Transform& root = world.CreateObject("root").transform();
  Transform& mid = world.CreateObject("mid", &root).transform();
  Transform& leaf = world.CreateObject("leaf", &mid).transform();
  Transform& other = world.CreateObject("other").transform();
  Transform& otherMid = world.CreateObject("otherMid", &other).transform();
};

// Moves of a parent reach the cached poses under it lazily: whatever moves in whatever order,
// with or without reads between, every world pose is right when asked for.
TEST(Transform, WorldPosesFollowEveryMoveAboveThemReadOrNot) {
  Chain c;
  c.mid.SetLocalPosition({0, 1, 0});
  c.leaf.SetLocalPosition({0, 0, 1});
  EXPECT_FLOAT_EQ(c.leaf.position().z, 1);  // read: up to date
  c.root.SetPosition({10, 0, 0});
  c.root.SetPosition({20, 0, 0});  // the leaf is stale from the first move: this one stops early
  c.mid.SetLocalPosition({0, 2, 0});
  c.root.SetRotation(Quat::Euler({0, 90, 0}));
  const Vec3 p = c.leaf.position();
  EXPECT_NEAR(p.x, 21, 1e-4f);
  EXPECT_NEAR(p.y, 2, 1e-4f);
  EXPECT_NEAR(p.z, 0, 1e-4f);
  c.leaf.SetParent(&c.otherMid, false);  // keeps its local pose under the new parent
  c.other.SetPosition({0, 0, 5});
  EXPECT_NEAR(c.leaf.position().z, 6, 1e-4f);
}

// A tracked transform (physics follows its version) hears every move above it, even while its
// pose is stale and unread, also after it has moved to another parent.
TEST(Transform, ATrackedTransformsVersionChangesWithEveryMoveAboveIt) {
  Chain c;
  c.leaf.Track();
  c.leaf.position();
  unsigned seen = c.leaf.version();
  auto changed = [&] {
    bool moved = c.leaf.version() != seen;
    seen = c.leaf.version();
    return moved;
  };
  c.root.SetPosition({1, 0, 0});
  EXPECT_TRUE(changed());
  c.root.SetPosition({2, 0, 0});  // nothing read the leaf's pose since the last move
  EXPECT_TRUE(changed());
  c.mid.SetLocalRotation(Quat::Euler({0, 30, 0}));
  EXPECT_TRUE(changed());
  c.leaf.SetParent(&c.otherMid);
  EXPECT_TRUE(changed());
  c.other.SetPosition({0, 3, 0});
  c.other.SetPosition({0, 4, 0});
  EXPECT_TRUE(changed());
  c.other.SetPosition({0, 5, 0});
  EXPECT_TRUE(changed()) << "its new parent knows it is tracked";
  c.root.SetPosition({7, 0, 0});
  EXPECT_FALSE(changed()) << "its old parent no longer moves it";
}

}  // namespace
}  // namespace dw
