#pragma once

// Small files the rendering tests make for themselves under /tmp, and small meshes.

#include "render/MeshData.h"

#include <glm/geometric.hpp>
#include <stb/stb_image_write.h>

#include <cmath>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A fresh directory, path ending in '/'.
inline std::string makeTempDirectory()
{
    char pattern[] = "/tmp/duskhall-render-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made == nullptr ? std::string("/tmp/") : std::string(made) + "/";
}

inline void writeTextFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A width x height picture whose byte (x, y, channel) is x * 16 + y * 64 + channel * 5,
// so that rows, columns and channels can be told apart after decoding.
inline std::vector<uint8_t> patternPixels(int width, int height, int channels)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * channels));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[static_cast<size_t>((y * width + x) * channels + c)] =
                    static_cast<uint8_t>(x * 16 + y * 64 + c * 5);
    return pixels;
}

inline std::string writePng(const std::string& path, int width, int height, int channels)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::vector<uint8_t> pixels = patternPixels(width, height, channels);
    stbi_write_png(path.c_str(), width, height, channels, pixels.data(), width * channels);
    return path;
}

// A single-colour RGBA picture, for particles.
inline std::string writeSolidPng(const std::string& path, int side, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<uint8_t> pixels;
    for (int i = 0; i < side * side; ++i)
        pixels.insert(pixels.end(), {r, g, b, a});
    stbi_write_png(path.c_str(), side, side, 4, pixels.data(), side * 4);
    return path;
}

// A closed box of the given side around centre: six outward faces (counter-clockwise
// seen from outside), each with its own four corners, as exporters split vertices at
// hard edges.
inline MeshData closedBoxData(glm::vec3 centre, float side)
{
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    MeshData data;
    for (const glm::vec3& n : normals) {
        const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 v = glm::cross(n, u); // u x v = n
        const auto first = static_cast<uint32_t>(data.positions.size());
        for (const auto& [a, b] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
            data.positions.push_back(centre + 0.5f * side * (n + a * u + b * v));
            data.uvs.emplace_back(a, b);
        }
        data.indices.insert(data.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        data.normals.insert(data.normals.end(), 4, n);
        data.tangents.insert(data.tangents.end(), 4, u);
    }
    return data;
}
