#pragma once

// The model reader's vertex lookup: which vertex, if any, a face corner's (position, uv,
// normal) triple already became.

#include "render/CornerKey.h"

#include <tsl/robin_map.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Corners are found through their position first. Each position index heads a chain of
// the vertices made from it, one per distinct (uv, normal) pair: 1 to 4 in exported
// models, and the chain's entries were mostly written a few faces earlier, so a lookup
// is an array read and a short walk through memory still in cache. A hash table over
// the whole triple touches a cold bucket for nearly every corner instead.
//
// A position shared by very many corners (a fan pole, or a hostile file) would make its
// walk long; past `crowdLimit` entries its vertices move into a hash table, so a lookup
// never costs more than a short walk or one hash probe.
//
// One table serves every mesh of a file: `clear` forgets one mesh's vertices in time
// proportional to their number, not to the file's position count.
class CornerTable {
public:
    static constexpr uint32_t none = UINT32_MAX;
    static constexpr size_t crowdLimit = 32;

    // Positions are 1-based, 1 to positionCount.
    explicit CornerTable(size_t positionCount);

    // The vertex the corner became, or none.
    uint32_t find(const CornerKey& key) const;

    // Records that the corner becomes `vertex`, the next vertex number of the mesh
    // (0, 1, 2, ... in turn); the key must not be in the table.
    void add(const CornerKey& key, uint32_t vertex);

    // Forgets every corner added since the last clear.
    void clear();

private:
    struct Entry {
        int32_t position;
        int32_t uv;
        int32_t normal;
        uint32_t next; // the previous vertex on this position, or none
    };
    // The top bit of a chain head marks a position whose vertices live in `crowded`.
    static constexpr uint32_t crowdedMark = 0x80000000u;

    std::vector<uint32_t> headOf; // per position index; [0] unused
    std::vector<uint8_t> lengthOf; // chain length per position, counted only while short
    std::vector<Entry> entries; // per vertex of the current mesh
    tsl::robin_map<CornerKey, uint32_t, CornerHash> crowded;
};
