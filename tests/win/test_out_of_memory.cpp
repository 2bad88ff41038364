// Memory that cannot be obtained. Each allocation of a picture's load, of a turn and of a screen's opening with
// a second of its animations (the workers' own stepping, on the virtual clock) is made to fail in turn: none may
// end the program; the picture is simply not there (or the whole one is), and with memory back the same work
// gives the whole result. In a real window, each allocation of a path worker's run and of a paint fails in turn:
// the window keeps painting and the objects are shown at home.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "animation/AnimationThread.h"
#include "animation/LiveScreen.h"
#include "base/KernelObjects.h"
#include "draw_canvas.h"
#include "objects/GraphicAniIcon.h"
#include "objects/GraphicImage.h"
#include "objects/GraphicSpline.h"
#include "objects/ViewObject.h"
#include "render/AniFileReader.h"
#include "render/Dib.h"
#include "render/Effects.h"
#include "screen/AutorunDlg.h"
#include "screen_window_fixture.h"
#include "tests/core/ani_bytes.h"

namespace {

// The allocation that fails, counted on the arming thread only (1 is the first after arming); 0 counts only.
thread_local bool t_armed = false;
thread_local long t_count = 0;
thread_local long t_failAt = 0;

}  // namespace

// The program's allocator: the test's failure when armed, the C library's otherwise (the library's delete
// gives the memory back to it).
void* operator new(std::size_t size) {
    if (t_armed && ++t_count == t_failAt) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

namespace {

struct AllocationFault {
    explicit AllocationFault(long failAt) {
        t_count = 0;
        t_failAt = failAt;
        t_armed = true;
    }
    ~AllocationFault() { t_armed = false; }
};

// Runs `run` once with each of its allocations failing (every few when it makes many). `run` makes no test
// assertions itself: they would allocate.
void FailEachAllocation(const char* what, const std::function<void()>& run) {
    long total = 0;
    {
        AllocationFault count(0);
        run();
        total = t_count;
    }
    ASSERT_GT(total, 0) << what;
    const long stride = std::max(1L, total / 400);
    for (long n = 1; n <= total; n += stride) {
        bool escaped = false;
        {
            AllocationFault fault(n);
            try {
                run();
            } catch (const std::bad_alloc&) {
                escaped = true;
            }
        }
        if (escaped) {
            ADD_FAILURE() << what << ": the failed allocation " << n << " of " << total << " ended the program";
            return;
        }
    }
}

SIZE SizeOf(const std::unique_ptr<CDib>& picture) {
    int w = 0, h = 0;
    if (!picture || !picture->GetSize(&w, &h)) return SIZE{0, 0};
    return SIZE{w, h};
}

// A result is whole or none at all: never a picture of another size.
struct Outcomes {
    int whole = 0, none = 0, other = 0;
    void Add(const std::unique_ptr<CDib>& picture, SIZE want) {
        const SIZE got = SizeOf(picture);
        if (!picture)
            ++none;
        else if (got.cx == want.cx && got.cy == want.cy)
            ++whole;
        else
            ++other;
    }
};

TEST(OutOfMemory, ALoadOrATurnGivesNoPictureInsteadOfEndingTheProgram) {
    const std::string bmp = WriteQuadrantBmp("memory_quadrants.bmp", 60, 40, RGB(255, 0, 0), RGB(0, 255, 0),
                                             RGB(0, 0, 255), RGB(255, 255, 0));
    const std::string ani = WriteTempFile("memory_frames.ani", AniFileBytes(2));
    ASSERT_FALSE(bmp.empty());
    ASSERT_FALSE(ani.empty());
    const std::unique_ptr<CDib> source = LoadPicture(bmp.c_str(), 0, 0);
    ASSERT_TRUE(source);
    const std::vector<uint8_t> unturned = PictureBytes(*source);
    CAniFileReader frames;
    ASSERT_TRUE(frames.Load(ani.c_str(), TRUE));
    const HICON icon = frames.GetStepIcon(0);
    ASSERT_NE(icon, nullptr);

    const struct {
        const char* what;
        SIZE size;  // of the whole result
        std::function<std::unique_ptr<CDib>()> make;
    } cases[] = {
        {"a picture file loaded", {60, 40}, [&] { return LoadPicture(bmp.c_str(), 0, 0); }},
        {"a picture file loaded turned", {40, 60}, [&] { return LoadPicture(bmp.c_str(), 90, 0); }},
        {"a loaded picture turned", {40, 60}, [&] { return TurnLoadedPicture(unturned, bmp.c_str(), 270, 0); }},
        {"a picture turned", {71, 71}, [&] { return RotateDib(nullptr, source.get(), 0, 45); }},
        {"a picture copied", {60, 40}, [&] { return RotateDib(nullptr, source.get(), 0, 0); }},
        {"an icon drawn turned", {32, 32}, [&] { return IconToDib(icon, ICON_KEY, 180); }},
        {"an animated cursor's step pictures", {32, 32}, [&] {
             CAniFileReader reader;
             reader.Load(ani.c_str(), FALSE);
             return reader.GetStepPicture(1) ? reader.GetStepPicture(1)->Copy() : std::unique_ptr<CDib>();
         }},
    };
    for (const auto& c : cases) {
        Outcomes outcomes;
        FailEachAllocation(c.what, [&] { outcomes.Add(c.make(), c.size); });
        EXPECT_EQ(outcomes.other, 0) << c.what << ": a picture of the wrong size";
        EXPECT_GT(outcomes.none, 0) << c.what << ": no allocation failure reached the picture";
        const std::unique_ptr<CDib> again = c.make();
        EXPECT_EQ(SizeOf(again).cx, c.size.cx) << c.what << ": with memory back";
        EXPECT_EQ(SizeOf(again).cy, c.size.cy) << c.what << ": with memory back";
    }
}

// A screen with a picture carried and turned by a path and an animated icon turning: its opening and a second
// of its workers' steps, with each allocation failing in turn.
TEST(OutOfMemory, AScreenOpensAndAnimatesWithoutThePicturesMemoryDenied) {
    const std::string bmp =
        WriteQuadrantBmp("memory_carried.bmp", 30, 20, RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 255));
    const std::string ani = WriteTempFile("memory_turning.ani", AniFileBytes(3));
    ASSERT_FALSE(bmp.empty());
    ASSERT_FALSE(ani.empty());
    CViewObjectRecord r;
    r.m_rcWindow = Rect{0, 0, 300, 200};
    CGraphicObjectRecord picture = MakeGraphicObjectRecord(ArchiveClass::GraphicImage);
    picture.m_nID = 1;
    picture.m_strPicture = bmp;
    picture.m_rcBounds = Rect{10, 10, 40, 30};
    picture.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {30, 20}});
    r.m_listObjects.push_back(picture);
    CGraphicObjectRecord icon = MakeGraphicObjectRecord(ArchiveClass::GraphicAniIcon);
    icon.m_nID = 2;
    icon.m_strAniFile = ani;
    icon.m_bAutoStart = 1;
    icon.m_bLoop = 1;
    icon.m_rcBounds = Rect{200, 20, 232, 52};
    icon.m_pPoints = CQuickListPoint::WithPoints({{200, 20}, {232, 52}});
    r.m_listObjects.push_back(icon);
    CGraphicObjectRecord path = MakeGraphicObjectRecord(ArchiveClass::GraphicSpline);
    path.m_nID = 3;
    path.m_nKind = 5;
    path.m_bAutoStart = 1;
    path.m_bLoop = 1;
    path.m_pPoints = CQuickListPoint::WithPoints({{20, 150}, {120, 60}, {260, 150}});
    for (int i = 0; i < 3; ++i) {
        CNodeSplineRecord node;
        node.m_nObjectID = i < 2 ? (i == 0 ? 1 : 2) : -1;  // the picture, then the icon, both turned
        node.m_nDuration = 300;
        node.m_bRotate = 1;
        node.m_dTangentX = 1;
        path.m_pNodes.push_back(node);
    }
    r.m_listObjects.push_back(path);
    CViewObject screen(r);
    screen.RecordHomePlaces();
    auto* carried = ById(screen, 1);
    auto* turning = dynamic_cast<CGraphicAniIcon*>(ById(screen, 2));
    ASSERT_NE(carried, nullptr);
    ASSERT_NE(turning, nullptr);
    ASSERT_TRUE(carried->m_pPicture);
    // The icon turns every step it shows.
    turning->m_nAngle = 30;

    FailEachAllocation("a screen opened and animated", [&] { AdvanceOpeningAnimations(screen, nullptr, 1000); });

    AdvanceOpeningAnimations(screen, nullptr, 1000);
    EXPECT_EQ(screen.m_listObjects.size(), 3u);
    EXPECT_TRUE(carried->m_pPicture) << "with memory back the picture is carried again";
    EXPECT_GT(turning->m_reader.GetStepCount(), 0) << "with memory back the icon's frames are read again";
    EXPECT_TRUE(turning->m_pPicture);
}


// --- icon handles ---

// The program's own calls that make and free icons, counted through its import table.
std::atomic<long> g_iconsMade{0}, g_iconsFreed{0};
decltype(&CreateIconFromResource) g_createIcon = nullptr;
decltype(&DestroyIcon) g_destroyIcon = nullptr;

HICON WINAPI CountedCreateIcon(PBYTE bits, DWORD size, BOOL icon, DWORD version) {
    HICON made = g_createIcon(bits, size, icon, version);
    if (made) ++g_iconsMade;
    return made;
}

BOOL WINAPI CountedDestroyIcon(HICON icon) {
    const BOOL freed = g_destroyIcon(icon);
    if (freed) ++g_iconsFreed;
    return freed;
}

// Points the program's import of `name` at `to`; the function it pointed at, or null when there is none.
void* PatchImport(const char* name, void* to) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            if (std::strcmp(reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name, name)) continue;
            void** slot = reinterpret_cast<void**>(&slots->u1.Function);
            void* was = *slot;
            DWORD old;
            VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
            *slot = to;
            VirtualProtect(slot, sizeof *slot, old, &old);
            return was;
        }
    }
    return nullptr;
}

TEST(OutOfMemory, AnAnimatedCursorsFramesLeaveNoIconHandleBehind) {
    const std::string ani = WriteTempFile("memory_handles.ani", AniFileBytes(5));
    ASSERT_FALSE(ani.empty());
    g_createIcon = reinterpret_cast<decltype(g_createIcon)>(
        PatchImport("CreateIconFromResource", reinterpret_cast<void*>(&CountedCreateIcon)));
    g_destroyIcon = reinterpret_cast<decltype(g_destroyIcon)>(
        PatchImport("DestroyIcon", reinterpret_cast<void*>(&CountedDestroyIcon)));
    ASSERT_NE(g_createIcon, nullptr);
    ASSERT_NE(g_destroyIcon, nullptr);

    int steps = 0;
    {
        CAniFileReader reader;
        reader.Load(ani.c_str(), FALSE);
        steps = reader.GetStepCount();
    }
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(g_iconsMade.load(), 5) << "the hook sees the frames made";
    FailEachAllocation("an animated cursor read", [&] {
        CAniFileReader reader;
        reader.Load(ani.c_str(), FALSE);
    });
    EXPECT_EQ(g_iconsMade.load(), g_iconsFreed.load()) << "icon handles left behind";

    PatchImport("CreateIconFromResource", reinterpret_cast<void*>(g_createIcon));
    PatchImport("DestroyIcon", reinterpret_cast<void*>(g_destroyIcon));
}

// --- a picture that memory kept from loading or turning ---

TEST(OutOfMemory, APictureMemoryDeniedKeepsItsNameAndIsMadeAtTheNextTurnOrOpening) {
    const std::string bmp = WriteQuadrantBmp("memory_retry.bmp", 60, 40, RGB(255, 0, 0), RGB(0, 255, 0),
                                             RGB(0, 0, 255), RGB(255, 255, 0));
    ASSERT_FALSE(bmp.empty());
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicImage);
    r.m_strPicture = bmp;
    r.m_rcBounds = Rect{10, 10, 60, 60};  // a display rectangle other than the picture's size
    r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {50, 50}});

    // The load, each of its allocations failing in turn: the name stays whenever the picture is missing, and
    // the opening's second chance loads it into the same display rectangle.
    int missing = 0, cleared = 0, notMadeAgain = 0, moved = 0;
    for (long n = 1;; ++n) {
        std::unique_ptr<CGraphicObject> made;
        long count = 0;
        {
            AllocationFault fault(n);
            try {
                made = CreateGraphicObject(r);
            } catch (const std::bad_alloc&) {
            }
            count = t_count;
        }
        if (count < n) break;  // every allocation has failed once
        auto* image = dynamic_cast<CGraphicImage*>(made.get());
        if (!image || image->m_pPicture) continue;
        ++missing;
        if (image->m_strPicture != bmp) ++cleared;
        image->LoadAgainIfMissing(nullptr);
        if (SizeOf(image->m_pPicture).cx != 60) ++notMadeAgain;
        if (image->m_rcBounds != (Rect{10, 10, 60, 60})) ++moved;
    }
    EXPECT_GT(missing, 0) << "no failure reached the picture";
    EXPECT_EQ(cleared, 0) << "a picture kept from loading by memory lost its name";
    EXPECT_EQ(notMadeAgain, 0);
    EXPECT_EQ(moved, 0) << "loaded again in another display rectangle";

    // A turn, each of its allocations failing in turn: the object has the turned picture, or keeps the one it
    // had and has not applied the angle, so that the next turn makes it.
    const std::unique_ptr<CGraphicObject> object = CreateGraphicObject(r);
    auto& image = dynamic_cast<CGraphicImage&>(*object);
    ASSERT_TRUE(image.m_pPicture);
    int kept = 0, wrong = 0;
    for (long n = 1;; ++n) {
        image.SetAngle(nullptr, 0, 0);
        long count = 0;
        {
            AllocationFault fault(n);
            try {
                image.SetAngle(nullptr, 90, 0);
            } catch (const std::bad_alloc&) {  // a worker's run ends there
            }
            count = t_count;
        }
        if (count < n) break;
        const SIZE size = SizeOf(image.m_pPicture);
        if (image.m_nAppliedAngle == 90 && size.cx == 40 && size.cy == 60) continue;
        if (image.m_nAppliedAngle == 0 && size.cx == 60 && size.cy == 40) {
            ++kept;
            image.SetAngle(nullptr, 90, 0);  // the next step's turn
            if (image.m_nAppliedAngle == 90 && SizeOf(image.m_pPicture).cx == 40) continue;
        }
        ++wrong;
    }
    EXPECT_GT(kept, 0) << "no failure reached the turn";
    EXPECT_EQ(wrong, 0) << "a turn without its picture, or one that was not made again at the next step";
}

// --- a real window: a path's worker and the paints ---

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
constexpr COLORREF kBackdrop = RGB(0, 0, 64);

// The client area of `wnd` (its top-left w by h) as the display shows it, read in one go.
class Shown {
public:
    Shown(HWND wnd, int w, int h) : m_w(w), m_h(h), m_pixels(size_t(w) * h) {
        HDC dc = GetDC(wnd);
        UniqueDC mem(CreateCompatibleDC(dc));
        UniqueBitmap copy(CreateCompatibleBitmap(dc, w, h));
        if (mem && copy) {
            {
                SelectObjectScope select(mem.get(), copy.get());
                BitBlt(mem.get(), 0, 0, w, h, dc, 0, 0, SRCCOPY);
            }
            BITMAPINFO info{};
            info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            GetDIBits(mem.get(), copy.get(), 0, UINT(h), m_pixels.data(), &info, DIB_RGB_COLORS);
        }
        ReleaseDC(wnd, dc);
    }
    COLORREF At(int x, int y) const {
        const uint32_t p = m_pixels[size_t(y) * m_w + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Pixels of `color` outside `home`.
    int Stray(COLORREF color, RECT home) const {
        int n = 0;
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                const POINT p{x, y};
                if (!PtInRect(&home, p) && At(x, y) == color) ++n;
            }
        return n;
    }

private:
    int m_w, m_h;
    std::vector<uint32_t> m_pixels;
};

CViewObjectRecord Backdrop(const char* name) {
    CViewObjectRecord s;
    s.m_strName = name;
    s.m_rcWindow = Rect{0, 0, 200, 120};
    s.m_dwFrame = 0;
    s.m_crGradientFrom = s.m_crGradientTo = kBackdrop;
    return s;
}

// A block of `color` (a rectangle without a picture).
CGraphicObjectRecord Block(int id, Rect bounds, COLORREF color) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicRectangle);
    r.m_nID = id;
    r.m_nKind = 2;
    r.m_nAlpha = 255;
    r.m_bBorder = 0;
    SolidFill(r, color);
    r.m_rcBounds = bounds;
    r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {bounds.right - bounds.left, bounds.bottom - bounds.top}});
    return r;
}

// How the test's worker body saw its last run.
struct WorkerRun {
    std::atomic<long> failAt{0};
    std::atomic<long> allocations{0};
    std::atomic<int> end{-1};
    std::atomic<int> actions{0};  // runs of the marker: the path's end action
};

// Each allocation of a path run fails in turn, in a window: the run ends (cut short as after a stop, or
// whole when the failure did not matter), and then the paint semaphore is free, the carried object is at
// home, unturned and shown, the window shows it there and nowhere else, and the end action followed only a
// run that was not cut short.
TEST(OutOfMemory, EachFailedAllocationOfAPathsRunLeavesTheWindowPaintingAndTheObjectHome) {
    const std::string red = WriteQuadrantBmp("memory_window_red.bmp", 20, 12, kRed, kRed, kRed, kRed);
    const std::string ani = WriteTempFile("memory_window.ani", AniFileBytes(2));  // green 32 by 32 icons
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(ani.empty());
    struct Case {
        const char* what;
        bool icon;
        COLORREF color;
        RECT home;
    };
    const Case cases[] = {
        {"a turning picture", false, kRed, {10, 10, 30, 22}},
        {"a turning animated icon", true, kGreen, {10, 10, 42, 42}},
    };
    for (const Case& c : cases) {
        CAutorunDoc doc;
        CViewObjectRecord r = Backdrop("path");
        CGraphicObjectRecord carried;
        if (c.icon) {
            carried = MakeGraphicObjectRecord(ArchiveClass::GraphicAniIcon);
            carried.m_strAniFile = ani;
            carried.m_rcBounds = ToRect(c.home);
            carried.m_pPoints = CQuickListPoint::WithPoints({{c.home.left, c.home.top}, {c.home.right, c.home.bottom}});
        } else {
            carried = Picture(1, ToRect(c.home));
            carried.m_strPicture = red;
            carried.m_nAlpha = 255;
        }
        carried.m_nID = 1;
        r.m_listObjects.push_back(carried);
        r.m_listObjects.push_back(Block(9, {180, 100, 190, 110}, kBlue));  // started by the path's end action
        CGraphicObjectRecord path = MakeGraphicObjectRecord(ArchiveClass::GraphicSpline);
        path.m_nID = 2;
        path.m_nKind = 5;
        path.m_bRestore = 1;
        path.m_bCarriesAniIcon = c.icon ? 1 : 0;
        path.m_nAction = 10;
        path.m_nAnimationID = 9;
        path.m_pPoints = CQuickListPoint::WithPoints({{70, 90}, {95, 70}, {120, 90}});
        for (int i = 0; i < 3; ++i) {
            CNodeSplineRecord node;
            node.m_nObjectID = i < 2 ? 1 : -1;
            node.m_nDuration = 0;  // a millisecond between moves
            node.m_bRotate = 1;
            node.m_dTangentX = 1;
            path.m_pNodes.push_back(node);
        }
        r.m_listObjects.push_back(path);
        CViewObject& screen = AddScreenAtHome(doc, r);
        auto dlg = Open(doc, &screen, FALSE);
        ASSERT_TRUE(dlg->m_hWnd);
        const HWND wnd = dlg->m_hWnd;
        CGraphicObject* object = ById(screen, 1);
        CGraphicObject* marker = ById(screen, 9);
        CGraphicObject* pathObject = ById(screen, 2);
        ASSERT_TRUE(object && marker && pathObject);
        const HANDLE paintSemaphore = dlg->Live().PaintSemaphore();
        ASSERT_TRUE(paintSemaphore);

        WorkerRun worker;
        dlg->Live().Runner().SetBody([&worker, marker](CAnimationThread& record) {
            if (record.m_pObject == marker) {
                ++worker.actions;
                AnimationThreadProc(record);
                return;
            }
            AnimationEnd end;
            {
                AllocationFault fault(worker.failAt);
                end = AnimationThreadProc(record);
                worker.allocations = t_count;
            }
            worker.end = int(end);
        });
        // One run with `failAt` failing; false when it did not end.
        const auto runOnce = [&](long failAt) {
            worker.failAt = failAt;
            worker.end = -1;
            dlg->StartAnimation(pathObject);
            return PumpUntil([&] { return dlg->AnimationRunCount() == 0 && worker.end != -1; }, 20000);
        };

        ASSERT_TRUE(runOnce(0)) << c.what;
        const long total = worker.allocations;
        ASSERT_EQ(worker.end, int(AnimationEnd::Ran)) << c.what;
        ASSERT_EQ(worker.actions, 1) << c.what;
        int cutShort = 0;
        for (long n = 1; n <= total + 1; ++n) {
            const int actionsBefore = worker.actions;
            ASSERT_TRUE(runOnce(n)) << c.what << ": the run with allocation " << n << " failing did not end";
            const bool failed = worker.allocations >= n;
            const AnimationEnd end = AnimationEnd(worker.end.load());
            if (end == AnimationEnd::OutOfMemory) ++cutShort;
            const std::string at = std::string(c.what) + ", allocation " + std::to_string(n) + " of " +
                                   std::to_string(total) + " failing";
            EXPECT_EQ(worker.actions - actionsBefore, end == AnimationEnd::Ran ? 1 : 0)
                << at << ": the end action follows a whole run only";
            EXPECT_TRUE(SemaphoreTurn::Try(paintSemaphore)) << at << ": the paint semaphore was not given back";
            bool home = false;
            dlg->Live().Read([&](const CViewObject&) {
                home = object->m_bAtHome && object->m_bVisible && object->m_nAppliedAngle == 0 &&
                       object->m_rcBounds == ToRect(c.home);
            });
            EXPECT_TRUE(home) << at << ": the object is not back at home";
            // A repaint the system asks for: the window's kept picture, which must show the object at home.
            InvalidateRect(wnd, nullptr, FALSE);
            UpdateWindow(wnd);
            Shown shown(wnd, 200, 120);
            EXPECT_EQ(shown.At((c.home.left + c.home.right) / 2, (c.home.top + c.home.bottom) / 2), c.color)
                << at << ": not shown at home";
            EXPECT_EQ(shown.Stray(c.color, c.home), 0) << at << ": shown where the run left it";
            if (!failed) break;  // past the run's last allocation
            if (HasFailure()) break;
        }
        EXPECT_GT(cutShort, 0) << c.what << ": no failure cut the run short";
        dlg->DestroyWindow();
    }
}

// Each allocation of a paint fails in turn: the paint gives the semaphore back, asks for its area again, and
// the window then shows the change it was drawing.
TEST(OutOfMemory, EachFailedAllocationOfAPaintLeavesTheWindowPainting) {
    const std::string red = WriteQuadrantBmp("memory_paint_red.bmp", 20, 12, kRed, kRed, kRed, kRed);
    ASSERT_FALSE(red.empty());
    CAutorunDoc doc;
    CViewObjectRecord r = Backdrop("paint");
    CGraphicObjectRecord picture = Picture(1, {10, 10, 30, 22});
    picture.m_strPicture = red;
    picture.m_nAlpha = 255;
    r.m_listObjects.push_back(picture);
    r.m_listObjects.push_back(Block(2, {100, 40, 140, 80}, kGreen));
    CGraphicObjectRecord text = Spanning(ArchiveClass::GraphicText, 3, {10, 90, 90, 110});
    text.m_nKind = 2;
    SolidFill(text, kBlue);
    text.m_strText = "Memory, memory";
    text.m_nFontSize = 12;
    text.m_nTextFormat = DT_SINGLELINE;
    r.m_listObjects.push_back(text);
    CViewObject& screen = AddScreenAtHome(doc, r);
    auto dlg = Open(doc, &screen, FALSE);
    ASSERT_TRUE(dlg->m_hWnd);
    const HWND wnd = dlg->m_hWnd;
    CGraphicObject* block = ById(screen, 2);
    const HANDLE paintSemaphore = dlg->Live().PaintSemaphore();
    Pump(50);

    // The block shown or hidden, then a paint that draws everything afresh (nothing kept from before).
    const auto paint = [&](bool blockShown, long failAt) {
        dlg->Live().SetVisible(block, blockShown);
        dlg->Live().ReleasePaintCaches();
        NoteWholeContentChange(wnd);
        InvalidateRect(wnd, nullptr, FALSE);
        AllocationFault fault(failAt);
        UpdateWindow(wnd);
        return t_count;
    };
    const long total = paint(true, 0);
    ASSERT_GT(total, 0);
    for (long n = 1; n <= total + 1; ++n) {
        const bool shown = n % 2 == 0;
        const long count = paint(shown, n);
        const std::string at = "allocation " + std::to_string(n) + " of " + std::to_string(total) + " failing";
        EXPECT_TRUE(SemaphoreTurn::Try(paintSemaphore)) << at << ": the paint semaphore was not given back";
        // The window paints again by itself.
        const COLORREF want = shown ? kGreen : kBackdrop;
        const bool drawn = PumpUntil([&] {
            Shown now(wnd, 200, 120);
            return now.At(120, 60) == want && now.At(20, 16) == kRed && now.At(150, 100) == kBackdrop;
        }, 20000);
        EXPECT_TRUE(drawn) << at << ": the window did not show the change";
        if (count < n || HasFailure()) break;
    }
    dlg->DestroyWindow();
}

}  // namespace
