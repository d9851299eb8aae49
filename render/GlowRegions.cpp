#include "render/GlowRegions.h"

#include <algorithm>

std::vector<GlowRect> glowRegions(const uint16_t* pixels, int width, int height, int reach)
{
    const int tilesX = (width + glowTileSize - 1) / glowTileSize;
    const int tilesY = (height + glowTileSize - 1) / glowTileSize;
    // A tile is bright when any channel of any pixel is other than +0 or -0 (a NaN or an
    // infinity counts as bright too: it would spread like any other value).
    std::vector<uint8_t> bright(size_t(tilesX) * size_t(tilesY), 0);
    const size_t rowValues = size_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = pixels + size_t(y) * rowValues;
        uint8_t* tileRow = bright.data() + size_t(y / glowTileSize) * size_t(tilesX);
        for (int tx = 0; tx < tilesX; ++tx) {
            if (tileRow[tx] != 0)
                continue;
            const size_t begin = size_t(tx) * glowTileSize * 3;
            const size_t end = std::min(rowValues, begin + size_t(glowTileSize) * 3);
            uint16_t any = 0;
            for (size_t i = begin; i < end; ++i)
                any |= row[i] & 0x7FFF;
            tileRow[tx] = any != 0 ? 1 : 0;
        }
    }

    // Whole tiles within reach of a bright tile: its neighbours, as reach <= tile.
    const int spread = (reach + glowTileSize - 1) / glowTileSize;
    std::vector<uint8_t> active(bright.size(), 0);
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx) {
            if (bright[size_t(ty) * tilesX + tx] == 0)
                continue;
            for (int dy = -spread; dy <= spread; ++dy)
                for (int dx = -spread; dx <= spread; ++dx) {
                    const int x = tx + dx, y = ty + dy;
                    if (x >= 0 && y >= 0 && x < tilesX && y < tilesY)
                        active[size_t(y) * tilesX + x] = 1;
                }
        }

    // Runs along each tile row, then a run continues down while the next row has it too.
    std::vector<GlowRect> rects;
    std::vector<GlowRect> open; // runs of the previous tile row, still growing
    for (int ty = 0; ty < tilesY; ++ty) {
        std::vector<GlowRect> runs;
        for (int tx = 0; tx < tilesX;) {
            if (active[size_t(ty) * tilesX + tx] == 0) {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < tilesX && active[size_t(ty) * tilesX + tx] != 0)
                ++tx;
            const int x0 = start * glowTileSize, x1 = std::min(width, tx * glowTileSize);
            const int y0 = ty * glowTileSize, y1 = std::min(height, (ty + 1) * glowTileSize);
            runs.push_back({x0, y0, x1 - x0, y1 - y0});
        }
        std::vector<GlowRect> next;
        for (GlowRect run : runs) {
            auto same = std::find_if(open.begin(), open.end(),
                                     [&](const GlowRect& r) { return r.x == run.x && r.width == run.width; });
            if (same != open.end()) {
                run.height += run.y - same->y;
                run.y = same->y;
                open.erase(same);
            }
            next.push_back(run);
        }
        rects.insert(rects.end(), open.begin(), open.end());
        open = std::move(next);
    }
    rects.insert(rects.end(), open.begin(), open.end());
    return rects;
}
