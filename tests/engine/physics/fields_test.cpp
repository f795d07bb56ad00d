// Physics components as data: every authored field reads back what it wrote, names and shorthands
// authors use are understood, and bad values are refused with a reason while the rest apply.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "engine/core/Fields.h"
#include "engine/physics/PhysicsFields.h"

using namespace physics_test;
using nlohmann::json;

namespace {

struct FieldsTest : PhysicsFixture {
  // Applies `data` to `c`; the errors, one per refused field.
  static std::vector<std::string> read(Component& c, const json& data) {
    // A new context for each call keeps one read from leaning on what an earlier one left behind.
    FieldReadContext ctx;
    std::vector<std::string> errors;
    c.componentType().read(c, data, ctx, errors);
    return errors;
  }
  static json get(const Component& c) { return c.componentType().toJson(&c); }
};

// Authored values written by one component and read into a fresh one give the same JSON.
TEST_F(FieldsTest, EveryAuthoredFieldRoundTrips) {
  // The joint's connected body. It sits on an object of its own, so the reference has to be
  // written as a path and looked up again when read.
  GameObject* anchorObject = box(Vec3(0, 3, 0));
  GameObject* car = GameObject::create("Car");
  auto* rb = car->addComponent<Rigidbody>();
  rb->setMass(1200);
  rb->setDrag(0.1f);
  rb->setConstraints(RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
  rb->setCenterOfMass(Vec3(0, -0.4f, 0.1f));
  auto* boxCollider = car->addComponent<BoxCollider>();
  boxCollider->setSize(Vec3(2, 1, 4));
  boxCollider->setCenter(Vec3(0, 0.5f, 0));
  boxCollider->setFriction(0.3f);
  auto* capsule = car->addComponent<CapsuleCollider>();
  capsule->setDirection(CapsuleCollider::Z);
  capsule->setHeight(3.f);
  capsule->setIsTrigger(true);
  auto* sphere = car->addComponent<SphereCollider>();
  sphere->setRadius(0.7f);
  sphere->setBounciness(0.5f);
  auto* wheel = car->addComponent<WheelCollider>();
  wheel->center = Vec3(0.8f, 0, 1.2f);
  wheel->suspensionSpring = JointSpring{50000, 3000, 0.3f};
  wheel->forwardFriction = WheelFrictionCurve{0.3f, 1.2f, 0.9f, 0.6f, 1.1f};
  wheel->configureVehicleSubsteps(8.f, 6, 2);
  // breakTorque is left alone on this joint, so its default of infinity takes part in the round
  // trip. JSON numbers cannot hold infinity, which is why the text "Infinity" is expected below.
  auto* joint = car->addComponent<ConfigurableJoint>();
  joint->setConnectedBody(anchorObject->getComponent<Rigidbody>());
  joint->setAnchor(Vec3(0, 1, 0));
  joint->setAxes(Vec3(0, 0, 1), Vec3(0, 1, 0));
  joint->setAngularXMotion(ConfigurableJointMotion::Limited);
  joint->highAngularXLimit.limit = 30;
  joint->setBreakForce(5000);

  GameObject* copy = GameObject::create("Copy");
  std::vector<Component*> originals = {rb, boxCollider, capsule, sphere, wheel, joint};
  // Every copy lands on the same object, so the joint is read there beside the Rigidbody copied
  // first.
  for (Component* original : originals) {
    const ComponentType& type = original->componentType();
    SCOPED_TRACE(type.name());
    // The second argument narrows the output to what may be read back. The plain form also lists
    // velocity, which a read refuses as read-only, and that would break the empty error list
    // expected below.
    json authored = type.toJson(original, true);
    Component* fresh = type.create(*copy);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(read(*fresh, authored).empty());
    // Compares the whole JSON exactly, so a field that is dropped, rounded or read into the wrong
    // member shows up here without being named.
    EXPECT_EQ(type.toJson(fresh, true), authored);
  }
  auto* copiedJoint = copy->getComponent<ConfigurableJoint>();
  // The path leads back to the very same body, not to a copy of it and not to the Rigidbody on the
  // copy's own object.
  EXPECT_EQ(copiedJoint->connectedBody(), anchorObject->getComponent<Rigidbody>());
  EXPECT_EQ(get(*joint)["connectedBody"], anchorObject->path());
  EXPECT_EQ(get(*joint)["breakTorque"], "Infinity");
}

TEST_F(FieldsTest, AuthorsMayUseNamesAndPartialStructs) {
  GameObject* g = GameObject::create("Vehicle");
  auto* rb = g->addComponent<Rigidbody>();
  // A list of names is combined into one mask: FreezeRotationX is 16 and FreezeRotationZ is 64,
  // giving the 80 written back below. Names are accepted on reading, but the mask is written as a
  // number.
  EXPECT_TRUE(read(*rb, {{"constraints", {"FreezeRotationX", "FreezeRotationZ"}}, {"centerOfMass", {0, -0.5, 0}}}).empty());
  EXPECT_EQ(rb->constraints(), RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
  EXPECT_EQ(get(*rb)["constraints"], 80);
  EXPECT_EQ(rb->centerOfMass(), Vec3(0, -0.5f, 0));
  // A single name works without a list. Null drops the centre set just above, so the body goes
  // back to working it out.
  EXPECT_TRUE(read(*rb, {{"constraints", "FreezeAll"}, {"centerOfMass", nullptr}}).empty());
  EXPECT_EQ(rb->constraints(), RigidbodyConstraints::FreezeAll);
  EXPECT_TRUE(get(*rb)["centerOfMass"].is_null());  // from the colliders again

  auto* capsule = g->addComponent<CapsuleCollider>();
  EXPECT_TRUE(read(*capsule, {{"direction", "X"}}).empty());
  EXPECT_EQ(capsule->direction(), CapsuleCollider::X);
  // Read as a name, written as a number, like the constraints mask.
  EXPECT_EQ(get(*capsule)["direction"], 0);

  auto* wheel = g->addComponent<WheelCollider>();
  // The doubled braces matter: {{"spring", 60000}} is a JSON object with one member, while
  // {"spring", 60000} would be an array of two values.
  EXPECT_TRUE(read(*wheel, {{"suspensionSpring", {{"spring", 60000}}},
                            {"sidewaysFriction", {{"stiffness", 1.5}, {"extremumSlip", 0.25}}},
                            {"vehicleSubsteps", {{"stepsBelow", 8}}}})
                  .empty());
  EXPECT_FLOAT_EQ(wheel->suspensionSpring.spring, 60000);
  EXPECT_FLOAT_EQ(wheel->suspensionSpring.damper, JointSpring{}.damper);  // left out: kept
  EXPECT_FLOAT_EQ(wheel->sidewaysFriction.stiffness, 1.5f);
  EXPECT_FLOAT_EQ(wheel->sidewaysFriction.extremumSlip, 0.25f);
  // Not in the data, so this is still the curve's default. A read that started from a zeroed
  // struct would give 0 here.
  EXPECT_FLOAT_EQ(wheel->sidewaysFriction.asymptoteValue, 0.75f);
  // Only stepsBelow was given. The threshold of 5 and the single step above it are what the wheel
  // already had.
  EXPECT_EQ(get(*wheel)["vehicleSubsteps"], json({{"speedThreshold", 5.0}, {"stepsBelow", 8}, {"stepsAbove", 1}}));

  auto* joint = g->addComponent<ConfigurableJoint>();
  // A limit and its motion are separate fields: angularYLimit sets how far, angularYMotion whether
  // the limit is used.
  EXPECT_TRUE(read(*joint, {{"xMotion", "Locked"}, {"angularYMotion", "Limited"}, {"angularYLimit", {{"limit", 20}}},
                            {"secondaryAxis", {1, 0, 0}}})
                  .empty());
  EXPECT_EQ(joint->xMotion(), ConfigurableJointMotion::Locked);
  EXPECT_EQ(joint->angularYMotion(), ConfigurableJointMotion::Limited);
  EXPECT_FLOAT_EQ(joint->angularYLimit.limit, 20);
  EXPECT_EQ(joint->secondaryAxis(), Vec3(1, 0, 0));
}

// Each bad value names its field and reason; the field keeps its value and the others still apply.
TEST_F(FieldsTest, BadValuesAreRefusedOneByOne) {
  GameObject* g = GameObject::create("Bad");
  auto* rb = g->addComponent<Rigidbody>();
  auto* wheel = g->addComponent<WheelCollider>();
  auto* joint = g->addComponent<ConfigurableJoint>();
  auto* capsule = g->addComponent<CapsuleCollider>();
  // One bad field for one component. errorHas is matched as a part of the message, so a case can
  // pin the field and the reason without the full wording.
  struct Case {
    Component* component;
    json data;
    std::string errorHas;
  };
  // The mask 1 is refused because FreezeAll has no such bit. In the forwardFriction case stiffness
  // 2 is valid and only extremumSlip is wrong: the struct must be refused whole, and a stiffness
  // applied on its own would show in the comparison with the state before.
  std::vector<Case> cases = {
      {rb, {{"constraints", "FreezeEverything"}}, "constraints: expected one of None"},
      {rb, {{"constraints", 1}}, "outside FreezeAll"},
      {rb, {{"velocity", {1, 2, 3}}}, "velocity: is read-only"},
      {rb, {{"centerOfMass", {0, 1}}}, "centerOfMass: expected an array of 3 numbers"},
      {wheel, {{"suspensionSpring", {{"stiff", 3}}}}, "suspensionSpring: unknown member 'stiff' (expected spring, damper, targetPosition)"},
      {wheel, {{"forwardFriction", {{"stiffness", 2}, {"extremumSlip", "high"}}}}, "forwardFriction: extremumSlip: expected a number"},
      {wheel, {{"vehicleSubsteps", {{"stepsAbove", 1.5}}}}, "vehicleSubsteps: expected a whole number"},
      {joint, {{"axis", {0, 0, 0}}}, "axis: an axis needs a length"},
      {joint, {{"zMotion", "Loose"}}, "zMotion: expected one of Locked, Limited, Free"},
      {joint, {{"connectedBody", "Nowhere/Body"}}, "connectedBody: no object at path 'Nowhere/Body'"},
      {capsule, {{"direction", "W"}}, "direction: expected one of X, Y, Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.dump());
    // Taken anew for each case, since several cases share a component.
    json before = get(*c.component);
    std::vector<std::string> errors = read(*c.component, c.data);
    // An assertion, not an expectation: the next line indexes errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.errorHas), std::string::npos) << errors[0];
    EXPECT_EQ(get(*c.component), before);
  }
  // A refused field does not stop the others.
  EXPECT_EQ(read(*wheel, {{"radius", 0.4}, {"forwardFriction", 3}, {"motorTorque", 250}}).size(), 1u);
  // These two fields surround the refused forwardFriction in the data, and both must arrive
  // although the read reported an error.
  EXPECT_FLOAT_EQ(wheel->radius, 0.4f);
  EXPECT_FLOAT_EQ(wheel->motorTorque, 250.f);
}

// `get` keeps answering every name it answered before the field tables.
TEST_F(FieldsTest, AutomationNamesStay) {
  GameObject* g = ball(Vec3(0, 1, 0));
  // The lists are a lower bound: new fields may join a component freely, but removing or renaming
  // one of these names fails the test.
  std::vector<std::pair<Component*, std::vector<std::string>>> expected = {
      {g->getComponent<Rigidbody>(),
       {"enabled", "velocity", "angularVelocity", "mass", "drag", "angularDrag", "isKinematic", "useGravity", "constraints",
        "isSleeping"}},
      {g->addComponent<WheelCollider>(),
       {"enabled", "radius", "suspensionDistance", "motorTorque", "brakeTorque", "steerAngle", "isGrounded", "rpm"}},
      {g->getComponent<SphereCollider>(), {"enabled", "isTrigger", "friction", "bounciness", "attachedRigidbody", "center", "radius"}},
      {g->addComponent<MeshCollider>(), {"convex", "triangles", "isTrigger"}},
      {g->addComponent<ConfigurableJoint>(),
       {"xMotion", "yMotion", "zMotion", "angularXMotion", "angularYMotion", "angularZMotion", "breakForce", "breakTorque", "broken"}},
  };
  for (const auto& [component, names] : expected) {
    json fields = get(*component);
    for (const std::string& name : names) EXPECT_TRUE(fields.contains(name)) << component->typeName() << "." << name;
  }
  // A reference to a component is written as the path of the object that carries it.
  EXPECT_EQ(get(*g->getComponent<SphereCollider>())["attachedRigidbody"], g->path());
  EXPECT_EQ(get(*g->getComponent<ConfigurableJoint>())["xMotion"], "Free");
}

TEST_F(FieldsTest, MeshColliderTakesItsMeshByName) {
  GameObject* g = GameObject::create("Ramp");
  auto* mesh = g->addComponent<MeshCollider>();
  // The resolver is static and outlives each test, so it is cleared first to make the failure
  // below certain, and again at the end so that no later test finds this one's.
  MeshCollider::setMeshResolver(nullptr);
  ASSERT_EQ(read(*mesh, {{"mesh", "Ramp"}}).size(), 1u);  // nothing turns names into triangles yet

  // The resolver gets the raw JSON value. It either fills `out` and returns true, or puts a reason
  // in `error` and returns false; the field's name is put in front of that reason, as the message
  // checked below shows.
  MeshCollider::setMeshResolver([](const json& data, MeshCollider::Triangles& out, std::string& error) {
    if (data != "Quad") {
      error = "no mesh named " + data.dump();
      return false;
    }
    out.name = "Quad";
    out.vertices = {Vec3(-1, 0, -1), Vec3(1, 0, -1), Vec3(1, 0, 1), Vec3(-1, 0, 1)};
    // This order makes both triangles face up, towards the ray cast below.
    out.indices = {0, 2, 1, 0, 3, 2};
    return true;
  });
  EXPECT_TRUE(read(*mesh, {{"mesh", "Quad"}, {"convex", false}}).empty());
  EXPECT_EQ(mesh->triangleCount(), 2);
  EXPECT_EQ(get(*mesh)["mesh"], "Quad");
  RaycastHit hit;
  // No step has run since the mesh was read, so the query itself must see the new shape. The point
  // has x = 0.2 and z = 0.3, off the diagonal x = z that the two triangles share.
  EXPECT_TRUE(Physics::raycast(Ray{Vec3(0.2f, 5, 0.3f), Vec3(0, -1, 0)}, hit));
  EXPECT_EQ(hit.collider, mesh);

  std::vector<std::string> errors = read(*mesh, {{"mesh", "Cliff"}});
  ASSERT_EQ(errors.size(), 1u);
  // The inner quotes come from dump(), which writes a string as JSON.
  EXPECT_EQ(errors[0], "mesh: no mesh named \"Cliff\"");
  EXPECT_EQ(mesh->triangleCount(), 2);  // kept
  // Null is accepted without an error and without calling for a mesh: the triangles stay. This
  // lets the null written for a mesh set in code be read back harmlessly.
  EXPECT_TRUE(read(*mesh, {{"mesh", nullptr}}).empty());
  EXPECT_EQ(mesh->triangleCount(), 2);
  mesh->setMesh({}, {});
  EXPECT_TRUE(get(*mesh)["mesh"].is_null());  // set in code
  MeshCollider::setMeshResolver(nullptr);
}

}  // namespace
