#include "objects/SplineMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kPerDegree = 0.005555555555555556;  // 1 / 180
constexpr double kDegreesPerRadian = 57.29577951308232;

// Truncation toward zero into 32 bits; samples of a wild tangent saturate rather than overflow, NaN gives 0.
int32_t TruncSat(double v) {
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

}  // namespace

std::vector<double> SplineChordLengths(std::span<const SplinePoint> points) {
    std::vector<double> h;
    if (points.size() < 2) return h;
    h.reserve(points.size() - 1);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const double dx = static_cast<double>(points[i + 1].x) - points[i].x;
        const double dy = static_cast<double>(points[i + 1].y) - points[i].y;
        h.push_back(std::sqrt(dx * dx + dy * dy));
    }
    return h;
}

// The system is tridiagonal: row r (0 < r < n) reads h_r D_{r-1} + 2 (h_{r-1} + h_r) D_r + h_{r-1} D_{r+1} = rhs_r,
// rows 0 and n fix the end tangents. It is eliminated from the last row up, as a dense Gauss-Jordan pass in that
// order would, but keeping only the three diagonals, so the work and storage grow with the node count only.
std::vector<SplineVector> SolveSplineTangents(std::span<const SplinePoint> points,
                                              std::span<const SplineNodeTangent> nodes) {
    const size_t count = std::min(points.size(), nodes.size());
    std::vector<SplineVector> d(count);
    for (size_t i = 0; i < count; ++i) d[i] = {nodes[i].m_dTangentX, nodes[i].m_dTangentY};
    if (count < 3) return d;
    const size_t n = count - 1;
    const std::vector<double> h = SplineChordLengths(points.first(count));

    // After elimination, row r reads D_r + low[r] D_{r-1} = e[r].
    std::vector<double> low(count, 0.0);
    std::vector<SplineVector> e(d);
    for (size_t r = n - 1; r >= 1; --r) {
        const double hp = h[r - 1], hn = h[r];
        if (hp == 0.0 || hn == 0.0) continue;  // a zero-length chord: the node keeps its stored tangent
        const double pivot = 2.0 * (hp + hn) - hp * low[r + 1];
        if (pivot == 0.0) continue;
        const SplinePoint &p0 = points[r - 1], &p1 = points[r], &p2 = points[r + 1];
        const double rhsX = 3.0 * ((static_cast<double>(p1.x) - p0.x) * hn / hp + (static_cast<double>(p2.x) - p1.x) * hp / hn);
        const double rhsY = 3.0 * ((static_cast<double>(p1.y) - p0.y) * hn / hp + (static_cast<double>(p2.y) - p1.y) * hp / hn);
        low[r] = hn / pivot;
        e[r].x = (rhsX - hp * e[r + 1].x) / pivot;
        e[r].y = (rhsY - hp * e[r + 1].y) / pivot;
    }
    for (size_t r = 1; r < n; ++r) {
        d[r].x = e[r].x - low[r] * d[r - 1].x;
        d[r].y = e[r].y - low[r] * d[r - 1].y;
    }
    for (size_t i = 1; i < n; ++i)
        if (!nodes[i].m_bSmooth) d[i] = {nodes[i].m_dTangentX, nodes[i].m_dTangentY};
    return d;
}

SplineCubic SplineSegmentCoefficients(double p0, double p1, double d0, double d1, double h) {
    SplineCubic c;
    c.c0 = p0;
    c.c1 = d0;
    if (h == 0.0) return c;  // one sample on the node; no division by the empty chord
    c.c2 = 3.0 * (p1 - p0) / (h * h) - (2.0 * d0 + d1) / h;
    c.c3 = 2.0 * (p0 - p1) / (h * h * h) + (d0 + d1) / (h * h);
    return c;
}

bool TraceSplineSamples(std::span<const SplinePoint> points, std::span<const SplineNodeTangent> nodes,
                        const std::function<bool(const SplineSample&)>& visit) {
    const size_t count = std::min(points.size(), nodes.size());
    if (count < 3) return true;
    const std::vector<double> h = SplineChordLengths(points.first(count));
    const std::vector<SplineVector> d = SolveSplineTangents(points.first(count), nodes.first(count));
    SplineSample s;
    for (size_t b = 0; b + 1 < count; ++b) {
        const SplineCubic cx =
            SplineSegmentCoefficients(points[b].x, points[b + 1].x, d[b].x, d[b + 1].x, h[b]);
        const SplineCubic cy =
            SplineSegmentCoefficients(points[b].y, points[b + 1].y, d[b].y, d[b + 1].y, h[b]);
        s.segment = static_cast<int>(b);
        for (int64_t t = 0; static_cast<double>(t) <= h[b]; ++t) {
            const double td = static_cast<double>(t);
            s.t = t;
            s.last = td + 1.0 > h[b];
            s.pixel = {TruncSat(cx.Value(td)), TruncSat(cy.Value(td))};
            s.dx = static_cast<float>(cx.Derivative(td));
            s.dy = static_cast<float>(cy.Derivative(td));
            if (!visit(s)) return false;
        }
    }
    return true;
}

SplineRect SplineBounds(std::span<const SplinePoint> points, std::span<const SplineNodeTangent> nodes) {
    SplineRect r;
    bool any = false;
    TraceSplineSamples(points, nodes, [&](const SplineSample& s) {
        if (!any) {
            r = {s.pixel.x, s.pixel.y, s.pixel.x, s.pixel.y};
            any = true;
        } else {
            r.left = std::min(r.left, s.pixel.x);
            r.top = std::min(r.top, s.pixel.y);
            r.right = std::max(r.right, s.pixel.x);
            r.bottom = std::max(r.bottom, s.pixel.y);
        }
        return true;
    });
    return r;
}

int SplineHitTest(std::span<const SplinePoint> points, std::span<const SplineNodeTangent> nodes, int32_t u,
                  int32_t v) {
    int hit = -1;
    TraceSplineSamples(points, nodes, [&](const SplineSample& s) {
        const int64_t dx = static_cast<int64_t>(u) - s.pixel.x, dy = static_cast<int64_t>(v) - s.pixel.y;
        if (dx < -2 || dx > 2 || dy < -2 || dy > 2) return true;  // distance 3 or more
        const int64_t e = dx * dx + dy * dy;
        if (static_cast<int64_t>(std::sqrt(static_cast<double>(e))) < 3) {
            hit = s.segment;
            return false;
        }
        return true;
    });
    return hit;
}

std::vector<int32_t> SplineCountSteps(std::span<const SplinePoint> points,
                                      std::span<const SplineNodeTangent> nodes) {
    std::vector<int32_t> steps;
    SplinePoint first;
    int64_t counted = 0;
    TraceSplineSamples(points, nodes, [&](const SplineSample& s) {
        if (s.t == 0) {
            first = s.pixel;
            counted = 0;
        } else if (!(s.pixel == first)) {
            ++counted;
        }
        if (s.last) steps.push_back(static_cast<int32_t>(std::min<int64_t>(counted, std::numeric_limits<int32_t>::max())));
        return true;
    });
    return steps;
}

std::optional<SplineMotionFilter::Move> SplineMotionFilter::Next(const SplineSample& s) {
    if (!started_) {
        started_ = true;
        lastMoved_ = lastCounted_ = s.pixel;
    }
    if (s.t == 0) firstMove_ = true;
    if (s.pixel == lastMoved_) return std::nullopt;
    std::optional<Move> move;
    if (moves_ % divisor_ == 0) {
        move = Move{s.segment, s.pixel, SplineDirectionAngle(s.dx, s.dy), firstMove_};
        firstMove_ = false;
        lastMoved_ = s.pixel;
    }
    if (!(s.pixel == lastCounted_)) {
        lastCounted_ = s.pixel;
        ++moves_;
    }
    return move;
}

int SplineDirectionAngle(float dx, float dy) {
    return TruncSat(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * kDegreesPerRadian);
}

int32_t SplineStepDelay(int32_t steps, int32_t divisor, int32_t duration) {
    // Counts are never negative and the divisor is a positive constant; the guards only keep the
    // division defined.
    const int64_t e = static_cast<int64_t>(std::max(steps, 0)) / std::max(divisor, 1);
    int64_t d = duration / (e + 1);
    if (d > 50)
        d -= 20;
    else if (d < 1)
        d = 1;
    return static_cast<int32_t>(d);
}

SplinePoint SplineAnchorOffset(int32_t w, int32_t h, int32_t px, int32_t py, int32_t angle) {
    const double xl = -static_cast<double>(px), yt = -static_cast<double>(py);
    const double xr = static_cast<double>(w) - px, yb = static_cast<double>(h) - py;
    const double phi = angle * kPi * kPerDegree;
    const double c = std::cos(phi), s = std::sin(phi);
    const double corners[4][2] = {{xl, yt}, {xr, yt}, {xl, yb}, {xr, yb}};
    int64_t minX = std::numeric_limits<int64_t>::max(), minY = std::numeric_limits<int64_t>::max();
    for (const auto& k : corners) {
        minX = std::min<int64_t>(minX, TruncSat(k[0] * c - k[1] * s));
        minY = std::min<int64_t>(minY, TruncSat(k[0] * s + k[1] * c));
    }
    return {static_cast<int32_t>(std::clamp<int64_t>(-minX, INT32_MIN, INT32_MAX)),
            static_cast<int32_t>(std::clamp<int64_t>(-minY, INT32_MIN, INT32_MAX))};
}
