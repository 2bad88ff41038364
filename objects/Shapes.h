// The filled figures: rectangle, rounded rectangle, ellipse, circle, three-point circle and polygon.
// Each keeps a GDI region for hit testing and for shaping windows.
#pragma once
#include "objects/GraphicObject.h"

class CGraphicRectangle : public CGraphicObject {
public:
    using CGraphicObject::CGraphicObject;
    void RecalcBounds() override;  // region box
    void Draw(HDC dc) override;
    void MoveBy(HWND wnd, int dx, int dy) override;
    void RebuildRegion(int flag) override;

protected:
    // Region of the figure from the two absolute corner points.
    virtual HRGN CreateFigureRegion(POINT a, POINT b) const;
    // RebuildRegion's steps for every corner-defined figure: new region, bounds, points relative.
    void RebuildFigure();
};

class CGraphicRoundRect : public CGraphicRectangle {
public:
    using CGraphicRectangle::CGraphicRectangle;
    void RecalcBounds() override;  // region box + 1
    void Draw(HDC dc) override;
    void MoveBy(HWND wnd, int dx, int dy) override;

protected:
    HRGN CreateFigureRegion(POINT a, POINT b) const override;
};

class CGraphicEllipse : public CGraphicRectangle {
public:
    using CGraphicRectangle::CGraphicRectangle;
    void RecalcBounds() override;  // region box + 1
    void Draw(HDC dc) override;
    void MoveBy(HWND wnd, int dx, int dy) override;

protected:
    HRGN CreateFigureRegion(POINT a, POINT b) const override;
};

// Region of the two corners like an ellipse, but its bounds after a rebuild span all of its points.
class CGraphicCircle : public CGraphicEllipse {
public:
    using CGraphicEllipse::CGraphicEllipse;
    void RebuildRegion(int flag) override;
};

// Stores the corners of its bounding square and behaves in every respect as an ellipse.
class CGraphicCircleBy3P : public CGraphicEllipse {
public:
    using CGraphicEllipse::CGraphicEllipse;
};

// All points in order, closed, filled with the alternate rule.
class CGraphicPolygon : public CGraphicObject {
public:
    using CGraphicObject::CGraphicObject;
    void RecalcBounds() override;  // region box
    void Draw(HDC dc) override;
    void MoveBy(HWND wnd, int dx, int dy) override;
    void RebuildRegion(int flag) override;
};
