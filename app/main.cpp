// sling-stunts: the game's executable. See `sling-stunts --help`.
#include <iostream>

#include "content/scenes/Scenes.h"
#include "engine/runtime/CommandLine.h"
#include "engine/runtime/Runtime.h"

int main(int argc, char** argv) {
  engine::RuntimeOptions options;
  if (int code = engine::parseCommandLine(argc, argv, options, std::cout, std::cerr); code >= 0) return code;
  return engine::Runtime(std::move(options)).run(content::registerContent);
}
