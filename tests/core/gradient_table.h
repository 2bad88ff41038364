// Gradient settings made in one call, for the core and Windows gradient tests; and a table of random gradients
// (objects' and screens') with a digest of every figure they plan, so that builds computing on different units
// (SSE, the x87) can be compared band for band. Used by the core tests, the Windows tests and spline_table.exe
// (both Windows builds). Portable: no Windows header.
#pragma once
#include <cstdint>

#include "render/Gradient.h"
#include "tests/core/spline_table.h"

namespace gradient_table {

// Colours as 0x00BBGGRR (a COLORREF); the centre and the other settings keep their defaults.
inline GradientParams Gradient(uint32_t from, uint32_t to, int type, int angle, int steps, int range = 50) {
    GradientParams g;
    g.m_crGradientFrom = from;
    g.m_crGradientTo = to;
    g.m_nGradientType = type;
    g.m_nGradientAngle = angle;
    g.m_nGradientSteps = steps;
    g.m_nGradientRange = range;
    return g;
}

constexpr int kGradients = 3000;

inline uint64_t TableDigest() {
    spline_table::Random random(7);
    spline_table::Digest all;
    for (int i = 0; i < kGradients; ++i) {
        GradientParams g;
        g.m_crGradientFrom = random.Next() & 0xFFFFFF;
        g.m_crGradientTo = random.Next() & 0xFFFFFF;
        g.m_nGradientType = random.Between(0, 2);
        g.m_nGradientCenterX = random.Between(0, 100);
        g.m_nGradientCenterY = random.Between(0, 100);
        g.m_nGradientRange = random.Between(0, 150);
        g.m_nGradientAngle = random.Between(-90, 90);
        g.m_nGradientSteps = random.Between(1, 300);
        const int32_t w = random.Between(1, 700), h = random.Between(1, 500);
        const auto add = [&all](const GradientFigure& f) {
            all.AddValue(int32_t(f.shape));
            all.AddValue(f.color);
            all.AddValue(f.rect.left);
            all.AddValue(f.rect.top);
            all.AddValue(f.rect.right);
            all.AddValue(f.rect.bottom);
            for (const GradientPoint& p : f.points) {
                all.AddValue(p.x);
                all.AddValue(p.y);
            }
        };
        TraceObjectGradient(g, w, h, add);
        TraceScreenGradient(g, GradientRect{0, 0, w, h}, add);
    }
    return all.Value();
}

}  // namespace gradient_table
