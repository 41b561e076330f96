#include <gtest/gtest.h>

#include "TestWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "vehicle/CarDamageCharp.h"

namespace dw {
namespace {

// A flat 2 m x 2 m panel of vertices every 0.1 m at z = 0, in the car's own space.
std::shared_ptr<Mesh> Panel() {
  auto m = std::make_shared<Mesh>();
  std::vector<Vec3> v;
  std::vector<uint32_t> tris;
  const int n = 21;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) v.push_back({-1.0f + 0.1f * x, -1.0f + 0.1f * y, 0});
  for (int y = 0; y + 1 < n; ++y)
    for (int x = 0; x + 1 < n; ++x) {
      uint32_t a = y * n + x, b = a + 1, c = a + n, d = c + 1;
      tris.insert(tris.end(), {a, c, b, b, c, d});
    }
  m->SetVertices(v);
  m->SetTriangles(tris);
  m->RecalculateNormals();
  return m;
}

struct DentRig : test::TestWorld {
  GameObject& car = world.CreateObject("car");
  CarDamageCharp* dmg = nullptr;
  MeshFilter* body = nullptr;
  Transform* node = nullptr;
  std::vector<Vec3> start;

  explicit DentRig(float noise = 0.0f) {
    GameObject& b = world.CreateObject("body", &car.transform());
    body = &b.AddComponent<MeshFilter>();
    body->SetSharedMesh(Panel());
    node = &world.CreateObject("bumper", &car.transform()).transform();
    node->SetLocalPosition({0, 0, 0});
    dmg = &car.AddComponent<CarDamageCharp>();
    dmg->deformNoise = noise;
    dmg->DeformMeshes = {body};
    dmg->DeformNodes = {node};
    Frame();  // Start takes the starting shape
    start = body->mesh()->vertices();
  }
  Collision Hit(Vec3 velocity, std::vector<Vec3> points, Collider* on = nullptr) {
    Collision c;
    c.relativeVelocity = velocity;
    for (Vec3 p : points) c.contacts.push_back({car.transform().TransformPoint(p), {0, 0, 1}, 0, on, nullptr});
    return c;
  }
  float MaxShift() const {
    float m = 0;
    for (size_t i = 0; i < start.size(); ++i) m = std::max(m, Vec3::Distance(start[i], body->mesh()->vertices()[i]));
    return m;
  }
};

TEST(CarDamageCharp, DentsFromMinForceUpAndNotBelow) {
  DentRig a;
  a.dmg->OnCollisionEnter(a.Hit({0, 0, a.dmg->minForce}, {{0, 0, 0}}));
  EXPECT_GT(a.MaxShift(), 0.0f) << "exactly minForce dents";
  DentRig b;
  b.dmg->OnCollisionEnter(b.Hit({0, 0, b.dmg->minForce * 0.999f}, {{0, 0, 0}}));
  EXPECT_EQ(b.MaxShift(), 0.0f);
}

TEST(CarDamageCharp, ThePushFallsToNothingAtTheRadius) {
  DentRig r;
  r.dmg->OnCollisionEnter(r.Hit({0, 0, 50}, {{0, 0, 0}}));
  const auto& v = r.body->mesh()->vertices();
  // Push per unit of relative speed is multiplier * 0.1; full strength at the contact.
  EXPECT_NEAR(v[10 * 21 + 10].z - r.start[10 * 21 + 10].z, 50 * 0.1f * 0.1f, 1e-4);
  EXPECT_EQ(v[10 * 21 + 20], r.start[10 * 21 + 20]) << "a vertex exactly deformRadius away stays";
  EXPECT_GT(v[10 * 21 + 19].z, r.start[10 * 21 + 19].z);
}

TEST(CarDamageCharp, NoVertexOrNodeEverStraysBeyondMaxDeform) {
  DentRig r(0.1f);
  for (int i = 0; i < 40; ++i) r.dmg->OnCollisionEnter(r.Hit({3, -5, 60}, {{0.1f * (i % 5), 0, 0}}));
  EXPECT_LE(r.MaxShift(), r.dmg->maxDeform + 1e-4f);
  EXPECT_NEAR(r.MaxShift(), r.dmg->maxDeform, 1e-3) << "hard hits reach the limit";
  EXPECT_LE(r.node->localPosition().Magnitude(), r.dmg->maxDeform + 1e-4f);
}

// The noise alone (no push): only vertices inside the radius move, none further than
// deformNoise, and a second impact like the first draws new offsets.
TEST(CarDamageCharp, NoiseStaysInsideTheRadiusAndItsLengthAndDiffersByImpact) {
  DentRig r(0.1f);
  r.dmg->multiplier = 0;
  auto shifts = [&] {
    std::vector<Vec3> d;
    for (size_t i = 0; i < r.start.size(); ++i) d.push_back(r.body->mesh()->vertices()[i] - r.start[i]);
    return d;
  };
  r.dmg->OnCollisionEnter(r.Hit({0, 0, 30}, {{0.2f, 0, 0}}));
  const std::vector<Vec3> first = shifts();
  int moved = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    const float fromContact = Vec3::Distance(r.start[i], {0.2f, 0, 0});
    if (fromContact >= r.dmg->deformRadius) {
      EXPECT_EQ(first[i], Vec3{}) << i;
    }
    EXPECT_LE(first[i].Magnitude(), r.dmg->deformNoise + 1e-6f) << i;
    moved += first[i] != Vec3{};
  }
  EXPECT_GT(moved, 200) << "most vertices inside the radius take some noise";
  r.dmg->OnCollisionEnter(r.Hit({0, 0, 30}, {{0.2f, 0, 0}}));
  const std::vector<Vec3> both = shifts();
  int same = 0;
  for (size_t i = 0; i < both.size(); ++i) same += first[i] != Vec3{} && Vec3::Distance(both[i], first[i] * 2) < 1e-6f;
  EXPECT_LT(same, moved / 10) << "the second impact repeated the first one's offsets";
}

// A vertex that started beyond the radius of a contact but was dented towards it is within
// reach of that contact now, and moves.
TEST(CarDamageCharp, AVertexDentedTowardsALaterContactIsReachedByIt) {
  DentRig r;
  r.dmg->OnCollisionEnter(r.Hit({0, 0, 80}, {{0, 0, 0}}));
  const size_t middle = 10 * 21 + 10;
  ASSERT_NEAR(r.body->mesh()->vertices()[middle].z, r.dmg->maxDeform, 1e-4f);
  const Vec3 before = r.body->mesh()->vertices()[middle];
  r.dmg->OnCollisionEnter(r.Hit({0, 30, 0}, {{0, 0, 1.4f}}));  // 1.4 m from its start, 0.9 m from it now
  EXPECT_GT(r.body->mesh()->vertices()[middle].y, before.y + 0.01f);
}

// A dent leaves the mesh's bounds around every vertex, and its normals (redone when read) what
// a full pass over the dented shape gives.
TEST(CarDamageCharp, DentedMeshesKeepTrueBoundsAndNormals) {
  DentRig r(0.1f);
  for (int i = 0; i < 12; ++i) r.dmg->OnCollisionEnter(r.Hit({2, -3, i % 2 ? 40.0f : -40.0f}, {{0.3f * (i % 4) - 0.5f, 0.4f, 0}}));
  const Mesh& m = *r.body->mesh();
  Bounds b = m.bounds();
  b.extents += Vec3(1e-5f, 1e-5f, 1e-5f);
  for (const Vec3& v : m.vertices()) ASSERT_TRUE(b.Contains(v)) << v.x << "," << v.y << "," << v.z;
  EXPECT_LT(m.bounds().min().z, -0.3f);
  EXPECT_GT(m.bounds().max().z, 0.3f) << "dents both ways grow the box both ways";
  Mesh full(m);
  full.RecalculateNormals();
  ASSERT_EQ(m.normals().size(), m.vertices().size());
  for (size_t i = 0; i < m.vertices().size(); ++i) ASSERT_LT(Vec3::Distance(m.normals()[i], full.normals()[i]), 1e-4f) << i;
}

TEST(CarDamageCharp, AFirstContactOnAWheelLeavesTheMeshesButNodesStillMove) {
  DentRig r;
  GameObject& w = r.world.CreateObject("wheel", &r.car.transform());
  auto& wheel = w.AddComponent<WheelCollider>();
  Collision c = r.Hit({0, 0, 30}, {{0, 0, 0}, {0, 0.1f, 0}}, &wheel);
  c.contacts[1].thisCollider = nullptr;  // the second contact is on the body
  r.dmg->OnCollisionEnter(c);
  EXPECT_EQ(r.MaxShift(), 0.0f);
  EXPECT_GT(r.node->localPosition().Magnitude(), 0.0f);
}

TEST(CarDamageCharp, NoContactsChangeNothing) {
  DentRig r;
  r.dmg->OnCollisionEnter(r.Hit({0, 0, 30}, {}));
  EXPECT_EQ(r.MaxShift(), 0.0f);
  EXPECT_EQ(r.node->localPosition(), Vec3{});
}

TEST(CarDamageCharp, NodeTurnsAtMostOneStepPerImpactAndOnlyInsideItsRadius) {
  DentRig r(0.1f);
  r.dmg->OnCollisionEnter(r.Hit({0, 0, 30}, {{0, 0, 0}}));
  Vec3 a = CarDamageCharp::AnglesToVector(r.node->localEulerAngles());
  for (int i = 0; i < 3; ++i) EXPECT_LE(std::fabs(a[i]), r.dmg->maxNodeRotationStep + 1e-3f);

  // Between the node radius (0.5) and a wider push radius: shifted, but not turned.
  DentRig far;
  far.dmg->deformRadius = 2;
  far.dmg->OnCollisionEnter(far.Hit({0, 0, 30}, {{0.8f, 0, 0}}));
  EXPECT_GT(far.node->localPosition().Magnitude(), 0.0f);
  EXPECT_EQ(far.node->localRotation(), Quat::Identity());
}

// Shots leave no dent: a hit from a collider tagged "bullet" or "rocket" changes nothing, while
// the same hit from anything else dents the body and shifts the node.
TEST(CarDamageCharp, BulletsAndRocketsLeaveNoDent) {
  struct Case {
    const char* tag;
    bool dents;
  };
  for (Case c : {Case{"bullet", false}, Case{"rocket", false}, Case{"Untagged", true}, Case{"Player", true}}) {
    DentRig r;
    GameObject& shot = r.world.CreateObject("other");
    shot.tag = c.tag;
    Collision hit = r.Hit({0, 0, 30}, {{0, 0, 0}});
    hit.collider = &shot.AddComponent<BoxCollider>();
    r.dmg->OnCollisionEnter(hit);
    EXPECT_EQ(r.MaxShift() > 0, c.dents) << c.tag;
    EXPECT_EQ(r.node->localPosition().Magnitude() > 0, c.dents) << c.tag;
  }
}

// A node answers one contact per impact, the first in the list that reaches it; a contact that
// does not reach it leaves it free for a later one. The push here is 30 m/s x 0.1 x 0.1 = 0.3 m
// at the contact, so a node pushed twice would sit at the 0.5 m limit instead.
TEST(CarDamageCharp, ANodeAnswersOneContactPerImpact) {
  struct Case {
    std::vector<Vec3> contacts;
    float shift;  // m, expected distance the node moves
    const char* why;
  };
  const Case cases[] = {
      {{{0, 0, 0}}, 0.3f, "one contact on the node"},
      {{{0, 0, 0}, {0, 0, 0}, {0, 0.1f, 0}}, 0.3f, "three contacts that all reach it: only the first counts"},
      {{{1.5f, 0, 0}, {0, 0, 0}}, 0.3f, "the first contact is out of reach: the second moves it"},
      {{{1.5f, 0, 0}}, 0.0f, "no contact reaches it"},
  };
  for (const Case& c : cases) {
    DentRig r;
    r.dmg->OnCollisionEnter(r.Hit({0, 0, 30}, c.contacts));
    EXPECT_NEAR(r.node->localPosition().Magnitude(), c.shift, 1e-4f) << c.why;
  }
  // The marks clear between impacts: a second impact moves the node again, by 0.1 m times
  // (1 - 0.1) since the first one left it 0.1 m from the contact.
  DentRig twice;
  for (int i = 0; i < 2; ++i) twice.dmg->OnCollisionEnter(twice.Hit({0, 0, 10}, {{0, 0, 0}}));
  EXPECT_NEAR(twice.node->localPosition().Magnitude(), 0.19f, 1e-4f);
}

// With random turns far larger than the limit, no angle of a node moves more than
// maxNodeRotation in one impact; the limit is measured from the angles just before it.
TEST(CarDamageCharp, ANodeTurnsAtMostMaxNodeRotationPerImpact) {
  float largest = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    DentRig r;
    r.world.random().Seed(seed);
    r.dmg->maxNodeRotationStep = 100;
    r.dmg->maxNodeRotation = 14;
    for (int impact = 0; impact < 2; ++impact) {
      Vec3 before = CarDamageCharp::AnglesToVector(r.node->localEulerAngles());
      r.dmg->OnCollisionEnter(r.Hit({0, 0, 1.5f}, {{0, 0, 0}}));
      Vec3 after = CarDamageCharp::AnglesToVector(r.node->localEulerAngles());
      for (int i = 0; i < 3; ++i) {
        float turn = std::fabs(Mathf::DeltaAngle(before[i], after[i]));
        EXPECT_LE(turn, 14.0f + 1e-2f) << "seed " << seed << ", impact " << impact << ", axis " << i;
        largest = std::max(largest, turn);
      }
    }
  }
  EXPECT_GT(largest, 13.0f) << "the turns were meant to reach the limit";
}

TEST(CarDamageCharp, CollisionMeshesDentWithTheCentreOfMassKept) {
  test::TestWorld t;
  GameObject& car = t.world.CreateObject("car");
  auto& body = car.AddComponent<Rigidbody>();
  auto& col = car.AddComponent<MeshCollider>();
  col.SetSharedMesh(Panel());
  auto& dmg = car.AddComponent<CarDamageCharp>();
  dmg.DeformColliders = {&col};
  t.Frame();
  Vec3 com = body.centerOfMass();
  auto shared = col.sharedMesh();
  Collision c;
  c.relativeVelocity = {0, 0, 80};
  c.contacts.push_back({car.transform().TransformPoint({0.9f, 0.9f, 0}), {0, 0, 1}, 0, &col, nullptr});
  dmg.OnCollisionEnter(c);
  EXPECT_NE(col.sharedMesh(), shared) << "a new mesh, the shared one untouched";
  EXPECT_EQ(shared->vertices(), Panel()->vertices());
  EXPECT_NE(col.sharedMesh()->vertices(), shared->vertices());
  for (int i = 0; i < 3; ++i) dmg.OnCollisionEnter(c);
  Bounds b = col.sharedMesh()->bounds();
  b.extents += Vec3(1e-5f, 1e-5f, 1e-5f);
  for (const Vec3& v : col.sharedMesh()->vertices()) ASSERT_TRUE(b.Contains(v)) << "the new mesh's bounds hold it";
  Vec3 after = body.centerOfMass();
  EXPECT_NEAR(after.x, com.x, 1e-5);
  EXPECT_NEAR(after.y, com.y, 1e-5);
  EXPECT_NEAR(after.z, com.z, 1e-5);

  dmg.OnRepair();
  EXPECT_EQ(col.sharedMesh()->vertices(), shared->vertices());
}

TEST(CarDamageCharp, RepairRestoresTheStartingShape) {
  DentRig r(0.1f);
  for (int i = 0; i < 5; ++i) r.dmg->OnCollisionEnter(r.Hit({0, 0, 40}, {{0, 0, 0}}));
  ASSERT_GT(r.MaxShift(), 0.0f);
  r.dmg->OnRepair();
  EXPECT_EQ(r.MaxShift(), 0.0f);
  EXPECT_EQ(r.node->localPosition(), Vec3{});
}

}  // namespace
}  // namespace dw
