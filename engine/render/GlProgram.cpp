/*
 * Compiles and links a vertex and fragment shader pair and looks up uniforms by name. The id is
 * stored only after a successful link, so a failed build leaves the object as it was. The calls
 * need a current GL context, the destructor included, and since glUniform acts on the program in
 * use, use() has to precede set().
 */
#include "engine/render/GlProgram.h"

#include <vector>

#include "engine/core/Log.h"

namespace engine::gl {
namespace {

const char* header(bool gles) {
  return gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
              : "#version 330 core\n";
}

GLuint compile(std::string_view name, GLenum type, bool gles, std::initializer_list<const char*> parts) {
  // The header leads because GLSL requires #version before any other code; the parts follow in the
  // order given.
  std::vector<const char*> src{header(gles)};
  src.insert(src.end(), parts.begin(), parts.end());
  GLuint s = glCreateShader(type);
  glShaderSource(s, static_cast<GLsizei>(src.size()), src.data(), nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char logText[4096] = {};
    glGetShaderInfoLog(s, sizeof logText, nullptr, logText);
    log::error("shader '{}' ({}) does not compile: {}", name, type == GL_VERTEX_SHADER ? "vertex" : "fragment", logText);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

Program::~Program() {
  if (id_) glDeleteProgram(id_);
}

bool Program::build(std::string_view name, bool gles, std::initializer_list<const char*> vertexParts,
                    std::initializer_list<const char*> fragmentParts) {
  name_ = name;
  GLuint vs = compile(name, GL_VERTEX_SHADER, gles, vertexParts);
  // Compiled even if the vertex shader failed, so one run logs the errors of both.
  GLuint fs = compile(name, GL_FRAGMENT_SHADER, gles, fragmentParts);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only flagged here; GL frees them along with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char logText[4096] = {};
    glGetProgramInfoLog(p, sizeof logText, nullptr, logText);
    log::error("shader program '{}' does not link: {}", name, logText);
    glDeleteProgram(p);
    return false;
  }
  id_ = p;
  // Locations belong to one linked program and may differ after a new link.
  locations_.clear();
  return true;
}

GLint Program::location(const char* uniform) {
  auto it = locations_.find(uniform);
  if (it != locations_.end()) return it->second;
  GLint loc = glGetUniformLocation(id_, uniform);
  // A missing uniform is cached as -1, which glUniform calls silently ignore.
  locations_.emplace(uniform, loc);
  return loc;
}

}  // namespace engine::gl
