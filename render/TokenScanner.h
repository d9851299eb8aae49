#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    bool readPlainDecimal(float& value);
    bool readInt(int32_t& value);

    const char* cursor;
    const char* end;
};

// The whole of a file as text, read in one go. A path that names a directory, or a file
// that cannot be read to its end, counts as not opened.
class FileText {
public:
    explicit FileText(const char* path);

    bool opened() const { return isOpen; }
    std::string_view text() const { return std::string_view(contents.get(), length); }

private:
    bool isOpen = false;
    std::unique_ptr<char[]> contents;
    size_t length = 0;
};
