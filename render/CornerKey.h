#pragma once

// The key of the model reader's vertex map: one corner's (position, uv, normal) indices,
// with a hash that mixes all three. The reader and its benchmark reference share it, so
// the two de-duplicate through the same table.

#include <cstddef>
#include <cstdint>

// The three indices of one corner. Two corners share a vertex exactly when all three
// agree, which is what comparing their "p/t/n" texts would say, without making the text.
struct CornerKey {
    int32_t position;
    int32_t uv;
    int32_t normal;
    bool operator==(const CornerKey&) const = default;
};

// Exported models have 1.3 to 4 corners per position (uv seams, flat shading, hard
// edges), with uv and normal indices that move independently of the position index;
// every index must reach every bit of the hash, or such corners pile up in a few
// buckets and the table grows without end trying to spread them.
struct CornerHash {
    size_t operator()(const CornerKey& key) const
    {
        uint64_t h = static_cast<uint32_t>(key.position) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint32_t>(key.uv) * 0xC2B2AE3D27D4EB4Full;
        h ^= static_cast<uint32_t>(key.normal) * 0x165667B19E3779F9ull;
        // Final mix (from MurmurHash3's fmix64): the table takes the low bits.
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }
};
