// duskhall_levelcheck [FILE]: checks a level file (default assets/positions.ini) the way
// the game reads and builds it, and lists every problem with its line and section in one
// run. Run it from the repository or data folder, where the models' paths lead. Exit
// status 0 when the level would load and can be won, 1 otherwise, 2 for a usage error.

#include "tools/levelcheck/LevelCheck.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
        std::fprintf(stderr, "usage: duskhall_levelcheck [FILE]   (default %s)\n", positionsFilePath);
        return 2;
    }
    const std::string path = argc == 2 ? argv[1] : positionsFilePath;
    const LevelCheck check = checkLevel(path);
    std::fputs(formatReport(path, check).c_str(), stdout);
    return check.winnable ? 0 : 1;
}
