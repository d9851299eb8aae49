#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reads the model files the way the stdio scanner would read them with "%s", "%f" and
// "%d" (white space skipped before every field, fields read greedily, a failed field
// stops the statement) but over a buffer held in memory, which is many times faster
// than one fscanf per token. Tokens and names may have any length; nothing is copied.
class TokenScanner {
public:
    explicit TokenScanner(std::string_view text) : cursor(text.data()), end(text.data() + text.size()) {}

    // "%s": the next run of non-blank characters; false at end of input.
    bool readToken(std::string_view& token);

    // "%f %f ...\n" with `count` fields: stores each converted value in turn and stops
    // at the first that does not convert. Returns how many converted; the fields after
    // that keep what they held.
    int readFloats(float* values, int count);

    // "%d/%d/%d %d/%d/%d %d/%d/%d\n": the nine integers of a triangle. Returns how many
    // converted, as above.
    int readFace(int32_t* values);

    bool atEnd() const { return cursor == end; }

private:
    void skipBlanks();
    bool readFloat(float& value);
    bool readPlainFloat(float& value);
    bool readInt(int32_t& value);
    bool readPlainFace(int32_t* values);

    const char* cursor;
    const char* end;
};

// The whole of a file as text, mapped into memory when it is a regular file (no copy,
// no zero-fill: large models load at the speed of the page cache) and read otherwise.
class FileText {
public:
    explicit FileText(const char* path);
    ~FileText();
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    bool opened() const { return isOpen; }
    std::string_view text() const { return mapped != nullptr ? std::string_view(mapped, mappedSize) : std::string_view(readText); }

private:
    bool isOpen = false;
    const char* mapped = nullptr;
    size_t mappedSize = 0;
    std::string readText;
};
