#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the fatal-error convention throws in the fuzzing build (FatalUnwinds.cpp).
struct FatalExit {};

// The readers open files by path; the fuzzer's input is handed to them as an anonymous
// file in memory (memfd), named through /proc/self/fd. One per target, rewritten for
// every input.
class InputFile {
public:
    InputFile();
    // Replaces the file's contents.
    void write(const uint8_t* data, size_t size);
    const std::string& path() const { return filePath; }

private:
    int fd = -1;
    std::string filePath;
};

// The target's verdict on an input that broke a rule the code promises: prints why and
// aborts, which the fuzzer reports as a crash with the input saved.
[[noreturn]] void fuzzFailure(const std::string& why);
