// Where an object lies on its screen, computed from its points as the player computes it (portable: the
// player's objects and the native tools share it).
#pragma once
#include "document/Records.h"

// The rectangle spanned by the object's last two points (its corners), normalised; the empty rectangle at
// (0, 0) when it has fewer than two. The bounds of pictures, texts, buttons and animated icons.
Rect CornerBox(const CGraphicObjectRecord& o);

// The rectangle spanned by all of the object's points, normalised (empty at (0, 0) without points).
Rect PointsBox(const CGraphicObjectRecord& o);

// The bounds a stored object has once the player has loaded it and opened its screen: its coordinates brought
// into range, its points made absolute by the stored m_rcBounds' top-left corner (the animated icon's are
// absolute already), then the box of its class: the corners for pictures, texts, buttons and animated icons,
// all points for the others. Only the top-left corner of the stored m_rcBounds counts: its right and bottom
// are whatever the file holds.
Rect BoundsAtOpen(const CGraphicObjectRecord& stored);
