#pragma once
// Wiring of the game code into the app.
#include <filesystem>

namespace game {

// Registers every game component class with engine::ComponentRegistry (data names them).
void registerGameComponents();

// Points the local services at the data directory (analytics.jsonl, remote_config.json) and
// registers their automation commands. Call once the data directory is known, before Init_GA.
void startGameServices(const std::filesystem::path& dataDirectory);

// Creates the process-wide managers that outlive every scene (user preferences, haptics,
// analytics) and starts analytics. Call once, after startGameServices and before the first scene.
void startProcessManagers();

// Creates the ad service (its canvas from the AdsManager template) and starts it. Call once content
// is registered.
void startAdServices();

}  // namespace game
