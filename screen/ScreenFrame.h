// How a screen window stands on the desktop: its frame and caption, its client size, the project's icon,
// its shape (the window region of a shaped screen) and its place.
#pragma once
#include <windows.h>

#include <string>

#include "base/Handles.h"

class CViewObject;
class CLiveScreen;

// Frame bits a shaped screen never gets: caption (border + dialog frame), thick frame, both boxes, 0x80.
inline constexpr DWORD SHAPED_FRAME_MASK = 0xFF38FF7F;

// Gives the window the screen's frame (each style bit added when present, removed otherwise; the caption
// counts as present when either of its two bits is; a system menu comes with a minimise or maximise box),
// its caption and its client size. Returns the frame bits used.
DWORD ApplyScreenFrame(HWND wnd, const CViewObject& screen);

// The first large icon of the project's icon file, when the file gives exactly one; else null.
UniqueIcon LoadProjectIcon(const std::string& path);

// A shaped screen's window region, set on the window (which owns its copy), and where its centre moved.
struct WindowShape {
    UniqueRgn region;          // null: the window is rectangular
    SIZE centerOffset{0, 0};   // the previous region's centre minus this one's
};
// Shapes the window from the screen's region parts when `shaped` (and invalidates it whole); `regionCenter`
// comes in as the previous window's region centre and leaves as this one's.
WindowShape ShapeWindow(HWND wnd, const CLiveScreen& live, bool shaped, POINT& regionCenter);

// Centres the window on the work area of its monitor, kept inside it.
void CentreOnWorkArea(HWND wnd);
