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

// Reads the run of up to 8 decimal digits at p (at least 8 bytes must be readable) all
// at once: finds where the run ends from the bytes' nibbles, shifts the digits into the
// low end of an eight-digit number and combines pairs, quads and halves with three
// multiplications. Returns how many digits there were.
[[gnu::always_inline]] inline int readDigitsAtOnce(const char* p, uint32_t& number)
{
    uint64_t chunk = 0;
    std::memcpy(&chunk, p, sizeof chunk);
    const uint64_t highNibbleNotThree = (chunk & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull;
    const uint64_t lowNibbleAboveNine = ((chunk & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull;
    const uint64_t notDigit = highNibbleNotThree | lowNibbleAboveNine;
    const int count = notDigit == 0 ? 8 : __builtin_ctzll(notDigit) / 8;
    if (count == 0)
        return 0;
    uint64_t digits = (chunk & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - count));
    digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFull;
    digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFull;
    digits = (digits * 10000 + (digits >> 32)) & 0xFFFFFFFFull;
    number = static_cast<uint32_t>(digits);
    return count;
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
    // Far enough from the end that nothing below can read past it: 16 blanks, a sign,
    // 8 digits, a point, 8 digits, and the 8 bytes the last run is read with.
    constexpr ptrdiff_t room = 16 + 1 + 8 + 1 + 8 + 8 + 1;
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
    uint32_t whole = 0;
    const int wholeDigits = readDigitsAtOnce(p, whole);
    p += wholeDigits;
    uint32_t fraction = 0;
    int fractionDigits = 0;
    if (*p == '.') {
        ++p;
        fractionDigits = readDigitsAtOnce(p, fraction);
        p += fractionDigits;
    }
    // Longer numbers, an exponent, or the x of a hexadecimal number are the careful
    // path's business.
    if (wholeDigits + fractionDigits == 0 || isDigit(*p) || *p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')
        return false;
    static constexpr uint64_t scale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    const uint64_t mantissa = whole * scale[fractionDigits] + fraction;
    if (!decimalToFloat(mantissa, fractionDigits, negative, value))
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
    // Far enough from the end that nothing below can read past it: 3 runs of at most
    // 16 blanks, 9 numbers of at most 8 digits, 6 slashes, and the 8 bytes a number is
    // read with.
    constexpr ptrdiff_t room = 3 * 16 + 9 * 8 + 6 + 8 + 1;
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
        uint32_t number = 0;
        const int count = readDigitsAtOnce(p, number);
        // No digits, or nine and more: the careful path decides.
        if (count == 0 || (count == 8 && isDigit(p[8])))
            return false;
        p += count;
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
