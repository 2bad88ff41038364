// The spline's curve as plain maths: a clamped cubic through the nodes, parametrised by chord length and
// sampled at unit steps, so that one sample is about one pixel of path. Drawing, hit testing, the bounding
// box, the step counts and the motion run all walk the same samples (TraceSplineSamples).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

struct SplinePoint {
    int32_t x = 0, y = 0;
    friend bool operator==(const SplinePoint&, const SplinePoint&) = default;
};

// What the curve needs of a node: its stored tangent and whether an inner node takes the smooth derivative.
struct SplineNodeTangent {
    double m_dTangentX = 0.0;
    double m_dTangentY = 0.0;
    bool m_bSmooth = true;
};

struct SplineVector {
    double x = 0.0, y = 0.0;
};

// One coordinate of a segment: value ((c3 t + c2) t + c1) t + c0 for t in 0 .. chord length.
struct SplineCubic {
    double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;
    double Value(double t) const { return ((c3 * t + c2) * t + c1) * t + c0; }
    double Derivative(double t) const { return (3.0 * c3 * t + 2.0 * c2) * t + c1; }
};

// Chord lengths h_i between consecutive points.
std::vector<double> SplineChordLengths(std::span<const SplinePoint> points);

// Node derivatives D_0 .. D_n: the end nodes take their stored tangents, the inner ones solve the smooth-curve
// system (solved as if every inner node were smooth), then nodes with m_bSmooth clear take their stored tangent.
// A node next to a zero-length chord cannot be solved for and keeps its stored tangent.
// `points` and `nodes` must have the same length.
std::vector<SplineVector> SolveSplineTangents(std::span<const SplinePoint> points,
                                              std::span<const SplineNodeTangent> nodes);

// The cubic that leaves p0 with derivative d0 and reaches p1 with derivative d1 at t = h. A zero-length
// segment (h == 0) stays on p0.
SplineCubic SplineSegmentCoefficients(double p0, double p1, double d0, double d1, double h);

struct SplineSample {
    int segment = 0;        // b: from node b to node b + 1
    int64_t t = 0;          // 0, 1, 2, ... while t <= h_b
    bool last = false;      // last sample of its segment (t + 1 > h_b)
    SplinePoint pixel;      // (trunc x(t), trunc y(t))
    float dx = 0.0f, dy = 0.0f;  // direction (x'(t), y'(t)) in single precision
};

// The most samples one walk visits. A sample is about a pixel of path, so a real path (a few screens long,
// tens of thousands of samples) never gets near; nodes 2^30 apart would otherwise cost seconds per walk, and
// every paint, hit test and count walks the curve. The walk ends at the limit, its sample marked last.
constexpr int64_t kMaxSplineSamples = int64_t(1) << 21;

// Calls `visit` for every sample of every segment in order until it returns false. With fewer than three
// usable nodes there are no samples. Only the first min(points, nodes) entries are used. Returns false when
// `visit` stopped the walk.
bool TraceSplineSamples(std::span<const SplinePoint> points, std::span<const SplineNodeTangent> nodes,
                        const std::function<bool(const SplineSample&)>& visit);

struct SplineRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const SplineRect&, const SplineRect&) = default;
};

// Bounds mode: the smallest rectangle spanning every sample pixel (right and bottom are the largest x and y,
// not one past them); empty (all 0) without samples.
SplineRect SplineBounds(std::span<const SplinePoint> points, std::span<const SplineNodeTangent> nodes);

// Hit mode: the first segment with a sample less than 3 pixels (truncated distance) from (u, v), or -1.
int SplineHitTest(std::span<const SplinePoint> points, std::span<const SplineNodeTangent> nodes, int32_t u,
                  int32_t v);

// Count mode: per segment, the number of samples whose pixel differs from the segment's first sample
// (the node's m_nSteps). Empty without samples: the stored counts are then left as they are.
std::vector<int32_t> SplineCountSteps(std::span<const SplinePoint> points,
                                      std::span<const SplineNodeTangent> nodes);

// Motion mode's choice of moves: fed every sample in order, it answers which ones move the carried object.
// The object jumps at every `divisor`-th distinct pixel (the first time at the second distinct pixel). A move
// that the caller cannot make ends the walk, so every answered move counts as made.
class SplineMotionFilter {
public:
    explicit SplineMotionFilter(int divisor = 6) : divisor_(divisor > 0 ? divisor : 1) {}

    struct Move {
        int segment;
        SplinePoint pixel;
        int angle;            // direction in degrees, clockwise on the screen from the positive x axis
        bool firstOfSegment;  // first move of its segment: the node's z-order and sound apply
    };

    // The move to make at this sample (after the segment's step delay), if any.
    std::optional<Move> Next(const SplineSample& s);

private:
    int divisor_;
    bool started_ = false;
    bool firstMove_ = true;
    SplinePoint lastMoved_, lastCounted_;
    int64_t moves_ = 0;
};

// trunc(atan2(dy, dx) * 180 / pi): the carried object's turn at a sample.
int SplineDirectionAngle(float dx, float dy);

// Milliseconds waited before each move of a segment: e = steps / divisor; d = duration / (e + 1);
// above 50 it is shortened by 20, below 1 it becomes 1.
int32_t SplineStepDelay(int32_t steps, int32_t divisor, int32_t duration);

// Where the anchor (px, py) of a w by h object lies inside the bounding box of the object turned by `angle`
// degrees; with angle 0 it is the anchor itself.
SplinePoint SplineAnchorOffset(int32_t w, int32_t h, int32_t px, int32_t py, int32_t angle);
