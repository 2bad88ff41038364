// A screen that opens itself again (a go-to action naming its own screen, the end of a path or icon run
// leading back to it): the new window takes the old one, which stays on the desktop until the new one has
// painted, while both show the same objects. The old window's workers must end before the new opening
// reads the icons' frames again and puts the carried pictures home, and what they change as they end must
// show in the new window.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "animation/AnimationThread.h"
#include "draw_canvas.h"
#include "objects/AutorunDoc.h"
#include "objects/GraphicAniIcon.h"
#include "objects/GraphicSpline.h"
#include "objects/ViewObject.h"
#include "render/Dib.h"
#include "screen/AutorunDlg.h"
#include "screen_window_fixture.h"
#include "tests/core/ani_bytes.h"

namespace {

constexpr COLORREF kBackground = RGB(0x99, 0x66, 0x33), kRed = RGB(255, 0, 0);

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

CViewObjectRecord Screen(const char* name, RECT window) {
    CViewObjectRecord s;
    s.m_strName = name;
    s.m_rcWindow = ToRect(window);
    s.m_dwFrame = 0;
    s.m_crGradientFrom = s.m_crGradientTo = kBackground;
    return s;
}

// The next window of the same screen, made from `prev` as the screen loop makes it; with `paints` false it
// is made with its paint semaphore taken, so that it never paints and the previous window stays.
std::unique_ptr<CAutorunDlg> Reopen(CAutorunDoc& doc, CViewObject& screen, std::unique_ptr<CAutorunDlg> prev,
                                    bool paints) {
    auto next = std::make_unique<CAutorunDlg>(&doc, &screen, HandOver{}, std::move(prev));
    if (!paints) {
        EXPECT_EQ(WaitForSingleObject(next->Live().PaintSemaphore(), 0), DWORD(WAIT_OBJECT_0));
    }
    EXPECT_TRUE(next->Create(Instance(), nullptr));
    return next;
}

// The first window's icon worker turns every step it shows (a new picture from the step's frame each time).
// When the screen opens again, the icon's frames are read anew and the old step pictures freed: the worker
// must have ended by then, while its window is still on the desktop.
TEST(ScreenReopen, ThePreviousWindowsWorkersEndBeforeTheOpeningReadsTheFramesAgain) {
    const std::string ani = WriteTempFile("reopen_turning.ani", AniFileBytes(3));
    ASSERT_FALSE(ani.empty());
    CAutorunDoc doc;
    CViewObjectRecord r = Screen("self", {0, 0, 200, 150});
    CGraphicObjectRecord icon = MakeGraphicObjectRecord(ArchiveClass::GraphicAniIcon);
    icon.m_nID = 1;
    icon.m_strAniFile = ani;
    icon.m_bLoop = 1;
    icon.m_rcBounds = Rect{20, 20, 52, 52};
    icon.m_pPoints = CQuickListPoint::WithPoints({{20, 20}, {52, 52}});  // absolute
    r.m_listObjects.push_back(icon);
    CViewObject& screen = AddScreenAtHome(doc, r);

    auto first = Open(doc, &screen);
    ASSERT_TRUE(first->m_hWnd);
    auto* turning = dynamic_cast<CGraphicAniIcon*>(first->Live().FindObject(1));
    ASSERT_NE(turning, nullptr);
    first->Live().Read([&](const CViewObject&) { turning->m_nAngle = 30; });

    // The worker as the player runs it; when it has ended, which step-0 picture the icon held then.
    struct End {
        std::atomic<bool> ended{false};
        std::atomic<unsigned> serial{0};
    } end;
    CriticalSection* lock = &screen.ObjectLock();
    first->Live().Runner().SetBody([&end, lock, turning](CAnimationThread& record) {
        AnimationThreadProc(record);
        CriticalSection::Lock hold(*lock);
        const CDib* step = turning->m_reader.GetStepPicture(0);
        end.serial = step ? step->GetSerial() : 0u;
        end.ended = true;
    });
    first->StartAnimation(turning);
    ASSERT_TRUE(PumpUntil([&] {
        bool turned = false;
        first->Live().Read([&](const CViewObject&) { turned = turning->m_nAppliedAngle == 30; });
        return turned;
    }, 10000)) << "the worker turns the icon's steps";
    const HWND hwndFirst = first->m_hWnd;

    auto second = Reopen(doc, screen, std::move(first), false);
    EXPECT_TRUE(IsWindow(hwndFirst)) << "the first window stays until the second has painted";
    EXPECT_NE(second->PreviousWindow(), nullptr);
    EXPECT_TRUE(end.ended) << "the first window's worker still ran while the second window opened";
    unsigned now = 0;
    second->Live().Read([&](const CViewObject&) {
        const CDib* step = turning->m_reader.GetStepPicture(0);
        now = step ? step->GetSerial() : 0u;
    });
    EXPECT_NE(now, 0u);
    EXPECT_NE(now, end.serial) << "the frames were read again before the worker had ended";
    ReleaseSemaphore(second->Live().PaintSemaphore(), 1, nullptr);
    second.reset();
}

// The client pixel (x, y) of `wnd` as the display shows it.
COLORREF ShownAt(HWND wnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(wnd, &p);
    HDC screenDC = GetDC(nullptr);
    const COLORREF c = GetPixel(screenDC, p.x, p.y);
    ReleaseDC(nullptr, screenDC);
    return c;
}

// A path carries a red picture round and round, putting it home when it is stopped. The screen opens again
// while the picture is on its way: the new window must show it at home and nowhere on the path, also after
// a repaint the system asks for (which copies what the window kept).
TEST(ScreenReopen, ACarriedPictureIsShownAtHomeAfterTheReopenNotWhereTheOldWorkerLeftIt) {
    const std::string red = WriteQuadrantBmp("reopen_red.bmp", 20, 20, kRed, kRed, kRed, kRed);
    ASSERT_FALSE(red.empty());
    CAutorunDoc doc;
    CViewObjectRecord r = Screen("carried", {0, 0, 420, 160});
    CGraphicObjectRecord picture = Picture(1, {10, 10, 30, 30});
    picture.m_strPicture = red;
    picture.m_nAlpha = 255;
    r.m_listObjects.push_back(picture);
    CGraphicObjectRecord path = MakeGraphicObjectRecord(ArchiveClass::GraphicSpline);
    path.m_nID = 2;
    path.m_nKind = 5;
    path.m_bLoop = 1;
    path.m_bRestore = 1;
    path.m_pPoints = CQuickListPoint::WithPoints({{20, 100}, {200, 100}, {380, 100}});
    for (int i = 0; i < 3; ++i) {
        CNodeSplineRecord node;
        node.m_nObjectID = i < 2 ? 1 : -1;
        node.m_nDuration = 300;  // a step every few milliseconds
        node.m_dTangentX = 1;
        path.m_pNodes.push_back(node);
    }
    r.m_listObjects.push_back(path);
    CViewObject& screen = AddScreenAtHome(doc, r);
    CGraphicObject* carried = ById(screen, 1);
    ASSERT_NE(carried, nullptr);
    ASSERT_TRUE(carried->m_pPicture) << "the picture file was read";

    auto first = Open(doc, &screen);
    ASSERT_TRUE(first->m_hWnd);
    first->StartAnimation(first->Live().FindObject(2));
    ASSERT_TRUE(PumpUntil([&] {
        bool away = false;
        first->Live().Read([&](const CViewObject&) { away = !carried->m_bAtHome && carried->m_rcBounds.top > 60; });
        return away;
    }, 10000)) << "the path carries the picture";

    auto second = Reopen(doc, screen, std::move(first), true);
    const HWND wnd = second->m_hWnd;
    ASSERT_TRUE(PumpUntil([&] { return second->PreviousWindow() == nullptr; }, 10000)) << "the second window painted";
    InvalidateRect(wnd, nullptr, FALSE);
    UpdateWindow(wnd);
    GdiFlush();
    Pump(100);

    EXPECT_EQ(ShownAt(wnd, 20, 20), kRed) << "the picture at home";
    for (int x = 25; x < 400; x += 5)
        EXPECT_EQ(ShownAt(wnd, x, 110), kBackground) << "a picture left on the path at x " << x;
    bool home = false;
    second->Live().Read([&](const CViewObject&) { home = carried->m_bAtHome && carried->m_rcBounds.left == 10; });
    EXPECT_TRUE(home);
    second.reset();
}

}  // namespace
