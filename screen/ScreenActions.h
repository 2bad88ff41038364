// What an object's action does on a screen window: its click sound first (not for animations), then the
// effect of its code (a button pressed, an animation ended).
#pragma once
#include <windows.h>

#include <functional>

class CGraphicObject;
class CSoundPlayer;
class CLiveScreen;
class CAutorunDoc;

// The effects that end the window, which the window carries out.
struct ActionEnds {
    std::function<void(int index)> goToScreen;  // the screen at `index` of the project (none there: nothing)
    std::function<void()> quit;
};

// Runs `object`'s action on the window `wnd` showing the screen at `screenIndex` of `doc`.
void RunObjectAction(const CGraphicObject& object, HWND wnd, CSoundPlayer& sounds, CLiveScreen& live,
                     const CAutorunDoc* doc, int screenIndex, const ActionEnds& ends);
