#include "render/TokenScanner.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace {

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

void TokenScanner::skipBlanks()
{
    while (cursor != end && isBlank(*cursor))
        ++cursor;
}

bool TokenScanner::readToken(std::string_view& token)
{
    skipBlanks();
    if (cursor == end)
        return false;
    const char* start = cursor;
    while (cursor != end && !isBlank(*cursor))
        ++cursor;
    token = std::string_view(start, static_cast<size_t>(cursor - start));
    return true;
}

bool TokenScanner::readFloat(float& value)
{
    skipBlanks();
    const char* p = cursor;
    const bool plus = p != end && *p == '+';
    if (p != end && (*p == '+' || *p == '-'))
        ++p;

    // Plain decimals, which is all an exporter writes, go through from_chars: it rounds
    // exactly as strtof does. Infinities, NaNs, hexadecimal and out-of-range values are
    // rare enough to leave to strtof itself.
    const bool hex = p + 1 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    const bool decimal = !hex && p != end && (isDigit(*p) || (*p == '.' && p + 1 != end && isDigit(p[1])));
    if (decimal) {
        while (p != end && isDigit(*p))
            ++p;
        if (p != end && *p == '.') {
            ++p;
            while (p != end && isDigit(*p))
                ++p;
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            const char* exponent = p + 1;
            if (exponent != end && (*exponent == '+' || *exponent == '-'))
                ++exponent;
            if (exponent != end && isDigit(*exponent)) {
                p = exponent;
                while (p != end && isDigit(*p))
                    ++p;
            }
        }
        const auto [stop, error] = std::from_chars(cursor + (plus ? 1 : 0), p, value);
        if (error == std::errc() && stop == p) {
            cursor = p;
            return true;
        }
    }

    char buffer[128];
    size_t length = 0;
    while (cursor + length != end && length + 1 < sizeof buffer && !isBlank(cursor[length])) {
        buffer[length] = cursor[length];
        ++length;
    }
    buffer[length] = '\0';
    char* stop = nullptr;
    const float converted = std::strtof(buffer, &stop);
    if (stop == buffer) {
        // The stdio scanner cannot push a sign back once it has read it.
        if (cursor != end && (*cursor == '+' || *cursor == '-'))
            ++cursor;
        return false;
    }
    value = converted;
    cursor += stop - buffer;
    return true;
}

bool TokenScanner::readInt(int32_t& value)
{
    skipBlanks();
    bool negative = false;
    if (cursor != end && (*cursor == '+' || *cursor == '-')) {
        negative = *cursor == '-';
        ++cursor;
    }
    if (cursor == end || !isDigit(*cursor))
        return false;
    // strtol saturates at the limits of long and the scanner then stores the long into
    // an int, keeping its low 32 bits.
    constexpr int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t magnitude = 0;
    bool saturated = false;
    while (cursor != end && isDigit(*cursor)) {
        const int digit = *cursor - '0';
        if (!saturated && magnitude > (limit - digit) / 10)
            saturated = true;
        else if (!saturated)
            magnitude = magnitude * 10 + digit;
        ++cursor;
    }
    int64_t result = 0;
    if (saturated)
        result = negative ? std::numeric_limits<int64_t>::min() : limit;
    else
        result = negative ? -magnitude : magnitude;
    value = static_cast<int32_t>(result);
    return true;
}

int TokenScanner::readFloats(float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!readFloat(values[i]))
            return i;
    }
    skipBlanks();
    return count;
}

int TokenScanner::readFace(int32_t* values)
{
    for (int i = 0; i < 9; ++i) {
        if (i % 3 != 0) {
            if (cursor == end || *cursor != '/')
                return i;
            ++cursor;
        }
        if (!readInt(values[i]))
            return i;
    }
    skipBlanks();
    return 9;
}

bool readWholeFile(const char* path, std::string& text)
{
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    text.clear();
    struct stat info {};
    if (fstat(fileno(file), &info) == 0 && info.st_size > 0) {
        text.resize(static_cast<size_t>(info.st_size));
        text.resize(std::fread(text.data(), 1, text.size(), file));
    }
    // Whatever the size did not tell (a growing file, a pipe) comes in chunks.
    char chunk[1 << 16];
    size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, read);
    std::fclose(file);
    return true;
}
