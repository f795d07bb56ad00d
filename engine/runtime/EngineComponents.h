#pragma once
// Puts every engine component class in the registry by name, so that scene and template data can
// name them. The runtime calls it before the game registers its own classes.
namespace engine {
void registerEngineComponents();
}
