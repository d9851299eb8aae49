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

    // "%s": the next run of non-blank characters; false at end of input. Here, where
    // the readers' statement loops can take it in: once per statement.
    bool readToken(std::string_view& token)
    {
        skipBlanks();
        if (cursor == end)
            return false;
        const char* start = cursor;
        while (cursor != end && !isBlankChar(*cursor))
            ++cursor;
        token = std::string_view(start, static_cast<size_t>(cursor - start));
        return true;
    }

    // "%f %f ...\n" with `count` fields: stores each converted value in turn and stops
    // at the first that does not convert. Returns how many converted; the fields after
    // that keep what they held. The plain decimals exporters write take the short way.
    int readFloats(float* values, int count)
    {
        for (int i = 0; i < count; ++i) {
            skipBlanks();
            if (!readPlainDecimal(values[i]) && !readFloat(values[i]))
                return i;
        }
        skipBlanks();
        return count;
    }

    // "%d/%d/%d %d/%d/%d %d/%d/%d\n": the nine integers of a triangle. Returns how many
    // converted, as above.
    int readFace(int32_t* values);

    bool atEnd() const { return cursor == end; }

    // Whether a skip over blanks has run into the end of the text since the scanner was
    // made. Over a window cut after a line's end (StreamedText) this is the only way a
    // statement can touch the end: every number, name and field stops at a blank.
    bool reachedEnd() const { return blanksReachedEnd; }
    const char* position() const { return cursor; }
    void forgetEnd() { blanksReachedEnd = false; }

private:
    static bool isBlankChar(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    void skipBlanks()
    {
        while (cursor != end && isBlankChar(*cursor))
            ++cursor;
        if (cursor == end)
            blanksReachedEnd = true;
    }
    bool readFloat(float& value);
    bool readPlainDecimal(float& value);
    bool readInt(int32_t& value);
    bool readPlainFace(int32_t* values);

    const char* cursor;
    const char* end;
    bool blanksReachedEnd = false;
};

// A file read statement by statement through a window of a few hundred kilobytes, for
// the model files: holding a model of megabytes whole costs more in fresh memory pages
// than reading it. The window always ends after a line's end (or at the file's end), so
// a statement read from it differs from one read from the whole file only when it ran
// into the window's end; the reader then asks again():
//
//     while (text.nextStatement(keyword)) {
//         ... read the rest of it from text.scanner(), keeping what it read aside ...
//         if (text.again()) continue; // the window moved on: read it again
//         ... use it ...
//     }
//
// A directory, or a file that cannot be read to its end, counts as not opened.
class StreamedText {
public:
    static constexpr size_t defaultWindow = size_t(256) << 10;

    explicit StreamedText(const char* path, size_t window = defaultWindow);
    ~StreamedText();
    StreamedText(const StreamedText&) = delete;
    StreamedText& operator=(const StreamedText&) = delete;

    bool opened() const { return isOpen; }
    // The file's size when it is a regular file (a hint for reserving room), else 0.
    size_t sizeHint() const { return fileSize; }

    // Starts the next statement and reads its keyword; false at the end of the file.
    bool nextStatement(std::string_view& keyword)
    {
        for (;;) {
            statementStart = reader.position();
            reader.forgetEnd();
            if (reader.readToken(keyword))
                return true;
            if (!again())
                return false;
        }
    }
    // The scanner inside the statement begun.
    TokenScanner& scanner() { return reader; }
    // After a statement: true when it ran into the window's end before the file's end;
    // the window then holds that statement again with more after it.
    bool again() { return reader.reachedEnd() && readOn(); }

private:
    bool readOn();
    bool fill(); // reads on; false at the end of the file or on an error
    void cutWindow();

    int fd = -1;
    bool isOpen = false;
    bool finished = false; // the whole file is in the buffer
    size_t fileSize = 0;
    std::unique_ptr<char[]> buffer;
    size_t capacity = 0;
    size_t filled = 0;      // bytes in the buffer
    size_t windowEnd = 0;   // the scanner's end: after the last line's end, or all at the file's end
    const char* statementStart = nullptr;
    TokenScanner reader{std::string_view()};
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
