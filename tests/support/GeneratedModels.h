#pragma once

// OBJ text shaped like what modelling tools export, for the reader's tests and its
// benchmark: more corners than positions (flat shading, uv seams), numbers written with
// six decimals, faces listed in the order the surface is swept.

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace generated {

inline void appendLine(std::string& text, const char* format, auto... values)
{
    char line[160];
    const int length = std::snprintf(line, sizeof line, format, values...);
    text.append(line, static_cast<size_t>(length));
}

// A UV sphere of `segments` columns and `rings` bands, flat-shaded: every quad (and
// every pole triangle) has a normal of its own, so each position is the corner of about
// four distinct vertices. The uv grid has one column more than the positions: the seam.
// Distinct vertices: 4 per quad, 3 per pole triangle.
inline std::string flatShadedSphere(int segments, int rings, const char* material = "Sphere")
{
    const double pi = 3.14159265358979323846;
    std::string text = "# flat-shaded uv sphere\no Sphere\n";
    auto position = [&](int ring, int segment) { // ring 0 and `rings` are the poles
        const double theta = pi * ring / rings, phi = 2.0 * pi * segment / segments;
        return std::array<double, 3>{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
    };
    appendLine(text, "v %.6f %.6f %.6f\n", 0.0, 1.0, 0.0);
    for (int ring = 1; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            const auto p = position(ring, segment);
            appendLine(text, "v %.6f %.6f %.6f\n", p[0], p[1], p[2]);
        }
    appendLine(text, "v %.6f %.6f %.6f\n", 0.0, -1.0, 0.0);
    for (int ring = 0; ring <= rings; ++ring)
        for (int segment = 0; segment <= segments; ++segment)
            appendLine(text, "vt %.6f %.6f\n", double(segment) / segments, 1.0 - double(ring) / rings);
    // One normal per band cell, pointing through its middle.
    for (int ring = 0; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            const double theta = pi * (ring + 0.5) / rings, phi = 2.0 * pi * (segment + 0.5) / segments;
            appendLine(text, "vn %.4f %.4f %.4f\n", std::sin(theta) * std::cos(phi), std::cos(theta),
                       std::sin(theta) * std::sin(phi));
        }
    appendLine(text, "usemtl %s\ns off\n", material);
    const int last = 2 + (rings - 1) * segments; // the lower pole
    auto v = [&](int ring, int segment) {
        if (ring == 0)
            return 1;
        if (ring == rings)
            return last;
        return 2 + (ring - 1) * segments + segment % segments;
    };
    auto t = [&](int ring, int segment) { return 1 + ring * (segments + 1) + segment; };
    for (int ring = 0; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            const int n = 1 + ring * segments + segment;
            const int a = v(ring, segment), b = v(ring, segment + 1), c = v(ring + 1, segment + 1),
                      d = v(ring + 1, segment);
            const int ta = t(ring, segment), tb = t(ring, segment + 1), tc = t(ring + 1, segment + 1),
                      td = t(ring + 1, segment);
            if (ring != 0)
                appendLine(text, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, ta, n, b, tb, n, d, td, n);
            if (ring != rings - 1)
                appendLine(text, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", b, tb, n, c, tc, n, d, td, n);
        }
    return text;
}

inline size_t flatShadedSphereVertices(int segments, int rings)
{
    return static_cast<size_t>(4 * segments * (rings - 2) + 3 * 2 * segments);
}

// A smoothly shaded height field of side x side cells, one normal per position, with a
// uv seam every `seamEvery` columns: a seam column's positions carry two uvs (one for the
// cells on either side), so they make two vertices each. The rows are split between
// `materials` materials in bands, as a floor of several surfaces would be.
inline std::string seamedGrid(int side, int seamEvery, int materials = 1)
{
    std::string text = "# smooth grid with uv seams\no Floor\n";
    const int columns = side + 1;
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x)
            appendLine(text, "v %.6f %.6f %.6f\n", x * 0.25 - side * 0.125, std::sin(x * 0.1) * std::cos(z * 0.13),
                       z * 0.25 - side * 0.125);
    // Each seam column gets a second uv right after the first: the uv of the cells on
    // its right, which start a new island.
    auto isSeam = [&](int x) { return x > 0 && x < side && x % seamEvery == 0; };
    int uvsPerRow = 0;
    for (int x = 0; x <= side; ++x)
        uvsPerRow += isSeam(x) ? 2 : 1;
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x) {
            const double island = double(x % seamEvery) / seamEvery;
            appendLine(text, "vt %.6f %.6f\n", x == side || (isSeam(x)) ? 1.0 : island, double(z) / side);
            if (isSeam(x))
                appendLine(text, "vt %.6f %.6f\n", 0.0, double(z) / side);
        }
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x) {
            const double nx = -std::cos(x * 0.1) * std::cos(z * 0.13) * 0.4, nz = std::sin(x * 0.1) * std::sin(z * 0.13) * 0.52;
            const double length = std::sqrt(nx * nx + 1.0 + nz * nz);
            appendLine(text, "vn %.4f %.4f %.4f\n", nx / length, 1.0 / length, nz / length);
        }
    // uv index of column x in row z, seen from the cell on its left (left = true) or right.
    std::vector<int> uvColumn(static_cast<size_t>(columns));
    for (int x = 0, index = 0; x <= side; ++x) {
        uvColumn[static_cast<size_t>(x)] = index;
        index += isSeam(x) ? 2 : 1;
    }
    auto uv = [&](int x, int z, bool left) {
        return 1 + z * uvsPerRow + uvColumn[static_cast<size_t>(x)] + (isSeam(x) && !left ? 1 : 0);
    };
    const int rowsPerMaterial = (side + materials - 1) / materials;
    for (int z = 0; z < side; ++z) {
        if (z % rowsPerMaterial == 0)
            appendLine(text, "usemtl Surface%d\ns 1\n", z / rowsPerMaterial);
        for (int x = 0; x < side; ++x) {
            const int a = z * columns + x + 1, b = a + 1, c = a + columns, d = c + 1;
            const int ta = uv(x, z, false), tb = uv(x + 1, z, true), tc = uv(x, z + 1, false), td = uv(x + 1, z + 1, true);
            appendLine(text, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, ta, a, c, tc, c, b, tb, b);
            appendLine(text, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", b, tb, b, c, tc, c, d, td, d);
        }
    }
    return text;
}

// Distinct vertices of seamedGrid with one material: every position once, seam columns
// twice.
inline size_t seamedGridVertices(int side, int seamEvery)
{
    int seams = 0;
    for (int x = 1; x < side; ++x)
        seams += x % seamEvery == 0 ? 1 : 0;
    return static_cast<size_t>((side + 1) * (side + 1) + (side + 1) * seams);
}


// A bumpy torus written the way 3ds Max's exporter writes it: two spaces after "v", uvs
// with a third component, one group, smoothing groups, and every face line ending in a
// blank ("f 1/1/1 2/2/2 3/3/3 "). `segments` columns around the ring, `rings` around the
// tube, both wrapping. Hard edges every `hardEvery` rings (the positions there carry one
// normal per side) and uv islands `seamEvery` columns wide (their border columns carry
// one uv per side); segments must be a multiple of seamEvery and rings of hardEvery.
// Positions: segments * rings; faces: twice that.
inline std::string maxStyleExport(int segments, int rings, int seamEvery, int hardEvery)
{
    const double pi = 3.14159265358979323846;
    std::string text = "# 3ds Max Wavefront OBJ Exporter v0.97b - (c)2007 guruware\n# File Created: 16.12.2026 "
                       "05:00:00\n\n#\n# object Torus001\n#\n\n";
    auto point = [&](double u, double v) { // u around the ring, v around the tube, both 0..1
        const double bump = 0.04 * std::sin(u * 2 * pi * 17) * std::cos(v * 2 * pi * 5);
        const double r = 0.7 + bump;
        return std::array<double, 3>{(2.0 + r * std::cos(v * 2 * pi)) * std::cos(u * 2 * pi), r * std::sin(v * 2 * pi),
                                     (2.0 + r * std::cos(v * 2 * pi)) * std::sin(u * 2 * pi)};
    };
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const auto p = point(double(i) / segments, double(j) / rings);
            appendLine(text, "v  %.4f %.4f %.4f\n", p[0], p[1], p[2]);
        }
    appendLine(text, "# %d vertices\n\n", segments * rings);
    // Normals band by band: each band of hardEvery rings has its own rows, so a hard
    // ring's positions get the normal of the band below and of the band above.
    const int bands = rings / hardEvery;
    for (int band = 0; band < bands; ++band)
        for (int row = 0; row <= hardEvery; ++row)
            for (int i = 0; i < segments; ++i) {
                const double u = double(i) / segments, v = double(band * hardEvery + row) / rings;
                const double tilt = 0.3 * (double(row) / hardEvery - 0.5); // faceted bands
                const double nx = std::cos(v * 2 * pi + tilt) * std::cos(u * 2 * pi);
                const double ny = std::sin(v * 2 * pi + tilt);
                const double nz = std::cos(v * 2 * pi + tilt) * std::sin(u * 2 * pi);
                appendLine(text, "vn %.4f %.4f %.4f\n", nx, ny, nz);
            }
    appendLine(text, "# %d vertex normals\n\n", bands * (hardEvery + 1) * segments);
    const int islands = segments / seamEvery;
    for (int island = 0; island < islands; ++island)
        for (int j = 0; j <= rings; ++j)
            for (int column = 0; column <= seamEvery; ++column)
                appendLine(text, "vt %.4f %.4f 0.0000\n", double(column) / seamEvery, double(j) / rings);
    appendLine(text, "# %d texture coords\n\n", islands * (rings + 1) * (seamEvery + 1));

    text += "g Torus001\nusemtl Surface0\n";
    auto position = [&](int i, int j) { return 1 + (j % rings) * segments + (i % segments); };
    auto normal = [&](int i, int j, int band) { return 1 + (band * (hardEvery + 1) + (j - band * hardEvery)) * segments + (i % segments); };
    auto uv = [&](int i, int j, int island) {
        return 1 + (island * (rings + 1) + j) * (seamEvery + 1) + (i - island * seamEvery);
    };
    for (int j = 0; j < rings; ++j) {
        const int band = j / hardEvery;
        if (j % hardEvery == 0)
            appendLine(text, "s %d\n", 1 << (band % 2));
        for (int i = 0; i < segments; ++i) {
            const int island = i / seamEvery;
            const int c[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            int corner[4][3];
            for (int k = 0; k < 4; ++k) {
                corner[k][0] = position(c[k][0], c[k][1]);
                corner[k][1] = uv(c[k][0], c[k][1], island);
                corner[k][2] = normal(c[k][0], c[k][1], band);
            }
            for (const auto& tri : {std::array{0, 2, 1}, std::array{0, 3, 2}})
                appendLine(text, "f %d/%d/%d %d/%d/%d %d/%d/%d \n", corner[tri[0]][0], corner[tri[0]][1],
                           corner[tri[0]][2], corner[tri[1]][0], corner[tri[1]][1], corner[tri[1]][2],
                           corner[tri[2]][0], corner[tri[2]][1], corner[tri[2]][2]);
        }
    }
    appendLine(text, "# %d faces\n\n", 2 * segments * rings);
    return text;
}

} // namespace generated
