/*
 * Maps named shader properties onto material fields and lays one renderer's overrides over a
 * material. In a Material, classify() folds aliases together, so a value set under one alias reads
 * back under another, and unknown names go to a map. A MaterialPropertyBlock keeps each name as
 * given, and ResolvedMaterial::resolve() settles the aliases when it merges the two.
 */
#include "engine/render/Material.h"

namespace engine {
namespace {

enum class Prop { Color, Emission, MainTexST, Other };

Prop classify(std::string_view name) {
  if (name == "_Color" || name == "_BaseColor" || name == "_MainColor") return Prop::Color;
  if (name == "_EmissionColor") return Prop::Emission;
  if (name == "_MainTex_ST" || name == "_BaseMap_ST") return Prop::MainTexST;
  return Prop::Other;
}

Vec4 toVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

std::shared_ptr<Material> Material::create(std::string name, Color base) {
  return std::make_shared<Material>(std::move(name), base);
}

std::shared_ptr<Material> Material::createEffect(std::string name) {
  auto m = create(std::move(name));
  m->transparent = true;
  m->unlit = true;
  m->doubleSided = true;
  return m;
}

std::shared_ptr<Material> Material::clone() const {
  // The copy has its own property values but shares the texture, since only the pointer is copied.
  auto m = std::make_shared<Material>(*this);
  m->name = name + " (Instance)";
  return m;
}

void Material::setVector(std::string_view property, const Vec4& v) {
  switch (classify(property)) {
    case Prop::Color: baseColor = Color::fromVec4(v); break;
    case Prop::Emission: emissionColor = Color::fromVec4(v); break;
    case Prop::MainTexST:
      // (2, 2, 0.5, 0) tiles twice each way and shifts by half a tile in x.
      textureScale = {v.x, v.y};
      textureOffset = {v.z, v.w};
      break;
    case Prop::Other: {
      // Looks up by string_view first, so a key string is built only for a new name.
      auto it = extra_.find(property);
      if (it == extra_.end())
        extra_.emplace(std::string(property), v);
      else
        it->second = v;
    }
  }
}

Vec4 Material::getVector(std::string_view property) const {
  switch (classify(property)) {
    case Prop::Color: return toVec(baseColor);
    case Prop::Emission: return toVec(emissionColor);
    case Prop::MainTexST: return {textureScale, textureOffset};
    case Prop::Other: break;
  }
  auto it = extra_.find(property);
  // A name that was not set reads as zero, just like a stored zero; hasProperty() tells them
  // apart.
  return it == extra_.end() ? Vec4(0) : it->second;
}

void Material::setColor(std::string_view property, const Color& c) { setVector(property, toVec(c)); }
Color Material::getColor(std::string_view property) const { return Color::fromVec4(getVector(property)); }
// The value goes into x and the other components become 0, so on a colour property it sets red and
// clears green, blue and alpha.
void Material::setFloat(std::string_view property, float v) { setVector(property, Vec4(v, 0, 0, 0)); }
float Material::getFloat(std::string_view property) const { return getVector(property).x; }
bool Material::hasProperty(std::string_view property) const {
  // The texture lives in its own field, not in extra_, so its name is matched separately, and
  // counts as present even when no texture is assigned.
  return classify(property) != Prop::Other || extra_.count(property) != 0 || property == "_MainTex";
}

void MaterialPropertyBlock::setVector(std::string_view property, const Vec4& v) {
  auto it = values_.find(property);
  if (it == values_.end())
    values_.emplace(std::string(property), v);
  else
    it->second = v;
}
void MaterialPropertyBlock::setColor(std::string_view property, const Color& c) { setVector(property, toVec(c)); }
void MaterialPropertyBlock::setFloat(std::string_view property, float v) { setVector(property, Vec4(v, 0, 0, 0)); }
void MaterialPropertyBlock::setTexture(std::string_view property, std::shared_ptr<Texture> t) {
  auto it = textures_.find(property);
  if (it == textures_.end())
    textures_.emplace(std::string(property), std::move(t));
  else
    it->second = std::move(t);
}
std::optional<Vec4> MaterialPropertyBlock::getVector(std::string_view property) const {
  auto it = values_.find(property);
  // Returning nullopt lets resolve() tell an override of zero from no override at all.
  if (it == values_.end()) return std::nullopt;
  return it->second;
}
std::optional<Color> MaterialPropertyBlock::getColor(std::string_view property) const {
  auto v = getVector(property);
  if (!v) return std::nullopt;
  return Color::fromVec4(*v);
}
std::optional<float> MaterialPropertyBlock::getFloat(std::string_view property) const {
  auto v = getVector(property);
  if (!v) return std::nullopt;
  return v->x;
}
std::shared_ptr<Texture> MaterialPropertyBlock::getTexture(std::string_view property) const {
  auto it = textures_.find(property);
  return it == textures_.end() ? nullptr : it->second;
}

ResolvedMaterial ResolvedMaterial::resolve(const Material& m, const MaterialPropertyBlock* block) {
  ResolvedMaterial r;
  // The result holds plain pointers to the material and texture, so the material and the block
  // must outlive it and keep their textures meanwhile.
  r.material = &m;
  r.baseColor = m.baseColor;
  r.emissionColor = m.emissionColor;
  r.texture = m.texture.get();
  r.textureST = {m.textureScale, m.textureOffset};
  if (!block || block->isEmpty()) return r;
  // Later names win whatever order they were set in: with both _Color and _BaseColor in the block,
  // _BaseColor is used.
  for (std::string_view name : {"_Color", "_BaseColor", "_MainColor"})
    if (auto c = block->getColor(name)) r.baseColor = *c;
  if (auto c = block->getColor("_EmissionColor")) r.emissionColor = *c;
  for (std::string_view name : {"_MainTex_ST", "_BaseMap_ST"})
    if (auto v = block->getVector(name)) r.textureST = *v;
  // A null texture stored in the block does not count as an override; the material's texture
  // stays.
  if (auto t = block->getTexture("_MainTex")) r.texture = t.get();
  return r;
}

}  // namespace engine
