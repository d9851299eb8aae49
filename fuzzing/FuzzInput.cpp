/*
 * Keeps each fuzz input in one in-memory file, whose path stays the same from write to write, and
 * aborts when that or a target's check fails.
 */
#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

InputFile::InputFile()
{
    fd = memfd_create("fuzz-input", 0);
    if (fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    filePath = "/proc/self/fd/" + std::to_string(fd);
}

void InputFile::write(const uint8_t* data, size_t size)
{
    // Without the truncation, a shorter input would keep the previous one's tail.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("writing the fuzz input");
        std::abort();
    }
}

void fuzzFailure(const std::string& why)
{
    std::fprintf(stderr, "fuzz target: %s\n", why.c_str());
    std::fflush(stderr);
    std::abort();
}
