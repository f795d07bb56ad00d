/*
 * Checks how mesh and material references are read from JSON and written back. A value may be an
 * inline object, a name or null, and the read helpers pass it through FieldCodec and hand back the
 * asset with any error text. Table-driven tests cover shapes and refused input, while the others
 * check sharing, names and overrides. Registered assets live in the shared Resources registry, so
 * tests that fill it clear it at the end.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Fields.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Meshes.h"

using namespace engine;
using nlohmann::json;

namespace {

// Runs the codec and checks its two results against each other: success must come with an asset,
// and failure with none. JSON null is the exception, being a successful read that gives a null
// pointer.
template <typename T>
std::shared_ptr<T> readAsset(const json& v, std::string* error = nullptr) {
  FieldReadContext ctx;
  std::shared_ptr<T> out;
  bool ok = FieldCodec<std::shared_ptr<T>>::read(v, out, ctx);
  if (error) *error = ctx.error;
  EXPECT_EQ(ok, out != nullptr || v.is_null()) << v.dump();
  return out;
}
std::shared_ptr<Mesh> readMesh(const json& v, std::string* error = nullptr) { return readAsset<Mesh>(v, error); }
std::shared_ptr<Material> readMaterial(const json& v, std::string* error = nullptr) {
  return readAsset<Material>(v, error);
}

TEST(MeshCodec, EveryShapeBuildsWithItsParameters) {
  struct Case {
    json definition;
    Vec3 size;  // expected bounds size
  };
  // A braced list of pairs that start with a string becomes a JSON object; lists of numbers, such
  // as the outline points, stay arrays. Expected sizes follow from the parameters: the torus spans
  // 2 * (1 + 0.25) = 2.5 across and 2 * 0.25 = 0.5 in height, and the capsule's height of 3
  // includes its round ends. The extrusion runs along z, while the profile's width runs along x,
  // which turns the same triangle into {3, 2, 1}.
  const Case cases[] = {
      {{{"shape", "box"}, {"size", {2, 1, 3}}}, {2, 1, 3}},
      {{{"shape", "box"}}, {1, 1, 1}},
      {{{"shape", "sphere"}, {"radius", 2}}, {4, 4, 4}},
      {{{"shape", "capsule"}, {"radius", 0.5}, {"height", 3}}, {1, 3, 1}},
      {{{"shape", "cylinder"}, {"radius", 1}, {"height", 2}, {"segments", 64}}, {2, 2, 2}},
      {{{"shape", "cylinder"}, {"radiusBottom", 1}, {"radiusTop", 0.5}, {"height", 2}, {"segments", 64}}, {2, 2, 2}},
      {{{"shape", "cone"}, {"radius", 1}, {"height", 2}, {"segments", 64}}, {2, 2, 2}},
      {{{"shape", "ramp"}, {"size", {2, 1, 4}}}, {2, 1, 4}},
      {{{"shape", "wedge"}, {"size", {2, 1, 4}}}, {2, 1, 4}},
      {{{"shape", "torus"}, {"majorRadius", 1}, {"minorRadius", 0.25}, {"majorSegments", 64}}, {2.5f, 0.5f, 2.5f}},
      {{{"shape", "plane"}, {"size", {4, 6}}, {"cells", {2, 3}}}, {4, 0, 6}},
      {{{"shape", "grid"}, {"size", {4, 6}}}, {4, 0, 6}},
      {{{"shape", "extrude"}, {"outline", {{0, 0}, {1, 0}, {0, 2}}}, {"depth", 3}}, {1, 2, 3}},
      {{{"shape", "profile"}, {"profile", {{0, 0}, {1, 0}, {0, 2}}}, {"width", 3}}, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    auto mesh = readMesh(c.definition);
    ASSERT_TRUE(mesh) << c.definition.dump();
    EXPECT_GT(mesh->triangleCount(), 0u) << c.definition.dump();
    Vec3 size = mesh->bounds().size();
    // The tolerance leaves room for round shapes being approximated by flat segments.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(size[i], c.size[i], 0.02f) << c.definition.dump() << " axis " << i;
  }
}

// Follows a mesh through its whole cycle: shared while in use, written as a string, read back,
// released and built again.
TEST(MeshCodec, ColourNameAndSharing) {
  auto a = readMesh({{"shape", "box"}, {"size", {1, 2, 3}}, {"color", "#ff0000"}});
  auto b = readMesh({{"shape", "box"}, {"size", {1, 2, 3}}, {"color", "#ff0000"}});
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b) << "equal definitions share one mesh";
  EXPECT_FLOAT_EQ(a->colors[0].r, 1.f);
  EXPECT_FLOAT_EQ(a->colors[0].g, 0.f);

  // What is written reads back to the same mesh, and builds it again once every user let go.
  json written = FieldCodec<std::shared_ptr<Mesh>>::write(a);
  // An unnamed mesh is written as a string that has to carry its full definition, since it is read
  // again below after both users are gone.
  ASSERT_TRUE(written.is_string());
  EXPECT_EQ(readMesh(written), a);
  std::size_t triangles = a->triangleCount();
  a.reset();
  b.reset();
  auto rebuilt = readMesh(written);
  ASSERT_TRUE(rebuilt);
  // The rebuilt mesh may be a new object, so its content is compared and not its address.
  EXPECT_EQ(rebuilt->triangleCount(), triangles);

  auto named = readMesh({{"shape", "sphere"}, {"name", "Ball"}});
  ASSERT_TRUE(named);
  // A given name replaces the definition in the written form. That name finds the mesh here while
  // named still holds it.
  EXPECT_EQ(FieldCodec<std::shared_ptr<Mesh>>::write(named), "Ball");
  EXPECT_EQ(readMesh("Ball"), named);
  EXPECT_EQ(FieldCodec<std::shared_ptr<Mesh>>::write(nullptr), nullptr);
  EXPECT_EQ(readMesh(nullptr), nullptr);
}

TEST(MeshCodec, RegisteredAssetByName) {
  auto mesh = Meshes::box(Vec3(1));
  Resources::registerAsset<Mesh>("CodecTestCrate", mesh);
  EXPECT_EQ(readMesh("CodecTestCrate"), mesh);
  // Empties the shared registry so that later tests do not find this name.
  Resources::clear();
}

TEST(MeshCodec, BadDefinitionsAreRefusedWithTheKey) {
  // Pairs a definition with text its error must contain, usually the offending key. The rows cover
  // missing and misspelt keys, wrong types, wrong element counts and values out of range. The last
  // two are not objects: a string is looked up as a name, and a number is refused outright.
  const std::pair<json, std::string> cases[] = {
      {json{{"size", {1, 1, 1}}}, "shape"},
      {json{{"shape", "blob"}}, "unknown shape 'blob'"},
      {json{{"shape", "box"}, {"size", {1, 1}}}, "size"},
      {json{{"shape", "box"}, {"size", {1, -1, 1}}}, "size"},
      {json{{"shape", "box"}, {"sise", {1, 1, 1}}}, "unknown key 'sise'"},
      {json{{"shape", "sphere"}, {"radius", "big"}}, "radius"},
      {json{{"shape", "sphere"}, {"segments", 100000}}, "segments"},
      {json{{"shape", "cylinder"}, {"segments", 2}}, "segments"},
      {json{{"shape", "plane"}, {"cells", {0, 4}}}, "cells"},
      {json{{"shape", "extrude"}, {"outline", {{0, 0}, {1, 0}}}}, "outline"},
      {json{{"shape", "box"}, {"name", 3}}, "name"},
      {json("NoSuchMesh"), "no mesh named 'NoSuchMesh'"},
      {json(42), "expected a mesh name"},
  };
  for (const auto& [definition, needle] : cases) {
    std::string error;
    EXPECT_FALSE(readMesh(definition, &error)) << definition.dump();
    // Searches for a fragment, so the rest of the message can change without breaking the test.
    EXPECT_NE(error.find(needle), std::string::npos) << definition.dump() << " gave: " << error;
  }
}

// Sets the listed properties in one object, so a key that is accepted but not applied shows up in
// the checks below.
TEST(MaterialCodec, InlineObjectSetsEveryProperty) {
  auto m = readMaterial({{"name", "CodecPaint"},
                         {"color", "#ff3030"},
                         {"emission", {0.5, 0.5, 0}},
                         {"textureScale", {2, 3}},
                         {"textureOffset", {0.5, 0}},
                         {"transparent", true},
                         {"blend", "Additive"},
                         {"doubleSided", true},
                         {"unlit", true},
                         {"receiveFog", false},
                         {"specular", 0.4},
                         {"shininess", 8},
                         {"properties", {{"_Glow", 0.25}, {"_Tint", {1, 0, 0, 1}}}}});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, "CodecPaint");
  // Hex 30 is 48, and 48 / 255 is about 0.188: the channel is scaled to 0..1 with no gamma
  // conversion.
  EXPECT_NEAR(m->baseColor.g, 0x30 / 255.f, 1e-6f);
  EXPECT_FLOAT_EQ(m->emissionColor.r, 0.5f);
  EXPECT_EQ(m->textureScale, Vec2(2, 3));
  EXPECT_EQ(m->textureOffset, Vec2(0.5f, 0));
  EXPECT_TRUE(m->transparent);
  EXPECT_EQ(m->blend, BlendMode::Additive);
  EXPECT_TRUE(m->doubleSided);
  EXPECT_TRUE(m->unlit);
  EXPECT_FALSE(m->receiveFog);
  EXPECT_FLOAT_EQ(m->specular, 0.4f);
  EXPECT_FLOAT_EQ(m->shininess, 8.f);
  // The JSON value decides the kind of a custom property: a single number reads back as a float,
  // and four numbers as a colour.
  EXPECT_FLOAT_EQ(m->getFloat("_Glow"), 0.25f);
  EXPECT_EQ(m->getColor("_Tint").r, 1.f);

  EXPECT_EQ(FieldCodec<std::shared_ptr<Material>>::write(m), "CodecPaint");
  EXPECT_EQ(readMaterial("CodecPaint"), m) << "the written name reads back to the same material";
}

TEST(MaterialCodec, RegisteredNameBaseAndErrors) {
  auto metal = Material::create("CodecMetal", Colors::red);
  metal->specular = 0.8f;
  Resources::registerAsset<Material>("CodecMetal", metal);
  EXPECT_EQ(readMaterial("CodecMetal"), metal);

  // The variant starts from the base's values and then applies its own keys, so specular 0.8 is
  // inherited while the blue colour replaces red.
  auto variant = readMaterial({{"base", "CodecMetal"}, {"name", "CodecBlueMetal"}, {"color", {0, 0, 1}}});
  ASSERT_TRUE(variant);
  EXPECT_FLOAT_EQ(variant->specular, 0.8f);
  EXPECT_FLOAT_EQ(variant->baseColor.b, 1.f);
  EXPECT_FLOAT_EQ(metal->baseColor.b, 0.f) << "the base is copied, not changed";

  // Besides bad keys and values, this covers names that cannot be resolved. For a nested property
  // the error gives the path, as in properties._X, and a plain colour word is refused where a hex
  // string is accepted.
  const std::pair<json, std::string> cases[] = {
      {json{{"colour", "#ffffff"}}, "unknown key 'colour'"},
      {json{{"color", "red"}}, "color"},
      {json{{"blend", "Multiply"}}, "blend"},
      {json{{"base", "NoSuchBase"}}, "NoSuchBase"},
      {json{{"texture", "NoSuchTexture"}}, "texture"},
      {json{{"properties", {{"_X", "y"}}}}, "properties._X"},
      {json("NoSuchMaterial"), "no material named 'NoSuchMaterial'"},
      {json::array(), "expected a material name"},
  };
  for (const auto& [definition, needle] : cases) {
    std::string error;
    EXPECT_FALSE(readMaterial(definition, &error)) << definition.dump();
    EXPECT_NE(error.find(needle), std::string::npos) << definition.dump() << " gave: " << error;
  }
  // Removes CodecMetal from the shared registry for the tests that follow.
  Resources::clear();
}

}  // namespace
