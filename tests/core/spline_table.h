// A table of random paths and a digest of every sample they give (pixel, direction, segment, last flag), so
// that builds computing on different units (SSE2, the x87 at 53 bits) can be compared sample for sample. Used by
// the core tests (native and 32-bit Linux) and by spline_table.exe (both Windows builds).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "objects/SplineMath.h"

namespace spline_table {

// A small linear congruential generator: the same numbers on every compiler and library.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint32_t Next() {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(m_state >> 33);
    }
    int32_t Between(int32_t low, int32_t high) { return low + static_cast<int32_t>(Next() % uint32_t(high - low + 1)); }

private:
    uint64_t m_state;
};

class Digest {
public:
    void Add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) m_hash = (m_hash ^ bytes[i]) * 1099511628211ull;
    }
    template <typename T>
    void AddValue(T value) { Add(&value, sizeof value); }
    uint64_t Value() const { return m_hash; }

private:
    uint64_t m_hash = 14695981039346656037ull;
};

// Path `index` of the table: 3 to 8 nodes on a screen-sized area, a third of them zero tangents (as drawn
// by hand), the others random in tenths, some nodes not smooth.
inline void MakePath(uint64_t index, std::vector<SplinePoint>& points, std::vector<SplineNodeTangent>& nodes) {
    Random random(index * 2654435761ull + 17);
    const int n = random.Between(3, 8);
    points.assign(static_cast<size_t>(n), {});
    nodes.assign(static_cast<size_t>(n), {});
    for (int i = 0; i < n; ++i) {
        points[size_t(i)] = {random.Between(-40, 680), random.Between(-40, 500)};
        if (random.Between(0, 2) != 0) {
            nodes[size_t(i)].m_dTangentX = random.Between(-4000, 4000) / 10.0;
            nodes[size_t(i)].m_dTangentY = random.Between(-4000, 4000) / 10.0;
        }
        nodes[size_t(i)].m_bSmooth = random.Between(0, 3) != 0;
    }
}

// The digest of one path's samples.
inline uint64_t PathDigest(uint64_t index) {
    std::vector<SplinePoint> points;
    std::vector<SplineNodeTangent> nodes;
    MakePath(index, points, nodes);
    Digest digest;
    TraceSplineSamples(points, nodes, [&](const SplineSample& s) {
        digest.AddValue(s.segment);
        digest.AddValue(s.t);
        digest.AddValue(uint8_t(s.last));
        digest.AddValue(s.pixel.x);
        digest.AddValue(s.pixel.y);
        uint32_t dx = 0, dy = 0;
        std::memcpy(&dx, &s.dx, sizeof dx);
        std::memcpy(&dy, &s.dy, sizeof dy);
        digest.AddValue(dx);
        digest.AddValue(dy);
        return true;
    });
    return digest.Value();
}

constexpr int kPaths = 3000;

// Digests of paths 0 .. paths-1, and the digest of them all.
inline uint64_t TableDigest(std::vector<uint64_t>* perPath = nullptr, int paths = kPaths) {
    Digest all;
    for (int i = 0; i < paths; ++i) {
        const uint64_t d = PathDigest(uint64_t(i));
        if (perPath) perPath->push_back(d);
        all.AddValue(d);
    }
    return all.Value();
}

}  // namespace spline_table
