#include "app/Fatal.h"

#include <cstdio>
#include <cstdlib>

void fatalError(std::initializer_list<std::string> lines)
{
    for (const std::string& line : lines) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    std::fputs("Press ENTER to close this window.\n", stdout);
    std::fflush(stdout);
    std::getchar();
    // _Exit: static destructors and leak checkers must not run against a half-built
    // GL context or physics world.
    std::_Exit(-1);
}

void fatalError(const std::string& line)
{
    fatalError({line});
}
