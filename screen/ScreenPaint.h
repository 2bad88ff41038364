// Painting of a screen's content, shared by the screen window, the renderer tool and the benchmarks. While
// the screen shows, its painter holds the screen's object lock.
#pragma once
#include <windows.h>

#include "base/Handles.h"
#include "render/Gradient.h"

class CViewObject;
class CGraphicObject;

// Object-kind bits of DrawKinds: 0x01 kind 1, 0x02 kind 2, 0x04 kind 3, 0x08 kind 4, 0x10 kind 5, 0x20 kind 6.
inline constexpr unsigned KindBit(int kind) { return kind >= 1 && kind <= 6 ? 1u << (kind - 1) : 0u; }
inline constexpr unsigned DRAW_PLAIN_BUTTONS_ICONS = 0x26;  // kinds 2, 3 and 6
inline constexpr unsigned DRAW_POPUPS = 0x08;               // kind 4

// Draws the visible objects whose kind bit is in `kinds`, in list order.
void DrawKinds(const CViewObject& screen, unsigned kinds, HDC dc);

// A screen's background (the gradient over the client area, then the background picture) kept as a ready
// bitmap: the gradient's bands and the picture are drawn once, and each repaint copies them in one BitBlt.
// It is drawn again when the client size, the gradient, the picture or the display's format changes.
class CScreenBackground {
public:
    // The same pixels on `clip` of `dc` as the gradient and the picture drawn there on a fresh (black)
    // off-screen bitmap; false (nothing drawn) when the bitmap cannot be made.
    bool Paint(const CViewObject& screen, HDC dc, const RECT& clip, HWND wnd);

private:
    UniqueBitmap m_bitmap;
    RECT m_client{};
    GradientParams m_gradient;
    bool m_sizeFromPicture = false;
    const void* m_picture = nullptr;
    int m_bitsPixel = 0;
};

// A window's whole client area as last drawn, kept selected in a memory DC of its own between paints (one
// DC and one bitmap per screen window: selecting a bitmap anew at every paint costs more than the copy).
class CComposedPicture {
public:
    CComposedPicture() = default;
    CComposedPicture(const CComposedPicture&) = delete;
    CComposedPicture& operator=(const CComposedPicture&) = delete;
    ~CComposedPicture() { Reset(); }
    // The DC holding a picture of `client`'s size compatible with `dc`, made anew (and `fresh` set, its
    // pixels undefined) when there was none or the size changed; null when it cannot be made.
    HDC Use(HDC dc, const RECT& client, bool& fresh);
    void Reset();

private:
    UniqueDC m_dc;
    UniqueBitmap m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
    RECT m_client{};
};

// Paints the screen into `dc` (client coordinates): background gradient, background picture on `clip`,
// the plain objects, buttons and animated icons, then the pop-ups. `wnd` gives the client rectangle that
// the background gradient spans. With `background`, the gradient and the picture come from it.
void PaintScreen(const CViewObject& screen, HDC dc, const RECT& clip, HWND wnd,
                 CScreenBackground* background = nullptr);
