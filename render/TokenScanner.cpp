#include "render/TokenScanner.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// mantissa / 10^fractionDigits rounded to float exactly as strtof would, or false when
// the quick way cannot promise that (see readFloat).
bool decimalToFloat(uint64_t mantissa, int fractionDigits, bool negative, float& value)
{
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    if (mantissa > (uint64_t(1) << 53) || fractionDigits > 19)
        return false;
    const double exact = static_cast<double>(mantissa) / powersOfTen[fractionDigits];
    uint64_t bits = 0;
    std::memcpy(&bits, &exact, sizeof bits);
    if ((bits & 0x1FFFFFFFu) == 0x10000000u)
        return false;
    const float rounded = static_cast<float>(exact);
    value = negative ? -rounded : rounded;
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

[[gnu::always_inline]] inline void TokenScanner::skipBlanks()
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

[[gnu::always_inline]] inline bool TokenScanner::readPlainFloat(float& value)
{
    // Far enough from the end that the bounded loops below cannot run past it: 16
    // blanks, a sign, 19 digits and a point, and the character after them.
    constexpr ptrdiff_t room = 16 + 1 + 20 + 1 + 1;
    if (end - cursor < room)
        return false;
    const char* p = cursor;
    const char* blanks = p;
    while (isBlank(*p))
        if (++p - blanks > 16)
            return false;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    while (isDigit(*p)) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        if (++digits > 19)
            return false;
    }
    if (*p == '.') {
        ++p;
        while (isDigit(*p)) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
            ++fractionDigits;
            if (++digits > 19)
                return false;
        }
    }
    // An exponent, or the x of a hexadecimal number, is the careful path's business.
    if (digits == 0 || *p == 'e' || *p == 'E' || *p == 'x' || *p == 'X' ||
        !decimalToFloat(mantissa, fractionDigits, negative, value))
        return false;
    cursor = p;
    return true;
}

[[gnu::always_inline]] inline bool TokenScanner::readFloat(float& value)
{
    if (readPlainFloat(value))
        return true;
    skipBlanks();
    const char* p = cursor;
    const bool plus = p != end && *p == '+';
    if (p != end && (*p == '+' || *p == '-'))
        ++p;

    // Plain decimals are all an exporter writes. Up to 19 digits and no exponent, the
    // digits form an exact integer m and the value is m / 10^k: one correctly rounded
    // double division, then one rounding to float. That second rounding can only differ
    // from rounding the exact value directly when the double lands exactly halfway
    // between two floats; that case, exponents and long numbers go to from_chars, which
    // rounds exactly as strtof does. Infinities, NaNs, hexadecimal and out-of-range
    // values are left to strtof itself.
    const bool hex = p + 1 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    const bool decimal = !hex && p != end && (isDigit(*p) || (*p == '.' && p + 1 != end && isDigit(p[1])));
    if (decimal) {
        uint64_t mantissa = 0;
        int digits = 0;
        int fractionDigits = 0;
        bool fits = true;
        while (p != end && isDigit(*p)) {
            if (digits < 19)
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0'), ++digits;
            else
                fits = false;
            ++p;
        }
        if (p != end && *p == '.') {
            ++p;
            while (p != end && isDigit(*p)) {
                if (digits < 19)
                    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0'), ++digits, ++fractionDigits;
                else
                    fits = false;
                ++p;
            }
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            const char* exponent = p + 1;
            if (exponent != end && (*exponent == '+' || *exponent == '-'))
                ++exponent;
            if (exponent != end && isDigit(*exponent)) {
                fits = false;
                p = exponent;
                while (p != end && isDigit(*p))
                    ++p;
            }
        }
        if (fits && decimalToFloat(mantissa, fractionDigits, *cursor == '-', value)) {
            cursor = p;
            return true;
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

[[gnu::always_inline]] inline bool TokenScanner::readInt(int32_t& value)
{
    skipBlanks();
    bool negative = false;
    if (cursor != end && (*cursor == '+' || *cursor == '-')) {
        negative = *cursor == '-';
        ++cursor;
    }
    if (cursor == end || !isDigit(*cursor))
        return false;
    // Eighteen digits always fit in 64 bits, so the usual index needs no checks.
    int64_t magnitude = 0;
    const char* fastEnd = end - cursor > 18 ? cursor + 18 : end;
    while (cursor != fastEnd && isDigit(*cursor))
        magnitude = magnitude * 10 + (*cursor++ - '0');
    // Longer numbers: strtol saturates at the limits of long, and the scanner then
    // stores that long into an int, keeping its low 32 bits.
    constexpr int64_t limit = std::numeric_limits<int64_t>::max();
    bool saturated = false;
    while (cursor != end && isDigit(*cursor)) {
        const int digit = *cursor++ - '0';
        if (saturated || magnitude > (limit - digit) / 10)
            saturated = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    int64_t result = negative ? -magnitude : magnitude;
    if (saturated)
        result = negative ? std::numeric_limits<int64_t>::min() : limit;
    value = static_cast<int32_t>(static_cast<uint64_t>(result));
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

bool TokenScanner::readPlainFace(int32_t* values)
{
    // Far enough from the end that none of the bounded loops below can run past it:
    // 3 runs of at most 16 blanks, 9 numbers of at most 9 digits, 6 slashes.
    constexpr ptrdiff_t room = 3 * 16 + 9 * 9 + 6 + 1;
    if (end - cursor < room)
        return false;
    const char* p = cursor;
    for (int i = 0; i < 9; ++i) {
        if (i % 3 != 0) {
            if (*p != '/')
                return false;
            ++p;
        } else {
            const char* blanks = p;
            while (isBlank(*p))
                if (++p - blanks > 16)
                    return false;
        }
        const char* digits = p;
        uint32_t number = 0;
        while (isDigit(*p)) {
            number = number * 10 + static_cast<uint32_t>(*p++ - '0');
            if (p - digits > 9)
                return false;
        }
        if (p == digits)
            return false;
        values[i] = static_cast<int32_t>(number);
    }
    cursor = p;
    return true;
}

int TokenScanner::readFace(int32_t* values)
{
    // Exporters write unsigned indices of a few digits; such a face is read without a
    // bounds check per character. Anything else takes the general path from the start.
    if (readPlainFace(values)) {
        skipBlanks();
        return 9;
    }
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

FileText::FileText(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    isOpen = true;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        void* address = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (address != MAP_FAILED) {
            mapped = static_cast<const char*>(address);
            mappedSize = static_cast<size_t>(info.st_size);
            close(fd);
            return;
        }
    }
    // Pipes, devices and whatever cannot be mapped come in chunks; a directory reads as
    // empty.
    char chunk[1 << 16];
    ssize_t count = 0;
    while ((count = ::read(fd, chunk, sizeof chunk)) > 0)
        readText.append(chunk, static_cast<size_t>(count));
    close(fd);
}

FileText::~FileText()
{
    if (mapped != nullptr)
        munmap(const_cast<char*>(mapped), mappedSize);
}
