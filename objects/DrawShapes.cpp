// How the filled figures draw themselves. The fill covers the whole bounding box of an off-screen image;
// for every figure but the rectangle a second image, holding the screen's pixels with the figure painted in
// CUTOUT_KEY, is then keyed back over it so that the fill stays only inside the figure.
#include <vector>

#include "document/FieldInfo.h"

#include "objects/DrawLayers.h"
#include "objects/Shapes.h"

namespace {

enum class Figure { Rectangle, RoundRect, Ellipse, Polygon };

struct ShapeStyle {
    Figure figure;
    // Kinds other than 2 draw their figure in black; with a border these classes use the border colour for
    // that figure's pen (it shows only through a keyed copy).
    bool borderColourOnBlackFigure;
};

void DrawFigure(HDC dc, Figure figure, const CGraphicObject& shape, int dx, int dy) {
    if (figure == Figure::Polygon) {
        const int32_t n = shape.m_pPoints.PointCount();
        if (n < 1) return;
        std::vector<POINT> points(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            Point p = shape.m_pPoints.GetPoint(i);
            points[size_t(i)] = POINT{p.x + dx, p.y + dy};
        }
        Polygon(dc, points.data(), n);
        return;
    }
    RECT rc = CornerRect(shape.m_pPoints);
    OffsetRect(&rc, dx, dy);
    switch (figure) {
        case Figure::Rectangle: Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom); break;
        case Figure::RoundRect:
            RoundRect(dc, rc.left, rc.top, rc.right, rc.bottom, shape.m_nCornerSize, shape.m_nCornerSize);
            break;
        case Figure::Ellipse: Ellipse(dc, rc.left, rc.top, rc.right, rc.bottom); break;
        case Figure::Polygon: break;
    }
}

// The figure in its own pen and brush, at the relative points.
void PaintFigure(HDC dc, Figure figure, const CGraphicObject& shape, int penStyle, COLORREF penColour,
                 COLORREF brushColour) {
    UniquePen pen(CreatePen(penStyle, 0, penColour));
    UniqueBrush brush(CreateSolidBrush(brushColour));
    SelectObjectScope usePen(dc, pen.get()), useBrush(dc, brush.get());
    DrawFigure(dc, figure, shape, 0, 0);
}

void DrawShape(CGraphicObject& shape, HDC dc, const ShapeStyle& style) {
    const Rect& b = shape.m_rcBounds;
    if (!ClipBoxMeets(dc, b)) return;
    const int w = b.right - b.left, h = b.bottom - b.top;
    const bool cutOut = style.figure != Figure::Rectangle;

    // The screen as it is, with the figure's area in the cut-out colour.
    CDrawLayer screen(dc, cutOut ? w : 0, cutOut ? h : 0, true);
    if (screen) {
        screen.CopyFrom(dc, b.left, b.top);
        PaintFigure(screen.dc(), style.figure, shape, shape.m_nPenStyle, CUTOUT_KEY, CUTOUT_KEY);
    }

    // Kinds other than 2 (buttons' and pop-ups' shapes) have no colours of their own: fill, border and
    // opacity are all 0, so only a keyed copy or the border shows them.
    const bool coloured = shape.m_nKind == ObjectKind::Drawn;
    const int opacity = coloured ? shape.m_nGradientAlpha : 0;
    const COLORREF borderColour = coloured ? COLORREF(shape.m_crBorder) : 0;
    const GradientParams gradient = GradientOf(shape);
    const COLORREF pen = (shape.m_bBorder && style.borderColourOnBlackFigure) ? COLORREF(shape.m_crBorder) : 0;
    CLayerKey key;
    key << coloured;
    if (coloured) {
        key << gradient;
    } else {
        key << style.figure << shape.m_nPenStyle << pen << shape.m_nCornerSize;
        KeyPoints(key, shape.m_pPoints);
    }
    const CEffectBitmap* fill = shape.m_paintCache.image.Use(dc, w, h, std::move(key), [&](CDrawLayer& layer) {
        layer.Fill(CUTOUT_KEY);
        if (coloured)
            FillGradient(layer.dc(), w, h, gradient);
        else
            PaintFigure(layer.dc(), style.figure, shape, shape.m_nPenStyle, pen, 0);
    });
    // An opaque fill at full opacity is a plain copy: the fill's copy and the keyed one become one.
    const bool plainFill = !shape.m_bTransparent && opacity == 255;
    if (!(fill && screen && plainFill && CopyThroughCutout(dc, b.left, b.top, screen, *fill))) {
        if (fill)
            PutLayer(dc, *fill, b.left, b.top, opacity, shape.m_bTransparent, shape.m_bKeyThenBlend,
                     shape.m_crTransparent);
        if (screen) screen.Release().DrawTransparent(dc, b.left, b.top, nullptr, CUTOUT_KEY);
    }

    if (shape.m_bBorder) {
        COutlineScope outline(dc, shape.m_nPenStyle, borderColour);
        if (!outline) return;
        if (style.figure == Figure::Polygon)
            DrawFigure(dc, Figure::Polygon, shape, b.left, b.top);
        else if (style.figure == Figure::RoundRect)
            RoundRect(dc, b.left, b.top, b.right, b.bottom, shape.m_nCornerSize, shape.m_nCornerSize);
        else if (style.figure == Figure::Ellipse)
            Ellipse(dc, b.left, b.top, b.right, b.bottom);
        else
            Rectangle(dc, b.left, b.top, b.right, b.bottom);
    }
}

}  // namespace

void CGraphicRectangle::Draw(HDC dc) { DrawShape(*this, dc, {Figure::Rectangle, false}); }
void CGraphicRoundRect::Draw(HDC dc) { DrawShape(*this, dc, {Figure::RoundRect, false}); }
void CGraphicEllipse::Draw(HDC dc) { DrawShape(*this, dc, {Figure::Ellipse, true}); }
void CGraphicPolygon::Draw(HDC dc) { DrawShape(*this, dc, {Figure::Polygon, false}); }
