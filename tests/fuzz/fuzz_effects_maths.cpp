// Gradient bands and spline sampling take their numbers straight from project files: any values must give
// defined arithmetic (UBSan) and bounded work. Sizes and counts are bounded here so that every input runs
// quickly; the wild values are angles, centres, ranges, colours and tangents.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "objects/SplineMath.h"
#include "render/Blend.h"
#include "render/Gradient.h"

namespace {
class Bytes {
public:
    Bytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    template <typename T>
    T Take() {
        T v{};
        const size_t k = n_ < sizeof(T) ? n_ : sizeof(T);
        std::memcpy(&v, d_, k);
        d_ += k;
        n_ -= k;
        return v;
    }
    size_t left() const { return n_; }

private:
    const uint8_t* d_;
    size_t n_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    GradientParams g;
    g.m_crGradientFrom = in.Take<uint32_t>();
    g.m_crGradientTo = in.Take<uint32_t>();
    g.m_nGradientType = in.Take<int32_t>();
    g.m_nGradientCenterX = in.Take<int32_t>();
    g.m_nGradientCenterY = in.Take<int32_t>();
    g.m_nGradientRange = in.Take<int32_t>();
    g.m_nGradientAngle = in.Take<int32_t>();
    g.m_nGradientSteps = in.Take<int16_t>() % 4096;
    const int32_t w = in.Take<uint16_t>() % 2048, h = in.Take<uint16_t>() % 2048;
    // Traced, not planned: the figures are only counted, so that a gradient of thousands of bands costs no
    // growing list (it was most of this target's time).
    size_t figures = 0;
    const GradientSink countFigures = [&](const GradientFigure&) { ++figures; };
    TraceObjectGradient(g, w, h, countFigures);
    const GradientRect client{in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>()};
    TraceScreenGradient(g, client, countFigures);

    uint8_t src[16], dst[16];
    for (auto& b : src) b = in.Take<uint8_t>();
    for (auto& b : dst) b = in.Take<uint8_t>();
    BlendPixels32(src, dst, 4, in.Take<uint8_t>());

    const size_t count = in.Take<uint8_t>() % 16;
    std::vector<SplinePoint> points;
    std::vector<SplineNodeTangent> nodes;
    for (size_t i = 0; i < count && in.left() > 0; ++i) {
        points.push_back({in.Take<int16_t>() % 1024, in.Take<int16_t>() % 1024});
        nodes.push_back({in.Take<double>(), in.Take<double>(), (in.Take<uint8_t>() & 1) != 0});
    }
    // The walks are as long as the chords, which the bounded points keep short; tangents stay unbounded.
    SplineBounds(points, nodes);
    SplineHitTest(points, nodes, in.Take<int16_t>(), in.Take<int16_t>());
    SplineCountSteps(points, nodes);
    SplineMotionFilter filter(6);
    TraceSplineSamples(points, nodes, [&](const SplineSample& s) {
        filter.Next(s);
        return true;
    });
    SplineAnchorOffset(in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>(),
                       in.Take<int32_t>());
    SplineStepDelay(in.Take<int32_t>(), 6, in.Take<int32_t>());
    return 0;
}
