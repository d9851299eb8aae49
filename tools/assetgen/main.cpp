#include "Generators.h"

#include <cstdio>
#include <filesystem>

// Usage: duskhall_assetgen [ROOT]   (ROOT defaults to ./assets)
int main(int argc, char** argv)
{
    const std::filesystem::path root = argc > 1 ? argv[1] : "assets";
    std::filesystem::create_directories(root);
    generateModels(root);
    generateLevel(root);
    generateSounds(root);
    generatePictures(root);
    std::printf("assets written to %s\n", root.string().c_str());
    return 0;
}
