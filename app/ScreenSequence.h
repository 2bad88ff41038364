// The screen sequence: one screen window after another until the player is to end.
#pragma once
#include <windows.h>

class CAutorunDoc;
class CViewObject;

// Prepares every screen's media, shows the screens from `start` on under a hidden owner window, and
// deletes the document's contents at the end. `user32` is handed to each window for its fade.
void RunScreenSequence(CAutorunDoc& doc, CViewObject* start, HINSTANCE instance, HMODULE user32);
