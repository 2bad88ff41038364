// Coordinates read from a project file, brought once, when objects are made, into the range the system's
// graphics accept. The drawing code adds, subtracts and doubles them in 32-bit integers; within this range
// none of that can overflow, whatever the file holds.
#pragma once
#include <cstdint>

#include "document/Records.h"

// The 16-bit range of the graphics of Windows 95 and 98, which the player must run on: larger values are
// drawn wrongly there, and every object paints through an image of its own size, so sizes beyond it would
// only cost time (regions, gradient bands, letters) on any system. Real discs use a few thousand pixels.
// Sums and differences of two such values stay far inside int32.
constexpr int32_t kMinCoordinate = -32768;
constexpr int32_t kMaxCoordinate = 32767;

constexpr int32_t ClampCoordinate(int32_t v) {
    return v < kMinCoordinate ? kMinCoordinate : v > kMaxCoordinate ? kMaxCoordinate : v;
}

// The object's bounds, every point slot, the text offset and its nodes' anchors.
void ClampFileCoordinates(CGraphicObjectRecord& object);
// The screen's window rectangle.
void ClampFileCoordinates(CViewObjectFields& screen);
