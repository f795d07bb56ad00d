#pragma once
// A linked GLSL program with cached uniform locations. Sources carry no #version line: the context's
// (GLSL 3.30 core or GLSL ES 3.00) is prepended.
#include <epoxy/gl.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Math.h"

namespace engine::gl {

class Program {
 public:
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // False (with the compiler's log) when compiling or linking fails.
  bool build(std::string_view name, bool gles, std::initializer_list<const char*> vertexParts,
             std::initializer_list<const char*> fragmentParts);
  bool valid() const { return id_ != 0; }
  void use() const { glUseProgram(id_); }
  GLuint id() const { return id_; }

  GLint location(const char* uniform);
  void set(const char* u, float v) { glUniform1f(location(u), v); }
  void set(const char* u, int v) { glUniform1i(location(u), v); }
  void set(const char* u, const Vec2& v) { glUniform2f(location(u), v.x, v.y); }
  void set(const char* u, const Vec3& v) { glUniform3f(location(u), v.x, v.y, v.z); }
  void set(const char* u, const Vec4& v) { glUniform4f(location(u), v.x, v.y, v.z, v.w); }
  void set(const char* u, const Color& c) { glUniform4f(location(u), c.r, c.g, c.b, c.a); }
  void setRgb(const char* u, const Color& c) { glUniform3f(location(u), c.r, c.g, c.b); }
  void set(const char* u, const Mat3& m) { glUniformMatrix3fv(location(u), 1, GL_FALSE, &m[0][0]); }
  void set(const char* u, const Mat4& m) { glUniformMatrix4fv(location(u), 1, GL_FALSE, &m[0][0]); }

 private:
  GLuint id_ = 0;
  std::string name_;
  std::unordered_map<const char*, GLint> locations_;  // keyed by the literal's address
};

}  // namespace engine::gl
