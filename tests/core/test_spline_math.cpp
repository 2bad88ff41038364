#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>
#include <limits>
#include <vector>

#include "objects/SplineMath.h"
#include "tests/core/spline_table.h"

namespace {

std::vector<SplineNodeTangent> Smooth(size_t n) { return std::vector<SplineNodeTangent>(n); }

const std::vector<SplinePoint> kLine = {{0, 0}, {100, 0}, {200, 0}};

TEST(SplineMath, StraightPathFromRest) {
    // End tangents (0, 0), all smooth: the middle node gets 3 * (100 + 100) / 400 = 1.5.
    const auto d = SolveSplineTangents(kLine, Smooth(3));
    ASSERT_EQ(d.size(), 3u);
    EXPECT_DOUBLE_EQ(d[1].x, 1.5);
    EXPECT_DOUBLE_EQ(d[1].y, 0.0);
    EXPECT_EQ(d[0].x, 0.0);
    EXPECT_EQ(d[2].x, 0.0);

    // Segment 0: c2 = 3 * 100 / 100^2 - 1.5 / 100, c3 = -200 / 100^3 + 1.5 / 100^2.
    const SplineCubic c = SplineSegmentCoefficients(0, 100, 0, 1.5, 100);
    EXPECT_DOUBLE_EQ(c.c2, 0.015);
    EXPECT_DOUBLE_EQ(c.c3, -0.00005);
    EXPECT_DOUBLE_EQ(c.Value(50), 31.25);
    EXPECT_NEAR(c.Value(100), 100.0, 1e-9);
    EXPECT_NEAR(c.Derivative(100), 1.5, 1e-12);

    std::vector<SplineSample> seg0;
    TraceSplineSamples(kLine, Smooth(3), [&](const SplineSample& s) {
        if (s.segment == 0) seg0.push_back(s);
        return true;
    });
    ASSERT_EQ(seg0.size(), 101u);  // t = 0 ... 100
    EXPECT_EQ(seg0[50].pixel, (SplinePoint{31, 0}));  // the object starts from rest
    EXPECT_EQ(seg0[8].pixel.x, 0);
    EXPECT_EQ(seg0[9].pixel.x, 1);
    EXPECT_TRUE(seg0[100].last);
    EXPECT_FALSE(seg0[99].last);

    // Count mode: samples t = 0 ... 8 stay on x = 0.
    EXPECT_EQ(SplineCountSteps(kLine, Smooth(3)), (std::vector<int32_t>{92, 100}));
}

TEST(SplineMath, SolverSatisfiesTheSmoothCurveSystem) {
    const std::vector<SplinePoint> p = {{3, 7}, {50, -20}, {61, 90}, {200, 95}, {180, 10}, {90, 40}, {0, 300}};
    std::vector<SplineNodeTangent> nodes = Smooth(p.size());
    nodes.front() = {2.0, -1.0, true};
    nodes.back() = {-0.5, 0.25, true};
    const auto h = SplineChordLengths(p);
    const auto d = SolveSplineTangents(p, nodes);
    ASSERT_EQ(d.size(), p.size());
    EXPECT_EQ(d.front().x, 2.0);
    EXPECT_EQ(d.back().y, 0.25);
    for (size_t r = 1; r + 1 < p.size(); ++r) {
        auto check = [&](double d0, double d1, double d2, double p0, double p1, double p2) {
            const double lhs = h[r] * d0 + 2 * (h[r - 1] + h[r]) * d1 + h[r - 1] * d2;
            const double rhs = 3 * ((p1 - p0) * h[r] / h[r - 1] + (p2 - p1) * h[r - 1] / h[r]);
            EXPECT_NEAR(lhs, rhs, 1e-9 * std::abs(rhs) + 1e-9) << "row " << r;
        };
        check(d[r - 1].x, d[r].x, d[r + 1].x, p[r - 1].x, p[r].x, p[r + 1].x);
        check(d[r - 1].y, d[r].y, d[r + 1].y, p[r - 1].y, p[r].y, p[r + 1].y);
    }
}

// The node derivatives by the dense elimination itself: an N by N + 1 matrix, Gauss-Jordan without row
// exchanges, pivots from the last row up, each pivot row taken from the rows above it, then from the inner
// rows below it.
std::vector<SplineVector> DenseTangents(const std::vector<SplinePoint>& p, const std::vector<SplineNodeTangent>& t) {
    const size_t N = p.size(), n = N - 1;
    const std::vector<double> h = SplineChordLengths(p);
    std::vector<SplineVector> d(N);
    for (int axis = 0; axis < 2; ++axis) {
        auto coord = [axis](const SplinePoint& q) { return double(axis ? q.y : q.x); };
        std::vector<std::vector<double>> a(N, std::vector<double>(N + 1, 0.0));
        a[0][0] = 1.0;
        a[0][N] = axis ? t[0].m_dTangentY : t[0].m_dTangentX;
        a[n][n] = 1.0;
        a[n][N] = axis ? t[n].m_dTangentY : t[n].m_dTangentX;
        for (size_t r = 1; r < n; ++r) {
            a[r][r - 1] = h[r];
            a[r][r] = 2.0 * (h[r - 1] + h[r]);
            a[r][r + 1] = h[r - 1];
            a[r][N] = 3.0 * ((coord(p[r]) - coord(p[r - 1])) * h[r] / h[r - 1] +
                             (coord(p[r + 1]) - coord(p[r])) * h[r - 1] / h[r]);
        }
        auto subtract = [&](size_t r, size_t k) {
            const double f = a[r][k];
            for (size_t j = 0; j <= N; ++j) a[r][j] -= f * a[k][j];
        };
        for (size_t k = N; k-- > 0;) {
            const double pivot = a[k][k];
            if (pivot != 0.0)
                for (size_t j = 0; j <= N; ++j) a[k][j] /= pivot;
            for (size_t r = k; r-- > 0;) subtract(r, k);
            for (size_t r = k + 1; r < n; ++r) subtract(r, k);
        }
        for (size_t i = 0; i < N; ++i) (axis ? d[i].y : d[i].x) = a[i][N];
    }
    return d;
}

TEST(SplineMath, SolverGivesTheDenseEliminationBitForBit) {
    // Paths of 4 to 9 nodes whose chords are whole numbers (steps of Pythagorean triples in every direction),
    // with assorted end tangents: the derivatives are the same doubles, so every sample is the same pixel.
    const SplinePoint kSteps[] = {{3, 4}, {5, 12}, {8, 15}, {7, 24}, {20, 21}, {12, 35}, {9, 40}, {0, 17},
                                  {31, 0}, {28, 45}, {33, 56}, {48, 55}, {6, 8}, {65, 72}, {13, 84}};
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int path = 0; path < 400; ++path) {
        const size_t N = 4 + next() % 6;
        std::vector<SplinePoint> p = {{int32_t(next() % 200), int32_t(next() % 200)}};
        while (p.size() < N) {
            SplinePoint s = kSteps[next() % std::size(kSteps)];
            if (next() % 2) std::swap(s.x, s.y);
            if (next() % 2) s.x = -s.x;
            if (next() % 2) s.y = -s.y;
            p.push_back({p.back().x + s.x, p.back().y + s.y});
        }
        std::vector<SplineNodeTangent> t(N);
        t.front() = {double(int(next() % 7) - 3), double(int(next() % 7) - 3), true};
        t.back() = {double(int(next() % 7) - 3) * 0.5, double(int(next() % 7) - 3), true};
        const auto dense = DenseTangents(p, t);
        const auto solved = SolveSplineTangents(p, t);
        ASSERT_EQ(solved.size(), N);
        for (size_t i = 0; i < N; ++i) {
            ASSERT_EQ(std::memcmp(&solved[i], &dense[i], sizeof(SplineVector)), 0)
                << "path " << path << " node " << i << ": " << solved[i].x << "," << solved[i].y << " vs "
                << dense[i].x << "," << dense[i].y;
        }
    }
}

TEST(SplineMath, NodeThatIsNotSmoothKeepsItsTangent) {
    // Four equally spaced nodes at rest: the smooth solution is 1.2 at both inner nodes. Node 1 not smooth
    // takes its stored tangent; node 2 keeps the value of the fully smooth solution.
    const std::vector<SplinePoint> p = {{0, 0}, {100, 0}, {200, 0}, {300, 0}};
    auto nodes = Smooth(4);
    EXPECT_DOUBLE_EQ(SolveSplineTangents(p, nodes)[1].x, 1.2);
    nodes[1] = {5.0, 7.0, false};
    const auto d = SolveSplineTangents(p, nodes);
    EXPECT_EQ(d[1].x, 5.0);
    EXPECT_EQ(d[1].y, 7.0);
    EXPECT_DOUBLE_EQ(d[2].x, 1.2);
    EXPECT_DOUBLE_EQ(d[2].y, 0.0);
}

TEST(SplineMath, BoundsSpanTheCurveNotTheNodes) {
    // A start tangent pointing up makes the curve dip to y = -16.8 on segment 0 and rise to y = 3.7 on
    // segment 1 (end tangent of node 1: -(100 * -1) / 400 = 0.25).
    auto nodes = Smooth(3);
    nodes[0] = {1.0, -1.0, true};
    const SplineRect r = SplineBounds(kLine, nodes);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, -16);
    EXPECT_EQ(r.bottom, 3);
    EXPECT_GE(r.right, 199);
    EXPECT_LE(r.right, 200);
}

TEST(SplineMath, HitWithinTruncatedDistanceThree) {
    struct Case {
        int u, v, segment;
    };
    const Case cases[] = {
        {-2, -2, 0},   // squared distance 8 to (0, 0): 2.83 truncates to 2
        {-2, 2, 0},
        {-3, 0, -1},   // 9: distance 3
        {0, -3, -1},
        {-2, 3, -1},   // 13
        {150, 2, 1},   // on segment 1
        {60, -1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(SplineHitTest(kLine, Smooth(3), c.u, c.v), c.segment) << c.u << "," << c.v;
}

TEST(SplineMath, FewerThanThreeNodesDoNothing) {
    const std::vector<SplinePoint> two = {{0, 0}, {100, 0}};
    EXPECT_EQ(SplineBounds(two, Smooth(2)), SplineRect{});
    EXPECT_EQ(SplineHitTest(two, Smooth(2), 0, 0), -1);
    EXPECT_TRUE(SplineCountSteps(two, Smooth(2)).empty());
    // Three points but two nodes: the shorter list wins.
    EXPECT_TRUE(SplineCountSteps(kLine, Smooth(2)).empty());
    EXPECT_EQ(SplineCountSteps(kLine, Smooth(5)).size(), 2u);
}

TEST(SplineMath, DegenerateInputStaysDefined) {
    // A repeated node (zero chord): that segment is one sample on the node, its neighbours keep their
    // stored tangents; nothing divides by zero.
    const std::vector<SplinePoint> repeated = {{0, 0}, {0, 0}, {100, 0}, {200, 0}};
    const auto steps = SplineCountSteps(repeated, Smooth(4));
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0], 0);
    const SplineRect r = SplineBounds(repeated, Smooth(4));
    EXPECT_EQ(r.left, 0);
    EXPECT_LE(r.right, 200);

    // Tangents that are not numbers or are huge: samples saturate instead of overflowing.
    auto wild = Smooth(3);
    wild[0] = {std::numeric_limits<double>::quiet_NaN(), 1e300, true};
    wild[2] = {std::numeric_limits<double>::infinity(), -1e300, true};
    EXPECT_EQ(SplineCountSteps(kLine, wild).size(), 2u);
    SplineBounds(kLine, wild);
    SplineHitTest(kLine, wild, 5, 5);
}

TEST(SplineMath, FarApartNodesStopAtTheSampleLimit) {
    // Nodes 2^30 apart would be 2^31 samples, minutes of work on every paint and hit test.
    const int32_t far = int32_t(1) << 30;
    const std::vector<SplinePoint> points = {{-far, 0}, {0, far}, {far, 0}};
    int64_t visited = 0;
    bool endedOnLast = false;
    EXPECT_TRUE(TraceSplineSamples(points, Smooth(3), [&](const SplineSample& s) {
        ++visited;
        endedOnLast = s.last;
        return true;
    }));
    EXPECT_EQ(visited, kMaxSplineSamples);
    EXPECT_TRUE(endedOnLast);
    // Every mode walks the same bounded samples.
    EXPECT_EQ(SplineCountSteps(points, Smooth(3)).size(), 1u);
    EXPECT_EQ(SplineHitTest(points, Smooth(3), far, far), -1);
    EXPECT_LT(SplineBounds(points, Smooth(3)).left, 0);
}

TEST(SplineMath, MotionMovesEverySixthDistinctPixel) {
    // Pixels of two segments: x repeats 0 three times, then every pixel once, then segment 1 continues.
    std::vector<SplineSample> samples;
    auto add = [&](int segment, int64_t t, int x) {
        SplineSample s;
        s.segment = segment;
        s.t = t;
        s.pixel = {x, 0};
        s.dx = 1.0f;
        samples.push_back(s);
    };
    for (int t = 0; t <= 15; ++t) add(0, t, t < 3 ? 0 : t - 2);  // x = 0 0 0 1 2 ... 13
    for (int t = 0; t <= 10; ++t) add(1, t, 13 + t);             // starts on the last pixel: 13 14 ... 23
    SplineMotionFilter filter(6);
    std::vector<std::pair<int, bool>> moves;  // x, first of segment
    for (const auto& s : samples)
        if (auto m = filter.Next(s)) moves.emplace_back(m->pixel.x, m->firstOfSegment);
    // Second distinct pixel (x = 1), then every sixth: 7, 13 (segment 0), 19 (segment 1's first move).
    const std::vector<std::pair<int, bool>> expected = {{1, true}, {7, false}, {13, false}, {19, true}};
    EXPECT_EQ(moves, expected);
}

TEST(SplineMath, DirectionDelayAndAnchor) {
    EXPECT_EQ(SplineDirectionAngle(1.0f, 0.0f), 0);
    EXPECT_EQ(SplineDirectionAngle(0.0f, 1.0f), 90);  // screen y grows downward: clockwise
    EXPECT_EQ(SplineDirectionAngle(-1.0f, 0.0f), 180);
    EXPECT_EQ(SplineDirectionAngle(1.0f, -1.0f), -45);
    EXPECT_EQ(SplineDirectionAngle(1.0f, 2.0f), 63);  // 63.43 truncated

    struct DelayCase {
        int steps, duration, delay;
    };
    const DelayCase delays[] = {
        {92, 1000, 42},  // 1000 / 16 = 62, minus 20
        {100, 1000, 38}, // 1000 / 17 = 58, minus 20
        {92, 300, 18},   // 18 stays
        {92, 0, 1},
        {0, 50, 50},     // not above 50
        {0, 51, 31},
        {5, 51, 31},     // 5 / 6 = 0
    };
    for (const auto& c : delays) EXPECT_EQ(SplineStepDelay(c.steps, 6, c.duration), c.delay) << c.steps << "/" << c.duration;

    EXPECT_EQ(SplineAnchorOffset(100, 50, 10, 20, 0), (SplinePoint{10, 20}));
    EXPECT_EQ(SplineAnchorOffset(100, 50, 10, 20, 180), (SplinePoint{90, 30}));  // mirrored in the box
    EXPECT_EQ(SplineAnchorOffset(100, 50, 0, 0, 360), (SplinePoint{0, 0}));
}

// Samples round as doubles on every build. With the x87 at 64-bit precision (the 32-bit runtimes' default) 81 of
// these 3000 paths have a sample elsewhere than in the 64-bit build; the 32-bit builds set 53-bit precision (the
// 32-bit Linux tree links -mpc64), so the table's digest is the 64-bit one's there too.
TEST(SplineMath, RandomPathTableIsTheSameOnEveryBuild) {
    EXPECT_EQ(spline_table::TableDigest(), 0xa5a4cb123450bde3ull);
}

}  // namespace
