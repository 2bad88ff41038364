// What the pointer finds on a screen: the button under a point, and the cursor a file gives.
#pragma once
#include <windows.h>

#include <string>

#include "base/Handles.h"

class CViewObject;
class CGraphicObject;
class CControlButton;

// The topmost button under `pt` (client coordinates): objects of kind 3 tried from the last drawn to the
// first; whether a button is visible does not matter. Null when there is none.
CControlButton* ButtonAt(const CViewObject& screen, POINT pt);

// `object` as a button when it is one (kind 3 and of the button class), else null.
CControlButton* AsButton(CGraphicObject* object);

// The cursor of a .cur file (32 x 32, default size); null for any other file, a missing one or one that
// does not load.
UniqueCursor LoadCursorFile(const std::string& file);
