// UI panels authored as data: every widget's fields read from JSON through the field tables, with
// sprites by name, enumerations by name and references by path.
#include <nlohmann/json.hpp>

#include "engine/core/Fields.h"
#include "engine/ui/UiFields.h"
#include "ui_fixture.h"

using namespace engine;
using nlohmann::json;

namespace {

// Goes through the component's type descriptor for both creation and reading, so these tests
// exercise the field tables and never set a member directly.
struct UiFields : uitest::UiFixture {
  // Adds a T to `go` and reads `fields` into it; the errors, empty when all applied.
  template <typename T>
  std::vector<std::string> add(GameObject& go, const json& fields, Component** out = nullptr) {
    const ComponentType& type = componentTypeOf<T>();
    auto* c = static_cast<T*>(type.create(go));
    // Handed out before the read, so a caller can inspect the component even when some fields
    // fail.
    if (out) *out = c;
    std::vector<std::string> errors;
    FieldReadContext ctx;
    // The result of read is dropped here because callers judge by the error list, which is new for
    // each call.
    type.read(*c, fields, ctx, errors);
    return errors;
  }
};

}  // namespace

TEST_F(UiFields, APanelReadsFromData) {
  RectTransform* root = canvas("Menu");
  auto* scaler = root->gameObject().addComponent<CanvasScaler>();
  FieldReadContext ctx;
  std::vector<std::string> errors;
  // The scaler already exists, so its descriptor is called directly. In these literals nlohmann
  // turns a list of pairs that each start with a string into an object, while {720, 1280} becomes
  // an array, which is read as a vector.
  EXPECT_TRUE(componentTypeOf<CanvasScaler>().read(
      *scaler, {{"screenMatchMode", "MatchWidthOrHeight"}, {"matchWidthOrHeight", 0.5}, {"maxAspect", 0.75},
                {"referenceResolution", {720, 1280}}, {"uiScaleMode", "ScaleWithScreenSize"}, {"scaleFactor", 2}},
      ctx, errors));
  EXPECT_EQ(scaler->screenMatchMode, ScreenMatchMode::MatchWidthOrHeight);
  EXPECT_EQ(scaler->referenceResolution, Vec2(720, 1280));
  // Fractions such as 0.75, 0.5 and 0.25 are exact in binary, so plain equality holds after the
  // double in the JSON becomes a float.
  EXPECT_EQ(scaler->maxAspect, 0.75f);

  GameObject* panel = GameObject::create("panel", &root->transform());
  Component* c = nullptr;
  // Offsets with a pivot given too: the edges stay where the data put them whatever the order.
  EXPECT_TRUE(add<RectTransform>(*panel,
                  {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"offsetMin", {10, 20}}, {"offsetMax", {-30, -40}},
                   {"pivot", {0, 1}}}, &c).empty());
  auto* prt = static_cast<RectTransform*>(c);
  // With the anchors on opposite corners of the parent, the offsets are insets: 10 and 20 from the
  // lower corner, 30 and 40 back from the upper one.
  EXPECT_EQ(prt->offsetMin(), Vec2(10, 20));
  EXPECT_EQ(prt->offsetMax(), Vec2(-30, -40));
  EXPECT_EQ(prt->pivot, Vec2(0, 1));

  EXPECT_TRUE(add<Image>(*panel,
                  {{"sprite", "coin"}, {"color", "#ff8000"}, {"type", "Filled"}, {"fillMethod", "Vertical"},
                   {"fillOrigin", 1}, {"fillAmount", 0.25}, {"preserveAspect", true}, {"raycastTarget", false}},
                  &c).empty());
  auto* img = static_cast<Image*>(c);
  // The data says "coin" in lower case and still finds the icon; writing it back below gives the
  // name as "Coin".
  EXPECT_EQ(img->sprite, Icons::get(IconKind::Coin));
  EXPECT_EQ(img->type, ImageType::Filled);
  EXPECT_EQ(img->fillMethod, FillMethod::Vertical);
  EXPECT_EQ(img->fillAmount, 0.25f);
  EXPECT_FALSE(img->raycastTarget);
  json written = componentTypeOf<Image>().toJson(img);
  EXPECT_EQ(written["sprite"], "Coin");
  EXPECT_EQ(written["fillMethod"], "Vertical");

  // The label must exist before the button is read, because its path is looked up during that read
  // and an unknown path is an error. Its parents give the path Menu/panel/label.
  GameObject* label = GameObject::create("label", &panel->transform());
  EXPECT_TRUE(add<Text>(*label,
                  {{"text", "PLAY"}, {"fontSize", 64}, {"alignment", "MiddleCenter"}, {"horizontalOverflow", "Overflow"},
                   {"resizeTextForBestFit", true}, {"resizeTextMinSize", 20}, {"outlineColor", {0, 0, 0, 0.5}},
                   {"outlineWidth", 3}, {"font", nullptr}}, &c).empty());
  auto* text = static_cast<Text*>(c);
  EXPECT_EQ(text->alignment, TextAnchor::MiddleCenter);
  EXPECT_EQ(text->horizontalOverflow, HorizontalWrapMode::Overflow);
  EXPECT_TRUE(text->resizeTextForBestFit);

  // A button whose tint goes to the label, found by its path in the scene.
  EXPECT_TRUE(add<Button>(*panel,
                  {{"targetGraphic", "Menu/panel/label"}, {"transition", "ColorTint"},
                   {"colors", {{"pressedColor", {0.5, 0.5, 0.5}}, {"fadeDuration", 0}}}, {"interactable", true}},
                  &c).empty());
  auto* button = static_cast<Button*>(c);
  // The panel has an Image of its own, so getting the label's Text shows that the path decided the
  // target.
  EXPECT_EQ(button->targetGraphic.get(), text);
  // Three numbers make an opaque colour: the alpha left out becomes 1.
  EXPECT_EQ(button->colors.pressedColor, Color(0.5f, 0.5f, 0.5f, 1.f));
  EXPECT_EQ(button->colors.normalColor, ColorBlock{}.normalColor);  // members left out keep theirs
  // A reference is written back as the scene path it was read from, not as a pointer or an index.
  EXPECT_EQ(componentTypeOf<Button>().toJson(button)["targetGraphic"], "Menu/panel/label");

  GameObject* list = GameObject::create("list", &root->transform());
  EXPECT_TRUE(add<VerticalLayoutGroup>(*list,
                  {{"padding", {{"left", 8}, {"top", 12}}}, {"spacing", 6}, {"childAlignment", "UpperCenter"},
                   {"childForceExpandHeight", false}}, &c).empty());
  auto* group = static_cast<VerticalLayoutGroup*>(c);
  EXPECT_EQ(group->padding.left, 8.f);
  EXPECT_EQ(group->padding.top, 12.f);
  EXPECT_EQ(group->childAlignment, TextAnchor::UpperCenter);
  // No out pointer is passed here, so these two lines check only that every field name and value
  // is accepted.
  EXPECT_TRUE(add<ContentSizeFitter>(*list, {{"verticalFit", "PreferredSize"}}).empty());
  EXPECT_TRUE(add<LayoutElement>(*list, {{"preferredHeight", 300}, {"flexibleWidth", 1}}).empty());
  EXPECT_TRUE(add<ScrollRect>(*list, {{"content", "Menu/list"}, {"movementType", "Clamped"}, {"horizontal", false}},
                  &c).empty());
  // The path leads back to the object that holds the ScrollRect, and the reference resolves to
  // that object's RectTransform.
  EXPECT_EQ(static_cast<ScrollRect*>(c)->content.get(), RectTransform::of(*list));
  EXPECT_TRUE(add<UiParticleEmitter>(*list, {{"sprite", "Star"}, {"particleSize", {48, 48}}}, &c).empty());
  EXPECT_EQ(static_cast<UiParticleEmitter*>(c)->sprite.name, "Star");
}

// A bad field costs one error and nothing more: the read goes on, and the good fields beside it
// still apply.
TEST_F(UiFields, BadValuesAreNamedAndTheRestApplies) {
  RectTransform* root = canvas("Menu");
  GameObject* go = GameObject::create("thing", &root->transform());
  Component* c = nullptr;
  auto errors = add<Image>(*go,
                    {{"sprite", "banana"}, {"type", "Tiled"}, {"fillAmount", 0.5}}, &c);
  // Two of the three fields fail, the unknown sprite name and the unknown type name, and the
  // sprite's error comes first.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("banana"), std::string::npos) << errors[0];
  // The message for a bad enumeration value lists the names that would have been accepted.
  EXPECT_NE(errors[1].find("Simple, Sliced, Filled"), std::string::npos) << errors[1];
  EXPECT_EQ(static_cast<Image*>(c)->fillAmount, 0.5f);
  // A sprite name that matches nothing leaves the sprite empty instead of putting some other icon
  // in its place.
  EXPECT_FALSE(static_cast<Image*>(c)->sprite);

  // An unknown member inside a nested block is reported by its own name, so a typo within colors
  // is not lost.
  errors = add<Button>(*go, {{"colors", {{"pinkColor", {1, 0, 1}}}}, {"targetGraphic", "Menu/nowhere"}}, &c);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("pinkColor"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("Menu/nowhere"), std::string::npos) << errors[1];
  // A path to an object without a graphic names what it lacks.
  errors = add<Slider>(*go, {{"fillRect", "Menu/thing"}, {"handleRect", "Menu"}, {"targetGraphic", "Menu"}});
  // Both rect paths resolve, since Menu and thing each have a RectTransform. Only targetGraphic
  // fails: Menu exists but carries no Graphic, which gets a different message from a path that
  // leads nowhere.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("has no Graphic"), std::string::npos) << errors[0];
}
