#include "render/TokenScanner.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <fcntl.h>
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

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Indices read eight characters at a time, one byte each in a 64-bit word (first
// character lowest), instead of a loop whose end, different for every number, the
// processor keeps guessing wrong.
constexpr uint64_t eachByte(uint8_t value)
{
    return 0x0101010101010101ull * value;
}

// How many of the eight characters from p are digits before the first that is not.
int leadingDigits(const char* p)
{
    uint64_t word = 0;
    std::memcpy(&word, p, 8);
    // A byte is a digit when its high half is 3 both as it is and with 6 added. A carry
    // out of a byte only spoils the bytes after it, and only when that byte is no digit.
    const uint64_t high = eachByte(0xF0);
    const uint64_t notDigits = ((word & high) ^ eachByte(0x30)) | (((word + eachByte(0x06)) & high) ^ eachByte(0x30));
    return notDigits == 0 ? 8 : __builtin_ctzll(notDigits) / 8;
}

// The value of the `count` digits from p (1 to 8): moved to the top of the word, so that
// the eight bytes read as that many digits after leading zeros, then joined in pairs,
// fours and eights.
uint32_t valueOfDigits(const char* p, int count)
{
    uint64_t word = 0;
    std::memcpy(&word, p, 8);
    // Bytes past the digits may borrow from the ones after them; they are shifted out.
    word = (word - eachByte('0')) << (8 * (8 - count));
    word = (word * 10) + (word >> 8);
    word = (((word & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((word >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
    return static_cast<uint32_t>(word);
}

} // namespace

// The common case in one pass: an optional sign, digits, and a point with more digits,
// ending where the general scan below would end too (a blank, a slash, a second point,
// the end, or any character that cannot continue a number). Anything else (an exponent,
// "0x", "nan", "inf", more than 19 digits, a value the quick rounding cannot promise)
// leaves the cursor where it was and returns false, and the general path reads it from
// the start.
//
// Plain decimals are all an exporter writes. Up to 19 digits, the digits form an exact
// integer m and the value is m / 10^k: one correctly rounded double division, then one
// rounding to float. That second rounding can only differ from rounding the exact value
// directly when the double lands exactly halfway between two floats; decimalToFloat
// refuses that case.
bool TokenScanner::readPlainDecimal(float& value)
{
    const char* p = cursor;
    if (p == end)
        return false;
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;
    uint64_t mantissa = 0;
    int digits = 0, fractionDigits = 0;
    for (; p != end && isDigit(*p); ++p, ++digits)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    if (p != end && *p == '.') {
        for (++p; p != end && isDigit(*p); ++p, ++digits, ++fractionDigits)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (digits == 0 || digits > 19)
        return false;
    // These would carry the number on: an exponent, or the "x" of a hexadecimal "0x".
    if (p != end && (lower(*p) == 'e' || lower(*p) == 'x'))
        return false;
    if (!decimalToFloat(mantissa, fractionDigits, negative, value))
        return false;
    cursor = p;
    return true;
}

// "%f" as the GNU C library's scanner does it: it first takes every character that can
// continue a number (a sign, "nan", "inf"/"infinity", "0x", digits, one point, an
// exponent letter after a digit and a sign right after that), handing back only the one
// character that stopped it, and then converts what it took. So "3ev" reads 3 and leaves
// "v", "1e+newmtl" reads 1 and leaves "newmtl", and "0x", "." or a lone sign fail with
// those characters gone. One difference: where a word only starts like "nan" or "inf",
// the C library swallows its first letters (after a statement short of numbers, "Ns 3"
// would lose "Ns" and "newmtl B" its "ne"); here the word stays whole for the next read.
bool TokenScanner::readFloat(float& value)
{
    skipBlanks();
    if (readPlainDecimal(value))
        return true;
    const char* const start = cursor;
    const char* p = cursor;
    if (p == end)
        return false;
    const bool sign = *p == '+' || *p == '-';
    if (sign && ++p == end) {
        cursor = p;
        return false;
    }
    if (lower(*p) == 'n' || lower(*p) == 'i') {
        auto expect = [&](const char* word) {
            for (; *word != '\0'; ++word) {
                if (p == end || lower(*p) != *word) {
                    cursor = sign ? start + 1 : start;
                    return false;
                }
                ++p;
            }
            return true;
        };
        if (lower(*p) == 'n' ? !expect("nan") : !expect("inf") || (p != end && lower(*p) == 'i' && !expect("inity")))
            return false;
    } else {
        bool hex = false, gotDigit = false, gotDot = false, gotExponent = false;
        if (*p == '0') {
            ++p;
            if (p != end && lower(*p) == 'x') {
                ++p;
                hex = true;
            } else {
                gotDigit = true;
            }
        }
        const char exponentLetter = hex ? 'p' : 'e';
        for (; p != end; ++p) {
            const char c = *p;
            if (isDigit(c) || (hex && !gotExponent && isHexDigit(c)))
                gotDigit = true;
            else if (gotExponent && lower(p[-1]) == exponentLetter && (c == '+' || c == '-'))
                continue;
            else if (gotDigit && !gotExponent && lower(c) == exponentLetter)
                gotExponent = gotDot = true;
            else if (!gotDot && c == '.')
                gotDot = true;
            else
                break;
        }
        const ptrdiff_t taken = p - start;
        if (taken == (sign ? 1 : 0) || (hex && taken == (sign ? 3 : 2))) {
            cursor = p;
            return false;
        }
    }
    cursor = p;

    // What the quick path left: exponents, long numbers and halfway cases go to
    // from_chars, which rounds exactly as strtof does. Infinities, NaNs, hexadecimal and
    // out-of-range values are left to strtof itself.
    const char* digits = start + (sign ? 1 : 0);
    float converted = 0.0f;
    if (lower(*digits) != 'n' && lower(*digits) != 'i' && !(p - digits > 1 && lower(digits[1]) == 'x')) {
        const auto [stop, error] = std::from_chars(digits, p, converted);
        if (error == std::errc() && stop != digits) {
            value = *start == '-' ? -converted : converted;
            return true;
        }
    }
    const std::string taken(start, p);
    char* stop = nullptr;
    converted = std::strtof(taken.c_str(), &stop);
    if (stop == taken.c_str())
        return false;
    value = converted;
    return true;
}

bool TokenScanner::readInt(int32_t& value)
{
    skipBlanks();
    // An index as exporters write it: up to nine digits, unsigned, so no overflow.
    const char* p = cursor;
    uint32_t quick = 0;
    for (const char* stop = end - p > 9 ? p + 9 : end; p != stop && isDigit(*p); ++p)
        quick = quick * 10 + static_cast<uint32_t>(*p - '0');
    if (p != cursor && (p == end || !isDigit(*p))) {
        cursor = p;
        value = static_cast<int32_t>(quick);
        return true;
    }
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

// The face every exporter writes: "a/b/c a/b/c a/b/c", unsigned indices of up to nine
// digits, read in one tight pass. Anything else (a sign, a longer number, a missing
// field) returns false with the cursor where it was, and the general path below reads
// the face from its start: what this pass stored by then, that path stores again alike.
bool TokenScanner::readPlainFace(int32_t* values)
{
    const char* p = cursor;
    for (int i = 0; i < 9; ++i) {
        if (i % 3 != 0) {
            if (p == end || *p != '/')
                return false;
            ++p;
        }
        while (p != end && isBlank(*p))
            ++p;
        const char* const first = p;
        uint32_t index = 0;
        if (end - p > 8) {
            // Eight characters at once: how many digits lead, and their value.
            const int digits = leadingDigits(p);
            if (digits == 0 || isDigit(p[digits]))
                return false; // not an index, or longer than eight digits: the general path
            index = valueOfDigits(p, digits);
            p += digits;
        } else {
            for (const char* stop = end - p > 9 ? p + 9 : end; p != stop && isDigit(*p); ++p)
                index = index * 10 + static_cast<uint32_t>(*p - '0');
            if (p == first || (p != end && isDigit(*p)))
                return false;
        }
        values[i] = static_cast<int32_t>(index);
    }
    cursor = p;
    return true;
}

int TokenScanner::readFace(int32_t* values)
{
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

StreamedText::StreamedText(const char* path, size_t window)
{
    fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
        return;
    fileSize = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
    // A file smaller than the window is read whole, with a byte to spare so that the
    // read finding its end needs no room.
    capacity = std::max<size_t>(1, fileSize != 0 ? std::min(window, fileSize + 1) : window);
    buffer.reset(new char[capacity]);
    isOpen = true;
    fill();
    reader = TokenScanner(std::string_view(buffer.get(), windowEnd));
}

StreamedText::~StreamedText()
{
    if (fd >= 0)
        close(fd);
}

// Reads until the buffer is full or the file ends, first doubling the buffer when it
// is full already (a statement longer than it), and cuts the window. False when nothing
// more can come: the end of the file, or an error (then the file counts as not opened).
bool StreamedText::fill()
{
    if (finished || !isOpen)
        return false;
    if (filled == capacity) {
        std::unique_ptr<char[]> larger(new char[capacity * 2]);
        std::memcpy(larger.get(), buffer.get(), filled);
        buffer = std::move(larger);
        capacity *= 2;
    }
    while (filled < capacity) {
        const ssize_t count = ::read(fd, buffer.get() + filled, capacity - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            isOpen = false;
            return false;
        }
        if (count == 0) {
            finished = true;
            break;
        }
        filled += static_cast<size_t>(count);
    }
    cutWindow();
    return true;
}

void StreamedText::cutWindow()
{
    windowEnd = filled;
    if (finished)
        return;
    while (windowEnd > 0 && buffer[windowEnd - 1] != '\n')
        --windowEnd;
}

bool StreamedText::readOn()
{
    if (finished || !isOpen)
        return false;
    // Drop what was read before the statement and read on. When the bytes read hold no
    // new line's end the statement runs into the same end again, and the next call
    // reads on further.
    const auto start = static_cast<size_t>(statementStart - buffer.get());
    std::memmove(buffer.get(), statementStart, filled - start);
    filled -= start;
    if (!fill())
        return false;
    reader = TokenScanner(std::string_view(buffer.get(), windowEnd));
    return true;
}

FileText::FileText(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return;
    }
    // A regular file is read into a buffer of its size (one byte more, so the read that
    // finds its end needs no growth); pipes and devices grow the buffer as they go. The
    // buffer is left uninitialised: the read fills what is used, and clearing megabytes
    // first would cost a good part of reading them.
    const size_t expected = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
    size_t capacity = std::max<size_t>(expected + 1, 1 << 16);
    std::unique_ptr<char[]> buffer(new char[capacity]);
    size_t used = 0;
    for (;;) {
        if (used == capacity) {
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), buffer.get(), used);
            buffer = std::move(larger);
            capacity *= 2;
        }
        const ssize_t count = ::read(fd, buffer.get() + used, capacity - used);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            close(fd);
            return;
        }
        if (count == 0)
            break;
        used += static_cast<size_t>(count);
    }
    close(fd);
    contents = std::move(buffer);
    length = used;
    isOpen = true;
}
