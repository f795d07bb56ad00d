#pragma once
// The build list: 0 the start-up scene, then the levels.
namespace content {

inline constexpr const char* kStartupScene = "Startup";  // build index 0
inline constexpr const char* kLevel1Scene = "Level1";    // build index 1

// Registers every scene in build order with the current engine's SceneManager.
void registerScenes();

// Everything the game registers before its first scene: sounds, templates, then the scenes.
void registerContent();

}  // namespace content
