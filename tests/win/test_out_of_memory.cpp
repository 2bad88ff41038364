// Memory that cannot be obtained. Each allocation of a picture's load, of a turn and of a screen's opening with
// a second of its animations (the workers' own stepping, on the virtual clock) is made to fail in turn: none may
// end the program; the picture is simply not there (or the whole one is), and with memory back the same work
// gives the whole result.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "animation/AnimationThread.h"
#include "draw_canvas.h"
#include "objects/GraphicAniIcon.h"
#include "objects/GraphicSpline.h"
#include "objects/ViewObject.h"
#include "render/AniFileReader.h"
#include "render/Dib.h"
#include "render/Effects.h"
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

}  // namespace
