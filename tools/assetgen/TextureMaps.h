#pragma once

// Procedural surface textures: a colour map and a tangent-space normal map per surface,
// seamless in both directions (the game samples with GL_REPEAT). Every random value
// comes from an integer hash of the pixel lattice and a fixed seed, so the files come
// out byte for byte the same on every run.

#include <filesystem>
#include <string>

// Writes every surface texture into folder (assets/objects/textures): for each surface
// <name>.jpg (colour) and <name>_normal.png (normal map, +y of the map = up in the image).
void writeSurfaceTextures(const std::filesystem::path& folder);

// The file names the material libraries refer to, relative to assets/objects/.
std::string colourMapName(const std::string& surface);
std::string normalMapName(const std::string& surface);
