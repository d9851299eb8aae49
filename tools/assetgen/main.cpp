/*
 * Command-line entry that runs the asset generators into a root folder, or just the desktop icon
 * generator when the first argument is --icons.
 */
#include "Generators.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

// Usage: duskhall_assetgen [ROOT]          (ROOT defaults to ./assets)
//        duskhall_assetgen --icons ROOT    (the installed desktop icons, dist/icons)
int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--icons") == 0) {
        // Unlike the normal run, this mode has no default folder.
        if (argc != 3) {
            std::fprintf(stderr, "usage: duskhall_assetgen --icons ROOT\n");
            return 2;
        }
        generateDesktopIcons(argv[2]);
        std::printf("desktop icons written to %s\n", argv[2]);
        return 0;
    }
    // Any other first argument is taken as the root, and further ones are ignored.
    const std::filesystem::path root = argc > 1 ? argv[1] : "assets";
    std::filesystem::create_directories(root);
    generateModels(root);
    generateLevel(root);
    generateSounds(root);
    generatePictures(root);
    std::printf("assets written to %s\n", root.string().c_str());
    return 0;
}
