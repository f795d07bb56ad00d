#pragma once
// The build list: 0 the start-up scene, then the levels.
#include <string>
#include <string_view>

namespace content {

inline constexpr const char* kStartupScene = "Startup";  // build index 0
inline constexpr int kLevelScenes = 7;                   // "Level1" … "Level7", build indices 1 … 7

// The build index that level number `level` loads: levels past the last scene wrap around onto
// 1 … levelScenes (the start-up scene is never chosen; 0 and below load level 1).
int sceneOfLevel(int level, int levelScenes = kLevelScenes);

// A file under content/data (SLING_CONTENT_DATA).
std::string dataPath(std::string_view relative);

// The component classes the data may name, and the builders of what is generated (the levels'
// worlds, the demo world and its UI).
void registerContentComponents();
void registerBuilders();

// Registers every scene in build order with the current engine's SceneManager.
void registerScenes();

// What a scene of the game needs before it loads: the engine's and the game's component classes,
// the sounds, the content components and builders, the vehicle settings and every template. Tools
// and tests that build game scenes without the build list call this alone.
void registerContentData();

// Everything the game registers before its first scene: registerContentData, then the scenes.
void registerContent();

}  // namespace content
