// Gradient fills as plain geometry: the nested colour bands of an object fill and of a screen background,
// computed without GDI so that the band maths can be checked natively. The Win32 layer (render/Effects.h)
// draws the figures in order with a null pen.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The eight gradient fields shared by objects and screens. Colours are 0x00BBGGRR.
struct GradientParams {
    uint32_t m_crGradientFrom = 0;
    uint32_t m_crGradientTo = 0;
    int32_t m_nGradientType = 0;  // 1 = radial, anything else = bands following the angle
    int32_t m_nGradientCenterX = 50;
    int32_t m_nGradientCenterY = 50;
    int32_t m_nGradientRange = 50;
    int32_t m_nGradientAngle = 0;
    int32_t m_nGradientSteps = 50;
};

struct GradientRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const GradientRect&, const GradientRect&) = default;
};

struct GradientPoint {
    int32_t x = 0, y = 0;
    friend bool operator==(const GradientPoint&, const GradientPoint&) = default;
};

enum class GradientShape { Rectangle, Ellipse, Polygon };

// One figure, drawn with the null pen and a solid brush of `color`: Rectangle/Ellipse use `rect`
// (GDI coordinates, so a null-pen rectangle covers right - left - 1 by bottom - top - 1 pixels),
// Polygon uses the four `points`.
struct GradientFigure {
    GradientShape shape = GradientShape::Rectangle;
    uint32_t color = 0;
    GradientRect rect;
    std::array<GradientPoint, 4> points{};

    bool SameArea(const GradientFigure& o) const {
        return shape == o.shape && (shape == GradientShape::Polygon ? points == o.points : rect == o.rect);
    }
};

// Receives the figures in drawing order.
using GradientSink = std::function<void(const GradientFigure&)>;

// Object fill of (0, 0, w, h): the To-coloured base (or the one flat rectangle when From == To), then the bands.
// A band that the next band covers exactly is not reported, since it could never show; so the number of
// figures is bounded by the size of the area, not by m_nGradientSteps.
void TraceObjectGradient(const GradientParams& g, int32_t w, int32_t h, const GradientSink& sink);

// Screen background of the client rectangle: no base fill, colours wrap to their low byte, no bands when
// m_nGradientSteps <= 0. Callers skip it when the screen takes its size from its picture.
void TraceScreenGradient(const GradientParams& g, const GradientRect& client, const GradientSink& sink);

// The same, collected into a list.
std::vector<GradientFigure> PlanObjectGradient(const GradientParams& g, int32_t w, int32_t h);
std::vector<GradientFigure> PlanScreenGradient(const GradientParams& g, const GradientRect& client);
