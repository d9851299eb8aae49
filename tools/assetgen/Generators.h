#pragma once

#include <filesystem>

// Each writes its part of the asset tree under root (the folder that plays the role of
// assets/). Deterministic: the same root contents byte for byte on every run.
void generateModels(const std::filesystem::path& root);   // objects/, box.obj, textures
void generateLevel(const std::filesystem::path& root);    // positions.ini
void generateSounds(const std::filesystem::path& root);   // audio/
void generatePictures(const std::filesystem::path& root); // gui/, particles/, icon.png

// The desktop's icon theme folders (hicolor/NxN/apps/duskhall.png under root), drawn from
// the same recipe as the window icon, icon.png.
inline constexpr int desktopIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
void generateDesktopIcons(const std::filesystem::path& root);
