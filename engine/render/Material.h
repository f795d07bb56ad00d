#pragma once
// Materials (shared assets) and per-renderer overrides. Shader properties go by the names games use:
// "_Color" (or "_BaseColor"): base colour, "_EmissionColor": emission, "_MainTex": the texture,
// "_MainTex_ST": texture tiling (x, y) and offset (z, w). Other names are kept and can be read back,
// but no shader uses them.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>


#include "engine/core/Enums.h"
#include "engine/core/Math.h"
#include "engine/render/FieldCodecDecl.h"
#include "engine/render/Texture.h"

namespace engine {

enum class BlendMode {
  Alpha,     // src × a + dst × (1 − a)
  Additive,  // src × a + dst
};

class Material {
 public:
  Material() = default;
  explicit Material(std::string name_, Color base = Colors::white) : name(std::move(name_)), baseColor(base) {}

  std::string name;
  Color baseColor = Colors::white;        // multiplied with the texture and the vertex colour
  Color emissionColor{0, 0, 0, 1};        // added after lighting; may exceed 1 (HDR)
  std::shared_ptr<Texture> texture;       // none: white
  Vec2 textureScale{1, 1};                // tiling
  Vec2 textureOffset{0, 0};               // in tiles
  bool transparent = false;               // drawn after the opaque pass, sorted back to front
  BlendMode blend = BlendMode::Alpha;     // when transparent
  bool doubleSided = false;               // no back-face culling
  bool unlit = false;                     // colour as is: no sun, ambient, shadows
  bool receiveFog = true;
  float specular = 0.f;                   // 0..1 strength of the sun's highlight
  float shininess = 32.f;                 // highlight exponent

  static std::shared_ptr<Material> create(std::string name, Color base = Colors::white);
  // The default of effects (lines, trails, particles): transparent, unlit, double-sided.
  static std::shared_ptr<Material> createEffect(std::string name);
  // A copy with " (Instance)" appended to the name (a renderer's own material).
  std::shared_ptr<Material> clone() const;

  // Named properties (see the header comment).
  void setColor(std::string_view property, const Color& c);
  Color getColor(std::string_view property) const;
  void setVector(std::string_view property, const Vec4& v);
  Vec4 getVector(std::string_view property) const;
  void setFloat(std::string_view property, float v);
  float getFloat(std::string_view property) const;
  bool hasProperty(std::string_view property) const;

 private:
  std::map<std::string, Vec4, std::less<>> extra_;
};

// Overrides of material properties for one renderer, without copying its material.
class MaterialPropertyBlock {
 public:
  void setColor(std::string_view property, const Color& c);
  void setVector(std::string_view property, const Vec4& v);
  void setFloat(std::string_view property, float v);
  void setTexture(std::string_view property, std::shared_ptr<Texture> t);
  // The value when set.
  std::optional<Vec4> getVector(std::string_view property) const;
  std::optional<Color> getColor(std::string_view property) const;
  std::optional<float> getFloat(std::string_view property) const;
  std::shared_ptr<Texture> getTexture(std::string_view property) const;
  bool isEmpty() const { return values_.empty() && textures_.empty(); }
  void clear() {
    values_.clear();
    textures_.clear();
  }

 private:
  std::map<std::string, Vec4, std::less<>> values_;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
};

// What a draw uses after the property block was applied over the material.
struct ResolvedMaterial {
  const Material* material = nullptr;
  Color baseColor;
  Color emissionColor;
  const Texture* texture = nullptr;
  Vec4 textureST{1, 1, 0, 0};

  static ResolvedMaterial resolve(const Material& m, const MaterialPropertyBlock* block);
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::BlendMode, {engine::BlendMode::Alpha, "Alpha"}, {engine::BlendMode::Additive, "Additive"})

// A material in data: the name of a registered asset, or an inline object of its properties (see
// AssetCodecs.cpp). Written as the material's name, which reads back to the same material.
ENGINE_DECLARE_FIELD_CODEC(std::shared_ptr<engine::Material>)
