#pragma once

// The level checker: reads a level file with the game's own reader (level/LevelReader)
// and builds every object it names with the game's own constructors (ModelCheck), and
// lists every problem with its line and section instead of stopping at the first as the
// game does. A fault is what would end the game or leave it unwinnable; a warning is a
// file the game loads, but probably not as its author meant.

#include "level/LevelReader.h"

#include <string>

struct LevelCheck {
    LevelProblems problems; // in the order of their lines
    bool modelsChecked = false;
    bool loads = false;     // no fault that ends the game
    bool winnable = false;  // loads, and every puzzle part has a place
    int objectCount = 0;    // objects the game would make (the seven puzzle objects included)
};

LevelCheck checkLevel(const std::string& path);

// "FILE:LINE: error: [Section] message" per problem, then the one-line summary.
std::string formatReport(const std::string& path, const LevelCheck& check);
