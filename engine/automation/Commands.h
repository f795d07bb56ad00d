#pragma once
// The built-in command groups of the automation server (internal to engine/automation).
#include <cstdint>

#include "engine/automation/AutomationServer.h"

namespace engine::automation {

void addFrameCommands(CommandTable& table, AutomationHost& host);   // step, wait, waitUntil, scene, time
void addObjectCommands(CommandTable& table, AutomationHost& host);  // find, get, set
void addInputCommands(CommandTable& table, AutomationHost& host);   // tap, pointer, drag, key
void addStoreCommands(CommandTable& table);                         // prefs, setPref, deleteAllPrefs
void addInfoCommands(CommandTable& table, AutomationHost& host);    // logs, screenshot
void addTreeCommand(CommandTable& table);                           // tree
void addServiceCommands(CommandTable& table);                       // network

// Advances up to `frames` frames, fewer when the app starts quitting. Returns the frames run.
std::int64_t advanceFrames(AutomationHost& host, std::int64_t frames);
// Puts the frame number into `answer`, and when the app quit before all `requested` frames ran,
// how many did (`ran`) and `interrupted: true`.
void answerFrames(json& answer, std::int64_t requested, std::int64_t ran);
// Frames covering `seconds` of game time: ceil(seconds * 60), tolerant of float noise (1.1 s = 66).
std::int64_t framesFor(double seconds);

}  // namespace engine::automation
