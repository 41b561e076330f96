/*
 * Pins down the conventions that scene data and other code rely on: which way Euler angles turn,
 * how a child's pose follows from its parent's, and which values Random may return. Vectors are
 * compared within a small tolerance. The Random test runs two generators from one seed side by
 * side.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"

namespace dw {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, EulerAnglesTurnTheWayTheSceneDataMeans) {
  // A yaw of +90 turns forward into right; a pitch of +90 turns forward into down.
  ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), Vec3::Right());
  ExpectNear(Quat::Euler(90, 0, 0) * Vec3::Forward(), Vec3::Down());
  ExpectNear(Quat::Euler(0, 0, 90) * Vec3::Right(), Vec3::Up());
  const Vec3 cases[] = {{10, 20, 30}, {350, 5, 270}, {0, 180, 0}, {45, 300, 10}, {89, 30, 0}};
  for (Vec3 e : cases) {
    Quat q = Quat::Euler(e);
    Quat back = Quat::Euler(q.EulerAngles());
    // Rotations are compared, not angles, since different angle triples can mean the same turn. q
    // and -q are also one rotation, hence the absolute value.
    EXPECT_GT(std::fabs(Quat::Dot(q, back)), 0.9999f) << e.x << " " << e.y << " " << e.z;
  }
}

TEST(Math, LookRotationAndTransformsAgree) {
  Quat q = Quat::LookRotation({1, 0, 1});
  ExpectNear(q * Vec3::Forward(), Vec3(1, 0, 1).Normalized());
  ExpectNear(q * Vec3::Up(), Vec3::Up());
  test::TestWorld t;
  GameObject& parent = t.world.CreateObject("p");
  parent.transform().SetPosition({1, 2, 3});
  parent.transform().SetRotation(Quat::Euler(0, 90, 0));
  parent.transform().SetLocalScale({2, 2, 2});
  GameObject& child = t.world.CreateObject("c", &parent.transform());
  child.transform().SetLocalPosition({0, 0, 1});
  // Scale, turn, then move: (0, 0, 1) doubles to (0, 0, 2), the yaw of 90 makes it (2, 0, 0), and
  // adding (1, 2, 3) gives (3, 2, 3).
  ExpectNear(child.transform().position(), {3, 2, 3});
  ExpectNear(parent.transform().InverseTransformPoint(child.transform().position()), {0, 0, 1});
  child.transform().SetParent(nullptr);
  ExpectNear(child.transform().position(), {3, 2, 3});  // the world pose is kept when unparented
  Mat4 m = parent.transform().localToWorldMatrix();
  ExpectNear(m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4({4, 5, 6})), {4, 5, 6});
}

TEST(Random, DrawsStayInRangeAndRepeatWithTheSeed) {
  Random a(7), b(7);
  for (int i = 0; i < 1000; ++i) {
    // The integer upper bound is left out: Range(-1, 2) gives -1, 0 or 1.
    int r = a.Range(-1, 2);
    EXPECT_GE(r, -1);
    EXPECT_LE(r, 1);
    EXPECT_EQ(r, b.Range(-1, 2));
    float v = a.Value();
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
    // b must make the same draws as a, even unchecked ones, or the next round's comparison would
    // be out of step.
    b.Value();
    EXPECT_LE(a.InsideUnitSphere().Magnitude(), 1.0f + 1e-6f);
    b.InsideUnitSphere();
  }
  EXPECT_EQ(a.Range(5, 5), 5) << "equal bounds give the lower one";
  EXPECT_EQ(a.Range(5, 3), 5);
}

}  // namespace
}  // namespace dw
