// The screen window and the screen sequence, driven by messages under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/RunningSystem.h"
#include "app/ScreenSequence.h"
#include "objects/AutorunDoc.h"
#include "objects/GraphicObject.h"
#include "objects/ViewObject.h"
#include "screen/AutorunDlg.h"
#include "screen_window_fixture.h"

namespace {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// A rectangle object record of `kind` spanning `r` (points relative to its bounds, as stored).
CGraphicObjectRecord RectObject(int kind, RECT r, int regionMode = 1) {
    CGraphicObjectRecord o = Spanning(ArchiveClass::GraphicRectangle, -1, ToRect(r));
    o.m_nKind = kind;
    // Mode 1, the default, adds the rectangle to a shaped screen's region and mode 2 cuts it out.
    // Only kind 1 counts towards the region: RegionPartsShapeTheWindow puts in a kind 2 object to
    // show that it is passed over.
    o.m_nRegionMode = regionMode;
    return o;
}

// `window` sets the size of the client area, not of the outer window: the frame test asks for 200
// x 100 and finds that client size under each of its frame values.
CViewObjectRecord Screen(const char* name, RECT window, uint32_t frame = 0xC00000) {
    CViewObjectRecord s;
    s.m_strName = name;
    s.m_rcWindow = ToRect(window);
    s.m_dwFrame = frame;
    // Equal gradient ends make a flat background, so that one pixel stands for the whole. As a
    // COLORREF, 0x336699 is red 0x99, green 0x66, blue 0x33.
    s.m_crGradientFrom = s.m_crGradientTo = 0x336699;
    return s;
}

SIZE ClientSize(HWND wnd) {
    // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
    RECT rc;
    GetClientRect(wnd, &rc);
    return SIZE{rc.right, rc.bottom};
}

// Pretends to run on another system for one test.
struct SystemVersionScope {
    // The old version is saved in the initialiser, before the body replaces it. The destructor
    // puts it back also when a failed ASSERT leaves the test early, so later tests see the real
    // system again.
    explicit SystemVersionScope(SystemVersion v) : saved(RunningSystemVersion()) { SetRunningSystemVersionForTest(v); }
    ~SystemVersionScope() { SetRunningSystemVersionForTest(saved); }
    SystemVersion saved;
};

TEST(ScreenWindow, FrameBitsGiveStylesAndTheSystemMenuComesWithABox) {
    struct Case {
        uint32_t frame;
        DWORD expected;  // among caption, thick frame, boxes and system menu
    };
    // Comparing under this mask leaves out bits the window has for other reasons, such as
    // WS_VISIBLE. WS_CAPTION is two bits, 0x00C00000, so a window that got only one of them would
    // fail the comparison.
    const DWORD kWatched = WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU;
    // The system menu bit, 0x00080000, is in none of these frame values, yet it is expected
    // wherever a minimize or maximize box is. With 0x00C40000, a thick frame but no box, it must
    // stay away.
    const Case cases[] = {
        {0x00C00000, WS_CAPTION},
        {0x00C20000, WS_CAPTION | WS_MINIMIZEBOX | WS_SYSMENU},
        {0x00C10000, WS_CAPTION | WS_MAXIMIZEBOX | WS_SYSMENU},
        {0x00C40000, WS_CAPTION | WS_THICKFRAME},
        {0x00800000, WS_CAPTION},  // either caption bit gives the whole caption
        {0x00400000, WS_CAPTION},
        {0x00000000, 0},
        {0x00030000, WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU},
    };
    for (const Case& c : cases) {
        CAutorunDoc doc;
        CViewObject* screen = AddScreen(doc, Screen("frame", {0, 0, 200, 100}, c.frame));
        auto dlg = Open(doc, screen);
        const DWORD style = DWORD(GetWindowLongW(dlg->m_hWnd, GWL_STYLE));
        EXPECT_EQ(style & kWatched, c.expected) << std::hex << c.frame;
        EXPECT_EQ(ClientSize(dlg->m_hWnd).cx, 200) << std::hex << c.frame;
        EXPECT_EQ(ClientSize(dlg->m_hWnd).cy, 100) << std::hex << c.frame;
        char caption[32] = {};
        GetWindowTextA(dlg->m_hWnd, caption, sizeof caption);
        EXPECT_STREQ(caption, "frame");
    }
}

TEST(ScreenWindow, ShapedScreenIgnoresEveryFrameBit) {
    CAutorunDoc doc;
    // The second operand adds nothing new, since 0x00070000 is already within 0x00CF0000. Together
    // they ask for the caption, thick frame, both boxes and the system menu, and the shaped window
    // must show none of them.
    CViewObjectRecord record = Screen("shaped", {0, 0, 200, 100}, 0x00CF0080 | 0x00070000);
    record.m_nShape = 1;
    record.m_listObjects.push_back(RectObject(1, {10, 10, 190, 90}));
    auto dlg = Open(doc, AddScreen(doc, record));
    const DWORD style = DWORD(GetWindowLongW(dlg->m_hWnd, GWL_STYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU), 0u);
    // The mask clears 0x00C70080: caption, thick frame, both boxes and bit 0x80. Of 0x00CF0080
    // this leaves 0x00080000, so the system menu bit stays in FrameFlags() although the window's
    // style above lacks it.
    EXPECT_EQ(dlg->FrameFlags(), (0x00CF0080u | 0x00070000u) & 0xFF38FF7Fu);
    EXPECT_FALSE(dlg->FocusState().ClientPress());
}

// Membership of client points in the window's region (window and client coincide on shaped screens).
bool InWindowRegion(HWND wnd, int x, int y) {
    // GetWindowRgn copies into a region that must exist already, hence the empty one. The copy
    // belongs to this function and the window keeps its own.
    UniqueRgn rgn(CreateRectRgn(0, 0, 0, 0));
    if (GetWindowRgn(wnd, rgn.get()) == ERROR) return true;  // no region: the whole window
    return PtInRegion(rgn.get(), x, y);
}

TEST(ScreenWindow, RegionPartsShapeTheWindow) {
    struct Case {
        const char* what;
        std::vector<CGraphicObjectRecord> parts;
        std::vector<std::pair<POINT, bool>> probes;
    };
    // Parts apply in list order, and the first one decides the start: a cut-out starts from the
    // full 200 x 100 client area, an added part from itself alone. Probes at x 49 and x 50 pin the
    // cut's left edge: 50 is the first column removed. In the second case (120, 10) lies between
    // the two added parts and (160, 60) below the second, which ends at y 50.
    const Case cases[] = {
        {"a first cut-out part cuts from the client rectangle",
         {RectObject(1, {50, 20, 150, 80}, 2)},
         {{{5, 5}, true}, {{100, 50}, false}, {{195, 95}, true}, {{49, 50}, true}, {{50, 50}, false}}},
        {"a first added part is the region; a later cut-out takes from it",
         {RectObject(1, {0, 0, 100, 100}), RectObject(1, {20, 20, 40, 40}, 2), RectObject(1, {150, 0, 200, 50})},
         {{{5, 5}, true}, {{30, 30}, false}, {{120, 10}, false}, {{160, 10}, true}, {{160, 60}, false}}},
        {"objects of other kinds do not count",
         {RectObject(2, {0, 0, 10, 10}), RectObject(1, {100, 0, 200, 100})},
         {{{5, 5}, false}, {{150, 50}, true}}},
    };
    for (const Case& c : cases) {
        CAutorunDoc doc;
        CViewObjectRecord record = Screen("shape", {0, 0, 200, 100}, 0);
        record.m_nShape = 1;
        // The parts are the whole object list, so nothing else can add to the region or take from
        // it.
        record.m_listObjects = c.parts;
        auto dlg = Open(doc, AddScreen(doc, record));
        for (const auto& [pt, inside] : c.probes)
            EXPECT_EQ(InWindowRegion(dlg->m_hWnd, pt.x, pt.y), inside) << c.what << " at " << pt.x << "," << pt.y;
    }
}

TEST(ScreenWindow, ShapedScreenWithoutRegionPartsIsRectangular) {
    CAutorunDoc doc;
    CViewObjectRecord record = Screen("plain", {0, 0, 200, 100}, 0);
    record.m_nShape = 1;
    auto dlg = Open(doc, AddScreen(doc, record));
    UniqueRgn rgn(CreateRectRgn(0, 0, 0, 0));
    // ERROR here means that the window has no region set at all, which differs from a region that
    // happens to cover the whole rectangle.
    EXPECT_EQ(GetWindowRgn(dlg->m_hWnd, rgn.get()), ERROR);
    EXPECT_FALSE(dlg->Region());
}

TEST(ScreenWindow, PlacementTwoKeepsTheRegionCentreOnTheDesktop) {
    CAutorunDoc doc;
    CViewObjectRecord a = Screen("A", {0, 0, 300, 200}, 0);
    a.m_nShape = 1;
    // Half of 20 + 181 is 100.5 and half of 30 + 121 is 75.5. The odd sums pin the whole pixel the
    // centre falls on.
    a.m_listObjects.push_back(RectObject(1, {20, 30, 181, 121}));  // centre (100, 75)
    CViewObjectRecord b = Screen("B", {0, 0, 250, 250}, 0);
    b.m_nShape = 1;
    b.m_nPlacement = 2;
    b.m_listObjects.push_back(RectObject(1, {140, 10, 221, 231}));  // centre (180, 120)
    CViewObject* sa = AddScreen(doc, a);
    CViewObject* sb = AddScreen(doc, b);

    // A does not ask for placement 2, so it opens at the left and top of the rectangle handed to
    // it. Its region centre then lies at (300 + 100, 250 + 75) = (400, 325) on the desktop.
    auto first = Open(doc, sa, FALSE, RECT{300, 250, 0, 0}, POINT{0, 0});
    RECT rcA;
    GetWindowRect(first->m_hWnd, &rcA);
    EXPECT_EQ(rcA.left, 300);
    EXPECT_EQ(rcA.top, 250);
    EXPECT_EQ(first->HandOverToNext().regionCenter.x, 100);
    EXPECT_EQ(first->HandOverToNext().regionCenter.y, 75);
    const POINT desktopCentre{rcA.left + first->HandOverToNext().regionCenter.x, rcA.top + first->HandOverToNext().regionCenter.y};

    // B takes over A's rectangle and region centre, as the next screen in a sequence would. To put
    // its own centre (180, 120) on (400, 325) it must open at (220, 205).
    auto second = Open(doc, sb, FALSE, rcA, first->HandOverToNext().regionCenter);
    RECT rcB;
    GetWindowRect(second->m_hWnd, &rcB);
    EXPECT_EQ(rcB.left + second->HandOverToNext().regionCenter.x, desktopCentre.x);
    EXPECT_EQ(rcB.top + second->HandOverToNext().regionCenter.y, desktopCentre.y);
    // The offset is the old centre minus the new one, (-80, -45). Added to A's corner (300, 250)
    // it gives B's corner (220, 205).
    EXPECT_EQ(second->CenterOffset().cx, 100 - 180);
    EXPECT_EQ(second->CenterOffset().cy, 75 - 120);
}

TEST(ScreenWindow, CentredWindowSitsInTheMiddleOfTheWorkArea) {
    CAutorunDoc doc;
    auto dlg = Open(doc, AddScreen(doc, Screen("centre", {0, 0, 200, 100}, 0)), TRUE);
    RECT rc, work;
    GetWindowRect(dlg->m_hWnd, &rc);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Comparing the sums of opposite edges compares twice the centres without halving. A
    // difference of 1 is half a pixel, which cannot be avoided when the free space is an odd
    // number of pixels.
    EXPECT_LE(std::abs((rc.left + rc.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((rc.top + rc.bottom) - (work.top + work.bottom)), 1);
}

// A 24-bit bitmap file of w x h in one colour.
void WriteBmp(const std::string& path, int w, int h) {
    // Bitmap rows are padded to a multiple of 4 bytes. A width of 400 gives 1200 bytes and needs
    // no padding; a width of 5 gives 15, rounded up to 16.
    const int stride = (w * 3 + 3) & ~3;
    // One value for every byte makes each pixel the same grey, so neither the order of the
    // channels nor that of the rows matters.
    std::vector<uint8_t> data(size_t(stride) * size_t(h), 0x80);
    BITMAPFILEHEADER fh{};
    // The zeroed fields count too: a compression of 0 is BI_RGB, plain pixels, for which the image
    // size may stay 0.
    BITMAPINFOHEADER ih{};
    fh.bfType = 0x4D42;
    // The pixels follow the two headers directly, at byte 14 + 40 = 54.
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = DWORD(fh.bfOffBits + data.size());
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    f.write(reinterpret_cast<const char*>(&ih), sizeof ih);
    f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

std::string TempFolder() {
    char path[MAX_PATH];
    GetTempPathA(MAX_PATH, path);
    // GetTempPathA ends its path with a backslash, so the folder name can be appended directly.
    std::string folder = std::string(path) + "screen_window_test\\";
    // The results are not looked at, because both folders exist already from the second run on. If
    // they could not be made, the picture would not load and the caller's ASSERT on m_pBackground
    // would stop the test.
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "Pictures").c_str(), nullptr);
    return folder;
}

TEST(ScreenWindow, ClientTakesThePictureSizeWhateverTheFrame) {
    const std::string folder = TempFolder();
    WriteBmp(folder + "Pictures\\back.bmp", 400, 300);
    for (uint32_t frame : {0x00000000u, 0x00C00000u, 0x00C70000u, 0x00800000u}) {
        CAutorunDoc doc;
        // The record's own 50 x 40 differs from the picture's 400 x 300 in both directions, so a
        // window that kept the record's size would be noticed.
        CViewObjectRecord record = Screen("picture", {0, 0, 50, 40}, frame);
        record.m_bSizeFromPicture = 1;
        record.m_strBackground = "back.bmp";
        CViewObject* screen = AddScreen(doc, record);
        // This must come before Open: the window can take its size from the background only once
        // the picture has been read.
        screen->ResolveMedia(folder);
        ASSERT_TRUE(screen->m_pBackground);
        auto dlg = Open(doc, screen);
        EXPECT_EQ(ClientSize(dlg->m_hWnd).cx, 400) << std::hex << frame;
        EXPECT_EQ(ClientSize(dlg->m_hWnd).cy, 300) << std::hex << frame;
    }
}

TEST(ScreenWindow, SyncObjectsAreNamedPerWindow) {
    CAutorunDoc doc;
    CViewObject* screen = AddScreen(doc, Screen("sync", {0, 0, 100, 100}));
    // The windows are only constructed, not created. That the objects can be opened by name below
    // shows that the constructor makes them, before any window handle exists.
    CAutorunDlg a(&doc, screen, HandOver{}, nullptr);
    CAutorunDlg b(&doc, screen, HandOver{}, nullptr);
    EXPECT_NE(a.SyncNames(), b.SyncNames());
    // Another player's window may sit at the same address: the process id keeps the names apart.
    EXPECT_EQ(a.SyncNames(), std::to_string(GetCurrentProcessId()) + "_" +
                                     std::to_string(reinterpret_cast<uintptr_t>(&a)));
    for (CAutorunDlg* dlg : {&a, &b}) {
        // The Open functions find only objects that exist already, whereas the Create functions
        // would make a missing one and hide the failure.
        UniqueKernelHandle event(OpenEventA(SYNCHRONIZE, FALSE, (dlg->SyncNames() + "Event").c_str()));
        UniqueKernelHandle done(OpenSemaphoreA(SYNCHRONIZE, FALSE, (dlg->SyncNames() + "Semaphore").c_str()));
        UniqueKernelHandle paint(OpenSemaphoreA(SYNCHRONIZE, FALSE, (dlg->SyncNames() + "PaintSemaphore").c_str()));
        EXPECT_TRUE(event && done && paint);
        // A wait of 0 ms reads the state without blocking: WAIT_TIMEOUT means not signalled.
        EXPECT_EQ(WaitForSingleObject(event.get(), 0), DWORD(WAIT_TIMEOUT));  // not signalled
        EXPECT_EQ(WaitForSingleObject(done.get(), 0), DWORD(WAIT_TIMEOUT));   // count 0
        EXPECT_EQ(WaitForSingleObject(paint.get(), 0), DWORD(WAIT_OBJECT_0));  // count 1
        ReleaseSemaphore(paint.get(), 1, nullptr);
    }
    EXPECT_EQ(a.ScreenIndex(), 0);
}

// Objects already under the window's names (a stale set, a hostile program): the window makes its own and paints.
TEST(ScreenWindow, NamesTakenByOthersGiveTheWindowObjectsOfItsOwn) {
    struct Case {
        const char* what;
        HANDLE (*take)(const std::string& prefix);
    };
    // Named events, semaphores and mutexes share one set of names. Creating an object under a name
    // held by the same type hands out the existing object in its present state, here count 0 or
    // already signalled; under a name held by another type the creation fails. The cases cover
    // both.
    const Case cases[] = {
        {"paint semaphore held at count 0",
         [](const std::string& p) { return CreateSemaphoreA(nullptr, 0, 1, (p + "PaintSemaphore").c_str()); }},
        {"paint semaphore name held by a mutex",
         [](const std::string& p) { return CreateMutexA(nullptr, FALSE, (p + "PaintSemaphore").c_str()); }},
        {"stop event already signalled",
         [](const std::string& p) { return CreateEventA(nullptr, TRUE, TRUE, (p + "Event").c_str()); }},
        {"finish semaphore name held by an event",
         [](const std::string& p) { return CreateEventA(nullptr, TRUE, TRUE, (p + "Semaphore").c_str()); }},
    };
    for (const Case& c : cases) {
        CAutorunDoc doc;
        CViewObject* screen = AddScreen(doc, Screen("taken", {0, 0, 80, 60}));
        // The names contain the window object's address, so the test must know that address before
        // the object exists. It reserves raw memory, takes the names for it, and only then builds
        // the window in that place.
        alignas(CAutorunDlg) unsigned char storage[sizeof(CAutorunDlg)];
        UniqueKernelHandle squatter(c.take(CAutorunDlg::SyncPrefix(storage)));
        ASSERT_TRUE(squatter) << c.what;
        auto* dlg = new (storage) CAutorunDlg(&doc, screen, HandOver{}, nullptr);
        ASSERT_TRUE(dlg->Live().PaintSemaphore()) << c.what;
        // The successful wait takes the count down to 0. The release below puts it back, since the
        // window needs the semaphore to paint.
        EXPECT_EQ(WaitForSingleObject(dlg->Live().PaintSemaphore(), 0), DWORD(WAIT_OBJECT_0)) << c.what << ": count 1";
        ReleaseSemaphore(dlg->Live().PaintSemaphore(), 1, nullptr);
        ASSERT_TRUE(dlg->Create(Instance(), nullptr)) << c.what;
        UpdateWindow(dlg->m_hWnd);
        EXPECT_FALSE(GetUpdateRect(dlg->m_hWnd, nullptr, FALSE)) << c.what << ": the window painted";
        // An object built by placement new is not destroyed by its scope. The destructor has to
        // run here, while the storage, the document and the object holding the name are still
        // there.
        dlg->~CAutorunDlg();
    }
}

TEST(ScreenPaint, BusyPaintSemaphorePostponesThePaintWithoutSpinningAndKeepsThePreviousWindow) {
    CAutorunDoc doc;
    CViewObject* sa = AddScreen(doc, Screen("A", {0, 0, 100, 100}));
    CViewObject* sb = AddScreen(doc, Screen("B", {0, 0, 120, 80}));
    auto first = std::make_unique<CAutorunDlg>(&doc, sa, HandOver{}, nullptr);
    ASSERT_TRUE(first->Create(Instance(), nullptr));
    // Lets A paint before B takes it over.
    Pump(50);
    HWND hwndA = first->m_hWnd;
    // Both values are taken before `first` is moved from. The pointer serves only for a comparison
    // with PreviousWindow() and is not followed.
    const CAutorunDlg* firstObject = first.get();

    // B is created with its paint semaphore taken, as while a path's step moves objects.
    auto second = std::make_unique<CAutorunDlg>(&doc, sb, HandOver{}, std::move(first));
    // The semaphore has to be taken before Create, which may already lead to a paint. This wait
    // stands in for the thread that moves a path's objects.
    ASSERT_EQ(WaitForSingleObject(second->Live().PaintSemaphore(), 0), DWORD(WAIT_OBJECT_0));
    ASSERT_TRUE(second->Create(Instance(), nullptr));
    UpdateWindow(second->m_hWnd);
    // The postponed paint validated its area: no WM_PAINT comes straight back to spin the thread.
    EXPECT_FALSE(GetUpdateRect(second->m_hWnd, nullptr, FALSE)) << "a postponed paint must not spin";
    EXPECT_TRUE(IsWindow(hwndA)) << "A stays until B has painted";
    EXPECT_EQ(second->PreviousWindow(), firstObject);
    Pump(60);  // still held: the paint is postponed again, A stays
    EXPECT_TRUE(IsWindow(hwndA));

    ReleaseSemaphore(second->Live().PaintSemaphore(), 1, nullptr);
    // The loop ends as soon as A is gone; 600 rounds of 50 ms only bound the wait to about 30 s
    // when the repaint does not come.
    for (int i = 0; i < 600 && IsWindow(hwndA); ++i) Pump(50);  // the postponed area is asked for again
    EXPECT_FALSE(GetUpdateRect(second->m_hWnd, nullptr, FALSE));
    EXPECT_FALSE(IsWindow(hwndA));
    EXPECT_EQ(second->PreviousWindow(), nullptr);
    // the semaphore is back at 1
    EXPECT_EQ(WaitForSingleObject(second->Live().PaintSemaphore(), 0), DWORD(WAIT_OBJECT_0));
    ReleaseSemaphore(second->Live().PaintSemaphore(), 1, nullptr);
}

// The order in which windows of this thread receive WM_DESTROY.
std::vector<HWND>* g_destroyed = nullptr;
// A hook procedure gets no argument of the caller's choosing, so the list it fills and the hook's
// own handle have to be globals.
HHOOK g_destroyHook = nullptr;
// WH_CALLWNDPROC shows sent messages before the window procedure gets them. WM_DESTROY is sent,
// not posted, so a message loop would not see it.
LRESULT CALLBACK RecordDestroy(int code, WPARAM wParam, LPARAM lParam) {
    const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && g_destroyed && cwp->message == WM_DESTROY) g_destroyed->push_back(cwp->hwnd);
    return CallNextHookEx(g_destroyHook, code, wParam, lParam);
}

TEST(ScreenPaint, AWindowThatNeverPaintedTakesItsPredecessorAlongAfterItself) {
    CAutorunDoc doc;
    CViewObject* sa = AddScreen(doc, Screen("A", {0, 0, 100, 100}));
    CViewObject* sb = AddScreen(doc, Screen("B", {0, 0, 120, 80}));
    auto first = Open(doc, sa);
    HWND hwndA = first->m_hWnd;
    auto second = std::make_unique<CAutorunDlg>(&doc, sb, HandOver{}, std::move(first));
    // The count is not given back in this test, so B still holds A when it is destroyed.
    ASSERT_EQ(WaitForSingleObject(second->Live().PaintSemaphore(), 0), DWORD(WAIT_OBJECT_0));  // never paints
    ASSERT_TRUE(second->Create(Instance(), nullptr));
    UpdateWindow(second->m_hWnd);
    HWND hwndB = second->m_hWnd;
    ASSERT_NE(second->PreviousWindow(), nullptr);

    std::vector<HWND> destroyed;
    g_destroyed = &destroyed;
    g_destroyHook = SetWindowsHookExW(WH_CALLWNDPROC, RecordDestroy, nullptr, GetCurrentThreadId());
    // `second` owns A through the move above, so this one reset must take down both windows.
    second.reset();
    // The hook goes before the pointer is cleared, and both before `destroyed` leaves its scope,
    // so no later WM_DESTROY is written into a list that is gone.
    UnhookWindowsHookEx(g_destroyHook);
    g_destroyed = nullptr;
    std::erase_if(destroyed, [&](HWND w) { return w != hwndA && w != hwndB; });  // their helper windows
    // B comes first: A may go only once the window that took it over is going itself.
    EXPECT_EQ(destroyed, (std::vector<HWND>{hwndB, hwndA}));
    EXPECT_FALSE(IsWindow(hwndA));
    EXPECT_FALSE(IsWindow(hwndB));
}

TEST(ScreenPaint, WindowShowsTheBackgroundColour) {
    CAutorunDoc doc;
    auto dlg = Open(doc, AddScreen(doc, Screen("colour", {0, 0, 120, 80}, 0)));
    // Gives the window time to paint, since the pixel is read from the screen and not from the
    // window's own picture.
    Pump(100);
    RECT rc;
    GetWindowRect(dlg->m_hWnd, &rc);
    HDC screenDC = GetDC(nullptr);
    const COLORREF c = GetPixel(screenDC, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    ReleaseDC(nullptr, screenDC);
    EXPECT_EQ(c, COLORREF(0x336699));
}

// The window keeps what it drew: a paint the system asks for copies it, and only what was noted as changed
// is drawn again.
TEST(ScreenPaint, OnlyNotedChangesAreDrawnAgainTheRestIsCopied) {
    CAutorunDoc doc;
    CViewObject* screen = AddScreen(doc, Screen("kept", {0, 0, 120, 80}, 0));
    auto dlg = Open(doc, screen);
    Pump(100);
    // Reads the displayed pixel, so the colour has passed through the window's paint and not just
    // through its kept picture.
    const auto colourAt = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(dlg->m_hWnd, &p);
        HDC screenDC = GetDC(nullptr);
        const COLORREF c = GetPixel(screenDC, p.x, p.y);
        ReleaseDC(nullptr, screenDC);
        return c;
    };
    // UpdateWindow sends the paint at once, GdiFlush hands over the drawing calls GDI has batched,
    // and the short pump lets the result reach the screen.
    const auto repaintAll = [&] {
        InvalidateRect(dlg->m_hWnd, nullptr, FALSE);
        UpdateWindow(dlg->m_hWnd);
        GdiFlush();
        Pump(50);
    };
    ASSERT_EQ(colourAt(60, 40), COLORREF(0x336699));

    // The colour is changed behind the window's back, with no note of it. That tells the two ways
    // apart: copied pixels keep the old colour, newly drawn ones have the new.
    screen->m_crGradientFrom = screen->m_crGradientTo = 0x00C000;
    repaintAll();  // uncovered, nothing noted: the kept picture
    EXPECT_EQ(colourAt(60, 40), COLORREF(0x336699));

    // (5, 5) lies inside the noted 20 x 10 and (60, 40) outside. The whole client area is
    // invalidated again, so only the note can make the two pixels differ.
    NoteContentChange(dlg->m_hWnd, RECT{0, 0, 20, 10});
    repaintAll();
    EXPECT_EQ(colourAt(5, 5), COLORREF(0x00C000)) << "a noted change is drawn again";
    EXPECT_EQ(colourAt(60, 40), COLORREF(0x336699)) << "the rest is copied";

    NoteWholeContentChange(dlg->m_hWnd);
    repaintAll();
    EXPECT_EQ(colourAt(60, 40), COLORREF(0x00C000));
    // (119, 79) is the last pixel of the 120 x 80 client area: the whole really means up to the
    // edges.
    EXPECT_EQ(colourAt(119, 79), COLORREF(0x00C000));
}

// A path's step hides, turns, moves and shows: its invalidations reach the window once, as their box, when the
// step ends; another thread's are not held back.
TEST(ScreenPaint, InvalidationsOfABatchReachTheWindowAsOneBoxWhenItEnds) {
    CAutorunDoc doc;
    CViewObject* screen = AddScreen(doc, Screen("batch", {0, 0, 120, 80}, 0));
    auto dlg = Open(doc, screen);
    HWND wnd = dlg->m_hWnd;
    Pump(100);
    // Opening the window leaves invalid areas and notes of its own. Both are cleared so that what
    // is found below comes from this test.
    ValidateRect(wnd, nullptr);
    ForgetContentChanges(wnd);
    RECT update{};
    {
        InvalidationBatch step(wnd);
        InvalidateNoErase(wnd, RECT{0, 0, 10, 10});
        {
            // A batch within a batch on the same window: its end must not let anything through
            // while the outer one is open, and its rectangle joins the outer box.
            InvalidationBatch inner(wnd);
            InvalidateNoErase(wnd, RECT{50, 50, 60, 60});
        }
        InvalidateNoErase(wnd, RECT{30, 20, 40, 30});
        EXPECT_FALSE(GetUpdateRect(wnd, nullptr, FALSE)) << "nothing invalidated while the batch is open";
        RECT noted{};
        ASSERT_TRUE(TakeContentChanges(wnd, noted)) << "the changes are noted at once";
        // The right edge 60 comes from the inner batch's rectangle, so changes made in a nested
        // batch are noted as well.
        EXPECT_EQ(noted.right, 60);
        // Holding back goes by thread as well as by window: the batch belongs to this thread, so
        // the rectangle from the new one must reach the window at once.
        HANDLE other = CreateThread(
            nullptr, 0, [](void* w) -> DWORD { return InvalidateNoErase(static_cast<HWND>(w), RECT{100, 70, 110, 80}), 0; },
            wnd, 0, nullptr);
        WaitForSingleObject(other, INFINITE);
        CloseHandle(other);
        ASSERT_TRUE(GetUpdateRect(wnd, &update, FALSE)) << "another thread's invalidation is not held";
        EXPECT_EQ(update.left, 100);
        // Clears the other thread's rectangle. Left in place, it would stretch the box checked
        // below to a right edge of 110.
        ValidateRect(wnd, nullptr);
    }
    // The outer batch has ended with the block. The box around (0,0)-(10,10), (50,50)-(60,60) and
    // (30,20)-(40,30) is (0,0)-(60,60); the third rectangle lies within it and changes nothing.
    ASSERT_TRUE(GetUpdateRect(wnd, &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, 60);
    EXPECT_EQ(update.bottom, 60);
    ValidateRect(wnd, nullptr);
    { InvalidationBatch empty(wnd); }
    EXPECT_FALSE(GetUpdateRect(wnd, nullptr, FALSE)) << "an empty batch invalidates nothing";
}

TEST(ScreenWindow, OpeningFadeFollowsTheSystem) {
    struct Case {
        SystemVersion version;
        int step;
        bool layered;  // right after opening
        bool timer;
    };
    // The step sets the length of the fade from 0 to 255: 15 takes 17 steps, 20 takes 13. Of these
    // systems only 5.1 has the layered style right after opening; the two with step 20 run the
    // timer without it.
    const Case cases[] = {
        {{5, 1, 2}, 15, true, true},
        {{4, 0, 1}, 32, false, false},
        {{4, 0, 2}, 32, false, false},
        {{6, 1, 2}, 20, false, true},
        {{4, 10, 1}, 20, false, true},
    };
    for (const Case& c : cases) {
        // The version must be set before Open, because the window chooses its way of fading as it
        // opens.
        SystemVersionScope scope(c.version);
        CAutorunDoc doc;
        CViewObjectRecord record = Screen("fade", {0, 0, 100, 100});
        record.m_nTransition = 4;
        auto dlg = Open(doc, AddScreen(doc, record));
        const std::string what = std::to_string(c.version.major) + "." + std::to_string(c.version.minor);
        EXPECT_EQ(dlg->Fade().AlphaStep(), c.step) << what;
        // The timer's number is 3 in every case, also on 4.0 where no tick follows, so it does not
        // tell whether a fade is running.
        EXPECT_EQ(dlg->Fade().Timer(), 3u) << what;
        // Checked before any pumping here, while the fade still stands at its start.
        EXPECT_EQ((GetWindowLongW(dlg->m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0, c.layered) << what;
        EXPECT_EQ(dlg->Fade().Alpha(), 0) << what;
        // 17 steps of 20 ms at most; 4.0 has no timer, so its wait runs out.
        for (int i = 0; i < (c.timer ? 150 : 20) && dlg->Fade().Alpha() < 255; ++i) Pump(10);
        // The extra time lets whatever follows the last step happen, such as taking off the
        // layered style, before the checks.
        Pump(c.timer ? 50 : 0);
        // A running fade has ended opaque and without the layered style; 4.0 never started one.
        EXPECT_EQ(dlg->Fade().Alpha(), c.timer ? 255 : 0) << what;
        EXPECT_EQ(GetWindowLongW(dlg->m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0) << what;
    }
}

TEST(ScreenWindow, NoFadeWithoutTransitionFour) {
    // Taken from the fade test as the system with the layered fade, so the missing style below is
    // due to the transition alone.
    SystemVersionScope scope({5, 1, 2});
    CAutorunDoc doc;
    CViewObjectRecord record = Screen("nofade", {0, 0, 100, 100});
    record.m_nTransition = 3;
    auto dlg = Open(doc, AddScreen(doc, record));
    EXPECT_EQ(dlg->Fade().Timer(), 0u);
    EXPECT_EQ(GetWindowLongW(dlg->m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
}

// --- the screen sequence ---

// What the sequence tests observe while RunScreenSequence runs.
struct SequenceProbe {
    CAutorunDoc* doc = nullptr;
    int ticks = 0;
    bool timedOut = false;
    std::vector<std::string> opened;  // captions, in order of their windows' first timer tick
    // Set by DriveSequence at the first window's tick and compared by WatchDestroy, which until
    // then has no window to watch for.
    HWND first = nullptr;
    // Stays false if the first window is not destroyed at all, so the test checks firstDestroyed
    // as well.
    bool firstDestroyedAfterSecondPainted = false;
    bool firstDestroyed = false;
};
SequenceProbe* g_probe = nullptr;
HHOOK g_hook = nullptr;

std::string Caption(HWND wnd) {
    char text[64] = {};
    GetWindowTextA(wnd, text, sizeof text);
    return text;
}

// Watches WM_DESTROY of the first screen window: the second must have painted by then.
LRESULT CALLBACK WatchDestroy(int code, WPARAM wParam, LPARAM lParam) {
    const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && g_probe && cwp->message == WM_DESTROY && cwp->hwnd == g_probe->first) {
        g_probe->firstDestroyed = true;
        // The state is read while the first window's WM_DESTROY is still on its way to it. A
        // second window that is visible and has no area left to update counts as painted.
        HWND second = FindWindowA(nullptr, "second");
        g_probe->firstDestroyedAfterSecondPainted =
            second && IsWindowVisible(second) && !GetUpdateRect(second, nullptr, FALSE);
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

// A thread timer: the screen loop hands its WM_TIMER to the current screen window, so `wnd` is that window.
void CALLBACK DriveSequence(HWND wnd, UINT, UINT_PTR id, DWORD) {
    SequenceProbe& p = *g_probe;
    if (++p.ticks > 100) {  // 5 s: something hangs
        p.timedOut = true;
        // Stopping the timer keeps the ticks from posting further quit messages; the one below
        // gets RunScreenSequence to return, and timedOut then fails the test.
        KillTimer(nullptr, id);
        PostQuitMessage(0);
        return;
    }
    auto* dlg = static_cast<CAutorunDlg*>(CWindow::FromHandle(wnd));
    // A screen that has its outcome may still receive ticks while it closes. Driving it again
    // would ask for a second change of screen.
    if (!dlg || dlg->Outcome().ended) return;
    const std::string caption = Caption(wnd);
    // A window gets many ticks, so a caption is added only when it differs from the last. Going
    // back to an earlier screen would therefore show up as a further entry.
    if (p.opened.empty() || p.opened.back() != caption) p.opened.push_back(caption);
    if (caption == "first") {
        p.first = wnd;
        dlg->GoOnTo(p.doc->ScreenAt(1));
    } else if (caption == "second" && p.firstDestroyed) {
        // The second screen is closed only after the first window is gone; otherwise the sequence
        // could end before the change between them was observed. Screens with other captions are
        // left alone, and for them this timer serves only as the time limit.
        dlg->OnCancel();
    }
}

struct SequenceRun {
    SequenceProbe probe;
    UINT_PTR timer = 0;
    // The probe is filled in and published before the hook is set, because the hook reads it.
    // g_probe points into this object, so it must stay where it is and only one may be in use at a
    // time.
    explicit SequenceRun(CAutorunDoc& doc) {
        probe.doc = &doc;
        g_probe = &probe;
        g_hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchDestroy, nullptr, GetCurrentThreadId());
    }
    void Run(CViewObject* start) {
        // Drives screens named "first" and "second"; ends any hung sequence after 5 s.
        timer = SetTimer(nullptr, 0, 50, DriveSequence);
        // Returns only when the sequence has ended, so the tests read the probe afterwards.
        RunScreenSequence(*probe.doc, start, Instance(), GetModuleHandleW(L"user32.dll"));
    }
    ~SequenceRun() {
        // After a timeout the timer is gone already, and this call then simply fails.
        KillTimer(nullptr, timer);
        UnhookWindowsHookEx(g_hook);
        g_probe = nullptr;
        MSG msg;
        // Messages are removed without being dispatched. KillTimer leaves a WM_TIMER that is
        // already queued, which would call DriveSequence with g_probe null, and a left-over quit
        // message would end the next test's sequence at once.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
};

TEST(ScreenSequence, PreviousScreenStaysUntilTheNextHasPainted) {
    CAutorunDoc doc;
    AddScreen(doc, Screen("first", {0, 0, 200, 150}));
    AddScreen(doc, Screen("second", {0, 0, 220, 120}));
    SequenceRun run(doc);
    run.Run(doc.ScreenAt(0));
    EXPECT_FALSE(run.probe.timedOut);
    // Comparing the whole list also shows that each screen came up once and that no third one
    // followed.
    EXPECT_EQ(run.probe.opened, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(run.probe.firstDestroyed);
    EXPECT_TRUE(run.probe.firstDestroyedAfterSecondPainted);
    EXPECT_TRUE(doc.m_listScreens.empty()) << "the document's contents are deleted at the end";
    EXPECT_EQ(FindWindowA(nullptr, "second"), nullptr);
    // The player's hidden owner window, which CloseOwner below finds by the same class and
    // caption, must be gone too.
    EXPECT_EQ(FindWindowA("GenericWClass", "Dialog as Main Window"), nullptr);
}

TEST(ScreenSequence, EscapeAndTheQuitMessageEndThePlayer) {
    for (const bool escape : {true, false}) {
        CAutorunDoc doc;
        AddScreen(doc, Screen("only", {0, 0, 100, 100}));
        SequenceRun run(doc);
        // Queued before the loop runs: the loop sees it first.
        if (escape)
            PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
        else
            PostQuitMessage(0);
        run.Run(doc.ScreenAt(0));
        // The time limit also ends the loop with a quit message, so the remaining checks could
        // pass after a hang. This one tells the two apart.
        EXPECT_FALSE(run.probe.timedOut) << escape;
        EXPECT_EQ(FindWindowA(nullptr, "only"), nullptr) << escape;
        EXPECT_TRUE(doc.m_listScreens.empty()) << escape;
    }
}

// Refuses the next dialog window this thread creates (what the system does when it is out of window memory), then
// reads and closes the message box that follows.
struct RefuseNextDialog {
    // Hook and timer procedures are plain functions without an object, so all their state is
    // static.
    static inline HHOOK hook = nullptr;
    static inline bool armed = false, refused = false;
    static inline std::wstring message;
    static inline int boxes = 0;
    static inline HWND answered = nullptr;

    static LRESULT CALLBACK Cbt(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND && armed) {
            char cls[16] = {};
            GetClassNameA(reinterpret_cast<HWND>(wParam), cls, sizeof cls);
            // "#32770" is the system's class for dialogs, message boxes included.
            if (std::string(cls) == "#32770") {
                // Disarmed before refusing: the error message that follows is of the same class
                // and would otherwise be refused as well.
                armed = false;
                refused = true;
                // A non-zero result makes the system destroy the window being created, and the
                // creating call returns null.
                return 1;
            }
        }
        return CallNextHookEx(hook, code, wParam, lParam);
    }
    // A thread timer is also served by a message box's own loop, so this runs while
    // RunScreenSequence is waiting inside the box.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = FindThreadDialog();
        // The box may still be there at the next tick, since its button press is only posted.
        // Remembering it keeps one box from being counted twice.
        if (!box || box == answered) return;
        answered = box;
        ++boxes;
        wchar_t text[512] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 512);  // a message box's text is its static control 0xFFFF
        message = text;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
};

TEST(ScreenSequence, AWindowTheSystemRefusesIsReportedByTheScreensName) {
    CAutorunDoc doc;
    // The name holds a "%s", which must come out in the message as it stands; a name used as a
    // format string would not.
    AddScreen(doc, Screen("Refused 100%s", {0, 0, 100, 100}));
    RefuseNextDialog::hook = SetWindowsHookExW(WH_CBT, RefuseNextDialog::Cbt, nullptr, GetCurrentThreadId());
    RefuseNextDialog::armed = true;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, RefuseNextDialog::Tick);
    RunScreenSequence(doc, doc.ScreenAt(0), Instance(), GetModuleHandleW(L"user32.dll"));
    KillTimer(nullptr, timer);
    UnhookWindowsHookEx(RefuseNextDialog::hook);
    EXPECT_TRUE(RefuseNextDialog::refused);
    EXPECT_EQ(RefuseNextDialog::boxes, 1) << "one message, then the player ends";
    const std::wstring& m = RefuseNextDialog::message;
    // Finding the text at position 0, with the search limited to that position, means "starts
    // with": the message may go on after this sentence.
    EXPECT_EQ(m.rfind(L"The screen \"Refused 100%s\" could not be opened: the system refused its window.", 0), 0u) << m;
    EXPECT_EQ(FindWindowA("GenericWClass", "Dialog as Main Window"), nullptr);
    EXPECT_TRUE(doc.m_listScreens.empty());
}

// Asks the hidden owner to close, as the system's task list and taskkill ask every window of the program.
void CALLBACK CloseOwner(HWND, UINT, UINT_PTR id, DWORD) {
    // The owner may not exist at the first ticks, so the timer keeps asking until it finds it. It
    // then stops itself, and only one WM_CLOSE is posted.
    if (HWND owner = FindWindowA("GenericWClass", "Dialog as Main Window")) {
        KillTimer(nullptr, id);
        PostMessageW(owner, WM_CLOSE, 0, 0);
    }
}

TEST(ScreenSequence, ClosingTheOwnerEndsThePlayerInsteadOfLeavingItWithoutAWindow) {
    CAutorunDoc doc;
    AddScreen(doc, Screen("only", {0, 0, 100, 100}));
    // DriveSequence does nothing with a screen called "only" apart from its time limit, so within
    // 5 s only the closed owner can end this sequence.
    SequenceRun run(doc);
    const UINT_PTR close = SetTimer(nullptr, 0, 100, CloseOwner);
    run.Run(doc.ScreenAt(0));
    KillTimer(nullptr, close);
    EXPECT_FALSE(run.probe.timedOut) << "the sequence went on without its window";
    EXPECT_EQ(FindWindowA(nullptr, "only"), nullptr);
    EXPECT_TRUE(doc.m_listScreens.empty());
}

}  // namespace
