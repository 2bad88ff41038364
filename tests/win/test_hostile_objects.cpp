// Records no authoring tool writes but a file can hold: every graphic class with hostile geometry goes
// through creation, the media pass, painting and hit testing, each case within a deadline.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "objects/ViewObject.h"
#include "screen/ScreenPaint.h"
#include "draw_canvas.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kFar = int32_t(1) << 30;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Geometry {
    const char* what;
    Rect bounds;
    std::vector<int32_t> values;  // the point slots, relative to the bounds
    double tangent = 0.0;         // every node's stored tangent (x and y)
    bool smooth = true;
};

const Geometry kGeometries[] = {
    {"huge", {kMax - 10, kMax - 10, kMax, kMax}, {0, 0, kMax, kMax, kMax, 0}},
    {"negative", {kMin, kMin, kMin + 10, kMin + 10}, {kMin, kMin, 0, 0, kMin, 5}},
    {"spanning everything", {kMin, kMin, kMax, kMax}, {kMin, kMax, kMax, kMin, 0, 0}},
    {"reversed rectangle", {300, 200, 10, 20}, {0, 0, -290, -180, 5, 5}},
    {"nodes 2^30 apart", {0, 0, 100, 100}, {-kFar, 0, 0, kFar, kFar, 0, 0, -kFar}},
    {"NaN tangents", {0, 0, 100, 100}, {0, 0, 50, 90, 100, 0}, kNaN, false},
    {"infinite tangents", {0, 0, 100, 100}, {0, 0, 50, 90, 100, 0}, kInf, false},
    {"empty point list", {10, 10, 60, 60}, {}},
    {"odd point list", {10, 10, 60, 60}, {0, 0, 50, 50, 7}},
    {"one point", {10, 10, 60, 60}, {25, 25}},
};

const ArchiveClass kClasses[] = {
    ArchiveClass::GraphicRectangle, ArchiveClass::GraphicRoundRect, ArchiveClass::GraphicEllipse,
    ArchiveClass::GraphicCircle,    ArchiveClass::GraphicCircleBy3P, ArchiveClass::GraphicPolygon,
    ArchiveClass::GraphicImage,     ArchiveClass::GraphicText,       ArchiveClass::ControlButton,
    ArchiveClass::GraphicSpline,    ArchiveClass::GraphicAniIcon,
};

CGraphicObjectRecord Hostile(ArchiveClass cls, const Geometry& g, int id) {
    CGraphicObjectRecord o = MakeGraphicObjectRecord(cls);
    o.m_nID = id;
    o.m_rcBounds = g.bounds;
    o.m_pPoints.m_pData = g.values;
    o.m_pPoints.m_nCount = int32_t(g.values.size());
    o.m_ptTextOffset = {g.bounds.right, g.bounds.bottom};
    o.m_strText = "Hostile";
    o.m_bBorder = 1;
    o.m_nAlpha = 40;  // through the blend as well as the plain copy
    if (cls == ArchiveClass::GraphicSpline) {
        o.m_pNodes.assign(g.values.size() / 2, CNodeSplineRecord{});
        for (CNodeSplineRecord& n : o.m_pNodes) {
            n.m_dTangentX = n.m_dTangentY = g.tangent;
            n.m_bSmooth = g.smooth;
            n.m_ptAnchor = {kMax, kMin};
        }
    }
    return o;
}

// One geometry for every class on one screen: made, resolved, painted twice and hit at a few points.
// Returns false when the drawing surface could not be made.
bool RunCase(const Geometry& g, HWND wnd) {
    CViewObjectRecord record;
    record.m_strName = g.what;
    record.m_rcWindow = g.bounds;
    int id = 1;
    for (ArchiveClass cls : kClasses) record.m_listObjects.push_back(Hostile(cls, g, id++));
    CViewObject screen(record);
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    screen.ResolveMedia(temp);
    screen.RecordHomePlaces();
    DrawCanvas canvas(120, 90, RGB(1, 2, 3));
    if (!canvas.Valid()) return false;
    for (const RECT clip : {RECT{0, 0, 120, 90}, RECT{30, 20, 31, 21}}) PaintScreen(screen, canvas.dc(), clip, wnd);
    for (const auto& object : screen.m_listObjects) {
        for (POINT pt : {POINT{0, 0}, POINT{50, 50}, POINT{kMax, kMax}, POINT{kMin, kMin}}) object->HitTest(&pt);
        RECT box;
        object->GetBoundingRect(&box);
    }
    return true;
}

DWORD WINAPI RunCaseThread(void* arg) {
    auto* job = static_cast<std::pair<const Geometry*, HWND>*>(arg);
    return RunCase(*job->first, job->second) ? 0 : 1;
}

TEST(HostileObjects, EveryClassSurvivesHostileGeometryInTime) {
    UniqueWindow wnd(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 120, 90, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(wnd);
    // Far above what a case takes on a loaded machine; a walk of every unit of a 2^30 chord takes minutes.
    constexpr DWORD kDeadlineMs = 60000;
    for (const Geometry& g : kGeometries) {
        std::pair<const Geometry*, HWND> job{&g, wnd.get()};
        const DWORD start = GetTickCount();
        UniqueKernelHandle thread(CreateThread(nullptr, 0, RunCaseThread, &job, 0, nullptr));
        ASSERT_TRUE(thread);
        if (WaitForSingleObject(thread.get(), kDeadlineMs) != WAIT_OBJECT_0) {
            // A case still running cannot be stopped safely: say which and end the run.
            std::fprintf(stderr, "HostileObjects: '%s' still runs after %lu ms\n", g.what, kDeadlineMs);
            std::fflush(stderr);
            ExitProcess(1);
        }
        DWORD code = 1;
        GetExitCodeThread(thread.get(), &code);
        EXPECT_EQ(code, 0u) << g.what << ": no drawing surface";
        std::printf("  %-22s %lu ms\n", g.what, GetTickCount() - start);
    }
}

}  // namespace
