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
// rows 0 and n fix the end tangents. It is solved by Gauss-Jordan elimination without row exchanges, pivots from
// the last row to the first, each pivot row eliminated from the rows above it and then from the inner rows below
// it. Only the entries that elimination can make non-zero are kept (the band, and in each row below the pivot the
// one entry filled in left of it), and every operation on them is the one the dense elimination does, in the same
// order: the derivatives, and so the pixels, are those of the dense elimination, in a time and space that grow
// with the square and the number of nodes.
std::vector<SplineVector> SolveSplineTangents(std::span<const SplinePoint> points,
                                              std::span<const SplineNodeTangent> nodes) {
    const size_t count = std::min(points.size(), nodes.size());
    // A tangent that is not a finite number counts as none: it would spread to every node of the system.
    const auto stored = [&nodes](size_t i) {
        const double x = nodes[i].m_dTangentX, y = nodes[i].m_dTangentY;
        return SplineVector{std::isfinite(x) ? x : 0.0, std::isfinite(y) ? y : 0.0};
    };
    std::vector<SplineVector> d(count);
    for (size_t i = 0; i < count; ++i) d[i] = stored(i);
    if (count < 3) return d;
    const size_t n = count - 1;
    const std::vector<double> h = SplineChordLengths(points.first(count));

    struct Row {
        double lower = 0.0, diag = 1.0, upper = 0.0;  // columns r - 1, r, r + 1
        double fill = 0.0;                            // below the pivot: the entry in the pivot's column
        SplineVector rhs;
    };
    std::vector<Row> row(count);
    for (size_t r = 0; r < count; ++r) row[r].rhs = d[r];
    for (size_t r = 1; r < n; ++r) {
        const double hp = h[r - 1], hn = h[r];
        // A node beside a zero-length chord cannot be solved for: its row fixes its stored tangent, as the
        // end rows do, and the path is solved as separate pieces on either side of it.
        if (hp == 0.0 || hn == 0.0) continue;
        const SplinePoint &p0 = points[r - 1], &p1 = points[r], &p2 = points[r + 1];
        row[r].lower = hn;
        row[r].diag = 2.0 * (hp + hn);
        row[r].upper = hp;
        row[r].rhs.x = 3.0 * ((static_cast<double>(p1.x) - p0.x) * hn / hp + (static_cast<double>(p2.x) - p1.x) * hp / hn);
        row[r].rhs.y = 3.0 * ((static_cast<double>(p1.y) - p0.y) * hn / hp + (static_cast<double>(p2.y) - p1.y) * hp / hn);
    }

    for (size_t k = count; k-- > 0;) {
        Row& pivot = row[k];
        const double p = pivot.diag;
        if (p != 0.0) {
            pivot.lower /= p;
            pivot.upper /= p;
            pivot.diag /= p;
            pivot.rhs.x /= p;
            pivot.rhs.y /= p;
        }
        // Rows above: only the row right above has an entry in column k.
        if (k >= 1) {
            Row& r = row[k - 1];
            const double f = r.upper;
            if (f != 0.0) {
                r.upper -= f * pivot.diag;
                r.diag -= f * pivot.lower;
                r.rhs.x -= f * pivot.rhs.x;
                r.rhs.y -= f * pivot.rhs.y;
            }
        }
        // Inner rows below: the row right below holds its own lower entry in column k, the others the entry
        // filled in by the previous pivot; subtracting fills in column k - 1.
        for (size_t i = k + 1; i < n; ++i) {
            Row& r = row[i];
            double& entry = i == k + 1 ? r.lower : r.fill;
            const double f = entry;
            if (f == 0.0) continue;
            entry -= f * pivot.diag;
            if (k >= 1) r.fill = 0.0 - f * pivot.lower;
            r.rhs.x -= f * pivot.rhs.x;
            r.rhs.y -= f * pivot.rhs.y;
        }
    }
    for (size_t i = 0; i < count; ++i) d[i] = row[i].rhs;
    for (size_t i = 1; i < n; ++i)
        if (!nodes[i].m_bSmooth) d[i] = stored(i);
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
    int64_t budget = kMaxSplineSamples;
    for (size_t b = 0; b + 1 < count; ++b) {
        const SplineCubic cx =
            SplineSegmentCoefficients(points[b].x, points[b + 1].x, d[b].x, d[b + 1].x, h[b]);
        const SplineCubic cy =
            SplineSegmentCoefficients(points[b].y, points[b + 1].y, d[b].y, d[b + 1].y, h[b]);
        s.segment = static_cast<int>(b);
        for (int64_t t = 0; static_cast<double>(t) <= h[b]; ++t) {
            const double td = static_cast<double>(t);
            s.t = t;
            const bool spent = --budget == 0;
            s.last = spent || td + 1.0 > h[b];
            s.pixel = {TruncSat(cx.Value(td)), TruncSat(cy.Value(td))};
            s.dx = static_cast<float>(cx.Derivative(td));
            s.dy = static_cast<float>(cy.Derivative(td));
            if (!visit(s)) return false;
            if (spent) return true;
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
