#pragma once
// GLSL sources. Written in the subset shared by GLSL 3.30 core and GLSL ES 3.00: the #version line
// (and ES precision defaults) is prepended at compile time.
namespace engine::gl::shaders {

// Features are compile-time (#define) so that a software rasterizer never runs code a draw does not
// need: TEXTURED, UNLIT, SPECULAR, SHADOWS, SOFT_SHADOWS, FOG, ROUND (particles without a texture).

// Distance fog, shared by every shader of the 3D scene: FOG_VERTEX (the lower quality levels)
// evaluates it per vertex, which is exact enough over the small triangles of a low-poly world.
inline constexpr const char* kFogFactor = R"(
uniform vec4 uFogParams;     // mode (0 linear, 1 exp, 2 exp2), start, end, density
uniform vec3 uCameraPos;
float fogFactor(vec3 worldPos) {
  float d = length(worldPos - uCameraPos);
  if (uFogParams.x < 0.5) return clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 0.001), 0.0, 1.0);
  if (uFogParams.x < 1.5) return exp(-uFogParams.w * d);
  return exp(-(uFogParams.w * d) * (uFogParams.w * d));
}
)";

// The vertex side: passes the factor on when fog is per vertex.
inline constexpr const char* kFogVertex = R"(
#if defined(FOG) && defined(FOG_VERTEX)
out float vFog;
#define PASS_FOG(worldPos) vFog = fogFactor(worldPos)
#else
#define PASS_FOG(worldPos)
#endif
)";

// The fragment side (before the lighting part).
inline constexpr const char* kFogCommon = R"(
uniform vec4 uFogColor;
#ifdef FOG
#ifdef FOG_VERTEX
in float vFog;
vec3 applyFog(vec3 color, vec3 worldPos) { return mix(uFogColor.rgb, color, vFog); }
#else
vec3 applyFog(vec3 color, vec3 worldPos) { return mix(uFogColor.rgb, color, fogFactor(worldPos)); }
#endif
#endif
)";

// Lighting and shadows shared by the lit fragment shaders (after kFogCommon).
inline constexpr const char* kLightingCommon = R"(
uniform vec3 uSunDir;        // towards the sun
uniform vec3 uSunColor;      // colour × intensity
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform float uShadowBias;   // shadow-map depth units

#ifdef SHADOWS
float shadowFactor(vec4 shadowPos) {
  vec3 p = shadowPos.xyz / shadowPos.w * 0.5 + 0.5;
  p.z -= uShadowBias;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
#ifdef SOFT_SHADOWS
  vec2 o = uShadowTexel * 0.75;
  float lit = 0.25 * (texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), p.z)) +
                      texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), p.z)) +
                      texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), p.z)) +
                      texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), p.z)));
#else
  float lit = texture(uShadowMap, p);  // bilinear: a 2×2 filter for free
#endif
  // Fade out towards the edge of the shadowed region instead of cutting off.
  vec2 edge = min(p.xy, 1.0 - p.xy);
  float fade = clamp(min(edge.x, edge.y) * 20.0, 0.0, 1.0);
  return mix(1.0, lit, fade);
}
#endif

vec3 ambientFor(vec3 n) { return mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5); }
)";

inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform vec4 uTexST;
uniform float uNormalBias;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadowPos;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = normalize(uNormalMatrix * aNormal);
  vUv = aUv * uTexST.xy + uTexST.zw;
  vColor = aColor;
  vShadowPos = uLightViewProjection * vec4(world.xyz + vNormal * uNormalBias, 1.0);
  PASS_FOG(world.xyz);
  gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPos;
uniform sampler2D uTexture;
uniform vec4 uBaseColor;
uniform vec3 uEmission;
uniform vec2 uSpecular;  // strength, exponent
out vec4 fragColor;
void main() {
#ifdef TEXTURED
  vec4 albedo = texture(uTexture, vUv) * uBaseColor * vColor;
#else
  vec4 albedo = uBaseColor * vColor;
#endif
#ifdef UNLIT
  vec3 color = albedo.rgb;
#else
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float lit = max(dot(n, uSunDir), 0.0);
#ifdef SHADOWS
  lit *= mix(1.0, shadowFactor(vShadowPos), uShadowStrength);
#endif
  vec3 color = albedo.rgb * (ambientFor(n) + uSunColor * lit);
#ifdef SPECULAR
  vec3 h = normalize(normalize(uCameraPos - vWorld) + uSunDir);
  color += uSunColor * (uSpecular.x * pow(max(dot(n, h), 0.0), uSpecular.y) * lit);
#endif
#endif
  color += uEmission;
#ifdef FOG
  color = applyFog(color, vWorld);
#endif
  fragColor = vec4(color, albedo.a);
}
)";

inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModelLightViewProjection;
void main() { gl_Position = uModelLightViewProjection * vec4(aPosition, 1.0); }
)";

// Depth only: no colour attachment, nothing to write.
inline constexpr const char* kShadowFragment = R"(
void main() {}
)";

// The sky: a screen-covering grid at the far plane. The gradient is smooth, so it is evaluated per
// vertex; only the sun's small disc needs the per-pixel direction (SUN_DISC: the variant drawn
// while the disc is in view).
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPos;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyBottom;
uniform float uHorizonExponent;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec2 uGrid;  // columns, rows
out vec3 vDir;
out vec3 vColor;
void main() {
  int cell = gl_VertexID / 6;
  int corner = gl_VertexID - cell * 6;
  int cols = int(uGrid.x);
  vec2 c = vec2(float(cell - (cell / cols) * cols), float(cell / cols));
  // Two triangles per cell: (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
  vec2 o = corner == 0 || corner == 3 ? vec2(0.0, 0.0) : corner == 1 ? vec2(1.0, 0.0)
         : corner == 2 || corner == 4 ? vec2(1.0, 1.0) : vec2(0.0, 1.0);
  vec2 p = (c + o) / uGrid * 2.0 - 1.0;
  vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
  vDir = far.xyz / far.w - uCameraPos;
  vec3 d = normalize(vDir);
  float e = d.y;
  vec3 col = e >= 0.0 ? mix(uSkyHorizon, uSkyTop, pow(e, uHorizonExponent))
                      : mix(uSkyHorizon, uSkyBottom, pow(-e, uHorizonExponent));
  col += uSunColor * (0.25 * pow(max(dot(d, uSunDir), 0.0), 48.0));
  vColor = col;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec3 vDir;
in vec3 vColor;
uniform vec3 uSunDir;
uniform float uSunDisc;  // cosine of the disc radius; 1: no disc
out vec4 fragColor;
void main() {
  vec3 c = vColor;
#ifdef SUN_DISC
  float s = dot(normalize(vDir), uSunDir);
  c = mix(c, vec3(1.0, 0.98, 0.9), smoothstep(uSunDisc - 0.0004, uSunDisc, s));
#endif
  fragColor = vec4(c, 1.0);
}
)";

// Water: a grid displaced by three travelling sine waves, faceted through screen-space derivatives.
inline constexpr const char* kWaterVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform vec4 uWaves[3];     // direction xz, wavenumber, angular speed
uniform vec3 uWaveAmplitude;
uniform float uTime;
out vec3 vWorld;
out vec4 vShadowPos;
out float vCrest;
void main() {
  vec3 p = aPosition;
  float y = 0.0;
  y += uWaveAmplitude.x * sin(uWaves[0].z * dot(uWaves[0].xy, p.xz) - uWaves[0].w * uTime);
  y += uWaveAmplitude.y * sin(uWaves[1].z * dot(uWaves[1].xy, p.xz) - uWaves[1].w * uTime);
  y += uWaveAmplitude.z * sin(uWaves[2].z * dot(uWaves[2].xy, p.xz) - uWaves[2].w * uTime);
  p.y += y;
  float total = uWaveAmplitude.x + uWaveAmplitude.y + uWaveAmplitude.z;
  vCrest = total > 0.0 ? y / total : 0.0;
  vec4 world = uModel * vec4(p, 1.0);
  vWorld = world.xyz;
  vShadowPos = uLightViewProjection * world;
  PASS_FOG(world.xyz);
  gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kWaterFragment = R"(
in vec3 vWorld;
in vec4 vShadowPos;
in float vCrest;
uniform vec3 uShallow;
uniform vec3 uDeep;
uniform float uOpacity;
uniform float uSpecularStrength;
out vec4 fragColor;
void main() {
  vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
  if (n.y < 0.0) n = -n;
  vec3 v = normalize(uCameraPos - vWorld);
  float facing = clamp(dot(n, v), 0.0, 1.0);
  vec3 base = mix(uDeep, uShallow, clamp(0.35 + 0.65 * facing + 0.3 * vCrest, 0.0, 1.0));
#ifdef SHADOWS
  float shadow = mix(1.0, shadowFactor(vShadowPos), uShadowStrength);
#else
  float shadow = 1.0;
#endif
  float ndl = max(dot(n, uSunDir), 0.0);
  vec3 color = base * (ambientFor(n) + uSunColor * ndl * shadow);
  vec3 h = normalize(v + uSunDir);
  float shine = max(dot(n, h), 0.0);  // to the 64th power: six squarings, far cheaper than pow()
  shine *= shine;
  shine *= shine;
  shine *= shine;
  shine *= shine;
  shine *= shine;
  shine *= shine;
  color += uSunColor * (uSpecularStrength * shine * shadow);
  color = mix(color, vec3(0.95, 0.98, 1.0), smoothstep(0.55, 0.9, vCrest) * 0.6);
  float grazing = 1.0 - facing;
  float alpha = mix(uOpacity, 1.0, grazing * grazing * grazing);
#ifdef FOG
  color = applyFog(color, vWorld);
#endif
  fragColor = vec4(color, alpha);
}
)";

// Particles, trails and lines: world-space vertices with colour; a texture or a soft round sprite.
inline constexpr const char* kBillboardVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec4 uTexST;
out vec3 vWorld;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
void main() {
  vWorld = aPosition;
  vLocal = aUv;
  vUv = aUv * uTexST.xy + uTexST.zw;
  vColor = aColor;
  PASS_FOG(aPosition);
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kBillboardFragment = R"(
in vec3 vWorld;
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uBaseColor;
uniform vec3 uEmission;
out vec4 fragColor;
void main() {
#ifdef TEXTURED
  vec4 c = texture(uTexture, vUv) * uBaseColor * vColor;
#else
  vec4 c = uBaseColor * vColor;
#endif
#ifdef ROUND
  c.a *= 1.0 - smoothstep(0.55, 1.0, length(vLocal * 2.0 - 1.0));  // a soft disc
#endif
  vec3 rgb = c.rgb + uEmission;
#ifdef FOG
  rgb = applyFog(rgb, vWorld);
#endif
  fragColor = vec4(rgb, c.a);
}
)";

// The 2D overlay in screen pixels (origin top-left). Text (SDF) is a variant of its own: a software
// rasterizer runs both sides of a branch on every pixel.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition.x / uScreenSize.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreenSize.y * 2.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uOutlineColor;
uniform float uOutlineWidth;  // distance units
uniform float uSoftness;      // 0: from derivatives
out vec4 fragColor;
void main() {
#ifndef SDF
  fragColor = texture(uTexture, vUv) * vColor;
#else
  float d = texture(uTexture, vUv).a;  // 0.5 on the glyph edge, larger inside
  float w = uSoftness > 0.0 ? uSoftness : max(fwidth(d) * 0.75, 1e-4);
  float fill = smoothstep(0.5 - w, 0.5 + w, d);
  if (uOutlineWidth > 0.0) {
    float outer = smoothstep(0.5 - uOutlineWidth - w, 0.5 - uOutlineWidth + w, d);
    vec4 c = mix(uOutlineColor, vColor, fill);
    fragColor = vec4(c.rgb, c.a * outer);
  } else {
    fragColor = vec4(vColor.rgb, vColor.a * fill);
  }
#endif
}
)";

// The 3D scene's own target onto the frame: one triangle over the screen, the scene scaled up with
// bilinear filtering; with FXAA, edges found by the luma contrast of the four diagonal neighbours
// are blended along their direction (flat areas, most of the screen, take the early exit).
inline constexpr const char* kComposeVertex = R"(
layout(location = 0) in vec2 aPosition;  // where on the scene's texture: 0..1 across the screen
out vec2 vUv;
void main() {
  vUv = aPosition;
  gl_Position = vec4(aPosition * 2.0 - 1.0, 0.0, 1.0);
}
)";

// UI_LAYER: the UI, drawn into a layer of its own when it changed (premultiplied by its alpha), goes
// over the scene in the same pass, so that an unchanged UI costs one texel fetch per pixel, and
// only in the tiles it covers (the others take the variant without it).
inline constexpr const char* kComposeFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uUi;
uniform vec2 uTexel;  // one texel of the scene's target
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec4 withUi(vec3 c) {
#ifdef UI_LAYER
  vec4 ui = texture(uUi, vUv);
  c = c * (1.0 - ui.a) + ui.rgb;
#endif
  return vec4(c, 1.0);
}
void main() {
  vec3 m = texture(uScene, vUv).rgb;
#ifdef FXAA
  vec3 nw = texture(uScene, vUv + vec2(-1.0, -1.0) * uTexel).rgb;
  vec3 ne = texture(uScene, vUv + vec2(1.0, -1.0) * uTexel).rgb;
  vec3 sw = texture(uScene, vUv + vec2(-1.0, 1.0) * uTexel).rgb;
  vec3 se = texture(uScene, vUv + vec2(1.0, 1.0) * uTexel).rgb;
  float lNw = luma(nw), lNe = luma(ne), lSw = luma(sw), lSe = luma(se), lM = luma(m);
  float lMin = min(lM, min(min(lNw, lNe), min(lSw, lSe)));
  float lMax = max(lM, max(max(lNw, lNe), max(lSw, lSe)));
  if (lMax - lMin < max(0.0625, lMax * 0.125)) {
    fragColor = withUi(m);
    return;
  }
  vec2 dir = vec2(-((lNw + lNe) - (lSw + lSe)), (lNw + lSw) - (lNe + lSe));
  float reduce = max((lNw + lNe + lSw + lSe) * (0.25 / 8.0), 1.0 / 128.0);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
  // One blend along the edge: every tap costs each pixel on a software rasterizer, branch or not.
  fragColor = withUi(0.5 * (texture(uScene, vUv + dir * (1.0 / 3.0 - 0.5)).rgb + texture(uScene, vUv + dir * (2.0 / 3.0 - 0.5)).rgb));
#else
  fragColor = withUi(m);
#endif
}
)";

}  // namespace engine::gl::shaders
