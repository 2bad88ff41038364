/*
 * Checks against live GDI objects that owned handles are released at scope end and that a scoped
 * selection restores the previous brush.
 */
#include <gtest/gtest.h>

#include "base/Handles.h"

TEST(Handles, GdiOwnersDeleteTheirObjectOnce) {
    // Declared outside the scope so the handle value can still be queried after its owners are
    // gone.
    HRGN raw = nullptr;
    {
        UniqueRgn rgn(CreateRectRgn(0, 0, 10, 10));
        raw = rgn.get();
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_REGION));
        UniqueRgn moved(std::move(rgn));
        EXPECT_FALSE(rgn);
        EXPECT_EQ(moved.get(), raw);
    }
    EXPECT_EQ(GetObjectType(raw), 0u);  // deleted at the end of the scope
}

TEST(Handles, SelectionIsUndoneAtScopeEnd) {
    UniqueDC dc(CreateCompatibleDC(nullptr));
    UniqueBrush brush(CreateSolidBrush(RGB(1, 2, 3)));
    // A new DC already has a stock brush selected.
    HGDIOBJ before = GetCurrentObject(dc.get(), OBJ_BRUSH);
    {
        SelectObjectScope sel(dc.get(), brush.get());
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), brush.get());
    }
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BRUSH), before);
}
