#include "render/Gradient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kPerDegree = 0.005555555555555556;  // 1 / 180

// Truncation toward zero that saturates instead of overflowing (angles near 90 degrees give huge slants,
// file values can be anything); NaN gives 0.
int64_t TruncSat(double v, int64_t lo = std::numeric_limits<int32_t>::min(),
                 int64_t hi = std::numeric_limits<int32_t>::max()) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(lo)) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<int64_t>(v);
}

// A single-precision result rounded to single precision, as SSE rounds each operation. The 32-bit programs
// compute on the x87 unit, which keeps a float expression's intermediates (and conversions) at the unit's 53-bit
// precision unless they are stored: a band would then end a pixel elsewhere or take the next colour. Rounding
// each +, -, *, / of two floats from 53 bits to 24 gives the single-precision result exactly.
inline float F(float v) {
#if defined(__i386__) && !defined(__SSE2_MATH__)
    volatile float stored = v;
    return stored;
#else
    return v;
#endif
}

// Float to integer for insets and wrapped colours, wide enough never to saturate in practice.
int64_t Inset(float v) {
    return TruncSat(v, std::numeric_limits<int64_t>::min() / 4, std::numeric_limits<int64_t>::max() / 4);
}

int32_t ToCoord(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

uint32_t MakeColor(int64_t r, int64_t g, int64_t b) {
    return static_cast<uint32_t>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

struct Rect64 {
    int64_t left, top, right, bottom;
};

GradientRect ToRect(const Rect64& r) {
    return {ToCoord(r.left), ToCoord(r.top), ToCoord(r.right), ToCoord(r.bottom)};
}

// Passes figures on, holding back each one until the next is known: a figure followed by one of the very same
// area is painted over completely and is dropped.
class Collapser {
public:
    explicit Collapser(const GradientSink& sink) : sink_(sink) {}
    ~Collapser() {
        if (pending_) sink_(*pending_);
    }
    void Add(const GradientFigure& f) {
        if (pending_ && !pending_->SameArea(f)) sink_(*pending_);
        pending_ = f;
    }

private:
    const GradientSink& sink_;
    std::optional<GradientFigure> pending_;
};

// The band loop's geometry, shared by both fills: the outer rectangle O, the slant t, and the rectangle whose
// edges stop the bands from being pulled back inside the painted area.
struct BandGeometry {
    bool radial;
    int32_t angle;
    Rect64 outer;
    int64_t slant;
    Rect64 limits;
};

// Band figure for inset n; `band` carries the edges moved so far from one band to the next.
GradientFigure BandFigure(const BandGeometry& g, int64_t n, Rect64& band, uint32_t color) {
    GradientFigure f;
    f.color = color;
    const Rect64& o = g.outer;
    if (g.radial) {
        f.shape = GradientShape::Ellipse;
        f.rect = ToRect({o.left + n, o.top + n, o.right - n, o.bottom - n});
        return f;
    }
    if (g.angle == 90 || g.angle == -90) {
        if (o.top + n > g.limits.top) band.top = o.top + n;
        if (o.bottom - n < g.limits.bottom) band.bottom = o.bottom - n;
        f.rect = ToRect(band);
        return f;
    }
    if (o.left + n > g.limits.left) band.left = o.left + n;
    if (o.right - n < g.limits.right) band.right = o.right - n;
    if (g.angle == 0) {
        f.rect = ToRect(band);
        return f;
    }
    const int64_t t = g.slant;
    f.shape = GradientShape::Polygon;
    if (g.angle < 0) {
        f.points = {{{ToCoord(band.left), ToCoord(band.top)},
                     {ToCoord(band.right + t), ToCoord(band.top)},
                     {ToCoord(band.right), ToCoord(band.bottom)},
                     {ToCoord(band.left - t), ToCoord(band.bottom)}}};
    } else {
        f.points = {{{ToCoord(band.left + t), ToCoord(band.top)},
                     {ToCoord(band.right), ToCoord(band.top)},
                     {ToCoord(band.right - t), ToCoord(band.bottom)},
                     {ToCoord(band.left), ToCoord(band.bottom)}}};
    }
    return f;
}

int64_t Slant(int32_t angle, int64_t height) {
    const double theta = angle * kPi * kPerDegree;
    return TruncSat(std::tan(-theta) * static_cast<double>(height));
}

// Band step for the non-radial kinds; the radial step differs between objects and screens.
float BandStep(const BandGeometry& g, int32_t steps) {
    const int64_t width = g.outer.right - g.outer.left;
    const int64_t height = g.outer.bottom - g.outer.top;
    const float n = F(static_cast<float>(steps));
    if (g.angle == 0) return F(F(F(static_cast<float>(width)) * 0.5f) / n);
    if (g.angle == 90 || g.angle == -90) return F(F(F(static_cast<float>(height)) * 0.5f) / n);
    return F(F(F(static_cast<float>(std::llabs(g.slant) / 2)) + F(F(static_cast<float>(width)) * 0.5f)) / n);
}

int64_t CentreOffset(int32_t percent, int64_t size) {
    return TruncSat(static_cast<double>(percent) * static_cast<double>(size) * 0.01);
}

GradientFigure FlatRect(uint32_t color, const Rect64& r) {
    GradientFigure f;
    f.color = color;
    f.rect = ToRect(r);
    return f;
}

}  // namespace

void TraceObjectGradient(const GradientParams& g, int32_t w, int32_t h, const GradientSink& sink) {
    const int64_t W = w, H = h;
    Collapser out(sink);
    // The null pen leaves off the right and bottom edge, so one more covers exactly w by h.
    const Rect64 whole{0, 0, W + 1, H + 1};
    if (g.m_crGradientFrom == g.m_crGradientTo) {
        out.Add(FlatRect(g.m_crGradientFrom, whole));
        return;
    }
    out.Add(FlatRect(g.m_crGradientTo, whole));  // whatever no band covers keeps the To colour

    BandGeometry geo{};
    geo.radial = g.m_nGradientType == 1;
    geo.angle = g.m_nGradientAngle;
    geo.limits = {0, 0, W, H};
    const int64_t cx = CentreOffset(g.m_nGradientCenterX, W);
    const int64_t cy = CentreOffset(g.m_nGradientCenterY, H);
    if (geo.radial) {
        const int64_t r = std::min(W / 2, H / 2);
        geo.outer = {cx - r, cy - r, cx + r, cy + r};
    } else {
        const int64_t dx = std::max(cx, W - cx), dy = std::max(cy, H - cy);
        geo.outer = {cx - dx, cy - dy, cx + dx, cy + dy};
    }
    geo.slant = Slant(g.m_nGradientAngle, H);

    const int32_t N = g.m_nGradientSteps;
    if (N <= 0) return;
    float step;
    if (geo.radial) {
        const int64_t side = std::min(geo.outer.right - geo.outer.left, geo.outer.bottom - geo.outer.top);
        step = F(F(F(static_cast<float>(side)) * 0.5f) / F(static_cast<float>(N)));
    } else {
        step = BandStep(geo, N);
    }

    const uint32_t to = g.m_crGradientTo, from = g.m_crGradientFrom;
    const float n = F(static_cast<float>(N));
    const float delta[3] = {
        F(F(static_cast<float>(Channel(from, 0) - Channel(to, 0))) / n),
        F(F(static_cast<float>(Channel(from, 8) - Channel(to, 8))) / n),
        F(F(static_cast<float>(Channel(from, 16) - Channel(to, 16))) / n),
    };
    const float k = F(static_cast<float>(g.m_nGradientRange * 0.01));
    // Band j >= 1 lies (2j - 3) * k of a delta away from To (band 1 slightly beyond To, away from From),
    // clamped to 0..255 per channel.
    auto bandColor = [&](int64_t j) {
        if (j == 0) return to;
        const float f = F(F(static_cast<float>(2 * (j - 1) - 1)) * k);
        int64_t c[3];
        for (int ch = 0; ch < 3; ++ch) {
            const float v = F(F(static_cast<float>(Channel(to, 8 * ch))) + F(f * delta[ch]));
            c[ch] = TruncSat(v, 0, 255);
        }
        return MakeColor(c[0], c[1], c[2]);
    };

    // Bands with the same inset cover the same area, so only the last of each run is drawn.
    float u = 0.0f;
    Rect64 band = geo.outer;
    int64_t runInset = Inset(u);
    for (int64_t i = 1; i < N; ++i) {
        const float next = F(u + step);
        if (next == u) break;  // the inset no longer grows: every later band has this area
        u = next;
        const int64_t n = Inset(u);
        if (n != runInset) {
            out.Add(BandFigure(geo, runInset, band, bandColor(i - 1)));
            runInset = n;
        }
    }
    out.Add(BandFigure(geo, runInset, band, bandColor(N - 1)));
}

void TraceScreenGradient(const GradientParams& g, const GradientRect& client, const GradientSink& sink) {
    const Rect64 R{client.left, client.top, client.right, client.bottom};
    Collapser out(sink);
    if (g.m_crGradientFrom == g.m_crGradientTo) {
        out.Add(FlatRect(g.m_crGradientFrom, {R.left, R.top, R.right + 1, R.bottom + 1}));
        return;
    }
    const int64_t W = R.right - R.left, H = R.bottom - R.top;

    BandGeometry geo{};
    geo.radial = g.m_nGradientType == 1;
    geo.angle = g.m_nGradientAngle;
    geo.limits = R;
    const int64_t cx = CentreOffset(g.m_nGradientCenterX, W);
    const int64_t cy = CentreOffset(g.m_nGradientCenterY, H);
    if (geo.radial) {
        // Out to the farther corner on the side away from the centre.
        const int64_t sideX = g.m_nGradientCenterX <= 50 ? R.right : R.left;
        auto dist = [&](int64_t x, int64_t y) {
            const double dx = static_cast<double>(x - cx), dy = static_cast<double>(y - cy);
            return TruncSat(std::sqrt(dx * dx + dy * dy));
        };
        const int64_t r = std::max(dist(sideX, R.top), dist(sideX, R.bottom));
        geo.outer = {cx - r, cy - r, cx + r, cy + r};
    } else {
        const int64_t dx = std::max(cx - R.left, R.right - cx), dy = std::max(cy - R.top, R.bottom - cy);
        geo.outer = {cx - dx, cy - dy, cx + dx, cy + dy};
    }
    geo.outer.left -= 5;
    geo.outer.top -= 5;
    geo.outer.right += 5;
    geo.outer.bottom += 5;
    geo.slant = Slant(g.m_nGradientAngle, H);

    const int32_t N = g.m_nGradientSteps;
    if (N <= 0) return;
    // The radial screen fill steps like vertical bands.
    BandGeometry stepGeo = geo;
    if (geo.radial) stepGeo.angle = 0;
    const float step = BandStep(stepGeo, N);

    const uint32_t to = g.m_crGradientTo, from = g.m_crGradientFrom;
    const float k = F(static_cast<float>(g.m_nGradientRange * 0.01));
    float inc[3], acc[3] = {0.0f, 0.0f, 0.0f};
    for (int ch = 0; ch < 3; ++ch)
        inc[ch] = F(F(k * F(static_cast<float>(Channel(from, 8 * ch) - Channel(to, 8 * ch)))) /
                    F(static_cast<float>(N)));

    auto colorNow = [&] {
        int64_t c[3];
        for (int ch = 0; ch < 3; ++ch)  // only the low byte is used: the channels wrap
            c[ch] = Inset(F(F(static_cast<float>(Channel(to, 8 * ch))) + acc[ch]));
        return MakeColor(c[0], c[1], c[2]);
    };
    float u = 0.0f;
    Rect64 band = geo.outer;
    int64_t runInset = Inset(u);
    uint32_t runColor = colorNow();
    for (int64_t i = 1; i < N; ++i) {
        bool stuck = true;
        for (int ch = 0; ch < 3; ++ch) {
            const float next = F(acc[ch] + inc[ch]);
            stuck = stuck && next == acc[ch];
            acc[ch] = next;
        }
        const float next = F(u + step);
        if (stuck && next == u) break;  // every later band would repeat this one exactly
        u = next;
        const int64_t n = Inset(u);
        if (n != runInset) {
            out.Add(BandFigure(geo, runInset, band, runColor));
            runInset = n;
        }
        runColor = colorNow();
    }
    out.Add(BandFigure(geo, runInset, band, runColor));
}

std::vector<GradientFigure> PlanObjectGradient(const GradientParams& g, int32_t w, int32_t h) {
    std::vector<GradientFigure> figures;
    TraceObjectGradient(g, w, h, [&](const GradientFigure& f) { figures.push_back(f); });
    return figures;
}

std::vector<GradientFigure> PlanScreenGradient(const GradientParams& g, const GradientRect& client) {
    std::vector<GradientFigure> figures;
    TraceScreenGradient(g, client, [&](const GradientFigure& f) { figures.push_back(f); });
    return figures;
}
