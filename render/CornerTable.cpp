/*
 * A position's head either starts a chain through `entries` or, once marked, sends both lookups
 * and inserts to the hash table. Vertex numbers are indices into `entries`, so adds must come in
 * order. Clearing walks `entries` to reset just the positions used.
 */
#include "render/CornerTable.h"

CornerTable::CornerTable(size_t positionCount) : headOf(positionCount + 1, none), lengthOf(positionCount + 1, 0) {}

uint32_t CornerTable::find(const CornerKey& key) const
{
    const uint32_t head = headOf[static_cast<size_t>(key.position)];
    // `none` has the top bit set too, so it is ruled out first.
    if (head != none && (head & crowdedMark) != 0) {
        const auto found = crowded.find(key);
        return found == crowded.end() ? none : found->second;
    }
    for (uint32_t vertex = head; vertex != none; vertex = entries[vertex].next) {
        const Entry& entry = entries[vertex];
        if (entry.uv == key.uv && entry.normal == key.normal)
            return vertex;
    }
    return none;
}

void CornerTable::add(const CornerKey& key, uint32_t vertex)
{
    const size_t position = static_cast<size_t>(key.position);
    uint32_t& head = headOf[position];
    // Crowded vertices are stored too: clear needs their position, and later vertices their index.
    entries.push_back({key.position, key.uv, key.normal, none});
    if (head != none && (head & crowdedMark) != 0) {
        crowded.emplace(key, vertex);
        return;
    }
    entries.back().next = head;
    head = vertex;
    // The 33rd vertex moves all 33; the count then stops.
    if (++lengthOf[position] <= crowdLimit)
        return;
    // Too many vertices on one position for a walk: move them to the hash table.
    for (uint32_t v = head; v != none; v = entries[v].next)
        crowded.emplace(CornerKey{entries[v].position, entries[v].uv, entries[v].normal}, v);
    head = crowdedMark;
}

void CornerTable::clear()
{
    for (const Entry& entry : entries) {
        headOf[static_cast<size_t>(entry.position)] = none;
        lengthOf[static_cast<size_t>(entry.position)] = 0;
    }
    entries.clear();
    crowded.clear();
}
