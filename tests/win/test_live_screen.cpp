// The showing screen's objects and their lock: every path of the window's thread to the objects holds the
// screen's object lock while animation workers re-order and move them. Two ways of catching a path that
// does not: the lock knows its owner and every walk of a live screen's objects checks it (a failed check
// fails the test that made it, in every test of this program), and real workers re-order and move the
// objects while the keyboard, pop-up and action paths run thousands of times.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "animation/AnimationEngine.h"
#include "animation/LiveScreen.h"
#include "objects/ControlButton.h"
#include "screen_window_fixture.h"

namespace {

std::atomic<int> g_lockCheckFailures{0};

// Installed for the whole test program before any test runs.
const bool g_lockCheckInstalled = [] {
    g_lockCheckFailure.store([](const char* what) {
        ++g_lockCheckFailures;
        ADD_FAILURE() << "the showing screen's objects reached without their lock: " << what;
    });
    return true;
}();

CGraphicObjectRecord Button(int id, RECT r, int popupId, int action = 0, int animationId = -1) {
    CGraphicObjectRecord o = ButtonSpanning(id, r);
    o.m_nPopupID = popupId;
    o.m_nPopupDelay = 0;
    o.m_nPopupDuration = -1;
    o.m_nAction = action;
    o.m_nAnimationID = animationId;
    return o;
}

// A worker that re-orders the drawing order and moves objects (buttons among them) under the screen's lock
// as fast as it can, as a path's steps do, until the window stops it.
void ShuffleAndMove(CAnimationThread& record) {
    const AnimationWindow& w = record.m_window;
    record.m_bStarting = false;
    unsigned n = GetCurrentThreadId();
    while (WaitForSingleObject(w.stopEvent, 0) != WAIT_OBJECT_0) {
        {
            CriticalSection::Lock lock(*w.lock);
            auto& list = w.screen->m_listObjects;
            n = n * 1103515245u + 12345u;
            const size_t from = (n >> 8) % list.size();
            MoveToIndex(list, from, int((n >> 16) % list.size()));
            list[from]->MoveBy(w.wnd, (n & 0x100) ? 1 : -1, (n & 0x200) ? 1 : -1);
        }
        Sleep(0);
    }
}

TEST(LiveScreen, KeysPopupsAndActionsHoldTheLockWhileWorkersReorderAndMoveTheObjects) {
    CAutorunDoc doc;
    CViewObjectRecord r;
    r.m_strName = "live";
    r.m_rcWindow = Rect{0, 0, 300, 200};
    r.m_dwFrame = 0xC00000;
    // Code 10 starts the animation of an id no object has: a look-up and nothing more.
    for (int i = 0; i < 4; ++i) r.m_listObjects.push_back(Button(i + 1, {10 + 60 * i, 10, 60 + 60 * i, 40}, 7, 10, 999));
    r.m_listObjects.push_back(Popup(7, {10, 100, 100, 150}));
    for (int i = 0; i < 4; ++i) r.m_listObjects.push_back(Picture(20 + i, {20 * i, 60, 20 * i + 30, 90}));
    CViewObject* screen = AddScreen(doc, r);
    screen->RecordHomePlaces();
    auto dlg = Open(doc, screen);
    ASSERT_TRUE(dlg->m_hWnd);
    const int before = g_lockCheckFailures.load();

    dlg->Live().Runner().SetBody(ShuffleAndMove);
    CGraphicObject* anyObject = dlg->Live().FindObject(20);
    ASSERT_NE(anyObject, nullptr);
    dlg->StartAnimation(anyObject);
    dlg->StartAnimation(anyObject);
    ASSERT_EQ(dlg->AnimationRunCount(), 2u);

    for (int i = 0; i < 600; ++i) {
        // Tab walks the buttons (first, next, previous), highlighting each shows its pop-up at once (no
        // delay) and hides the last one; Enter runs the highlighted button's action.
        SendMessageW(dlg->m_hWnd, WM_KEYDOWN, (i % 3 == 2) ? VK_LEFT : VK_TAB, 1);
        if (i % 50 == 0) SendMessageW(dlg->m_hWnd, WM_KEYDOWN, VK_RETURN, 1);
        if (i % 25 == 0) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        }
    }
    EXPECT_FALSE(dlg->Outcome().ended);
    dlg->Live().StopAnimations();

    EXPECT_EQ(g_lockCheckFailures.load(), before);
    ASSERT_EQ(screen->m_listObjects.size(), 9u);
    for (const auto& object : screen->m_listObjects) EXPECT_NE(object, nullptr);
    EXPECT_NE(dlg->FocusState().FocusButton(), nullptr);
    dlg->DestroyWindow();
}

// The check itself: an access to a live screen's objects without the lock is reported, with the lock it is
// not, and a screen no window shows is not checked (the renderer tool paints one without any lock).
TEST(LiveScreen, TheObjectLockKnowsItsOwner) {
    CAutorunDoc doc;
    CViewObjectRecord r;
    r.m_strName = "checked";
    r.m_listObjects.push_back(Popup(7, {0, 0, 10, 10}));
    CViewObject* screen = AddScreen(doc, r);

    const LockCheckFailure installed = g_lockCheckFailure.load();
    static std::atomic<int> reported;
    reported = 0;
    g_lockCheckFailure.store([](const char*) { ++reported; });
    screen->FindObjectByID(7);
    EXPECT_EQ(reported.load(), 0) << "not live";
    {
        CLiveScreen live(screen, "");
        screen->FindObjectByID(7);
        EXPECT_EQ(reported.load(), 1) << "live, no lock";
        EXPECT_NE(live.FindObject(7), nullptr);
        EXPECT_EQ(reported.load(), 1) << "through the live screen";
        // Another thread holding the lock does not count as this one holding it.
        struct Holder {
            CViewObject* screen;
            std::atomic<bool> held{false}, release{false};
        } holder{screen};
        HANDLE other = CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
                auto& h = *static_cast<Holder*>(p);
                CriticalSection::Lock lock(h.screen->ObjectLock());
                h.held = true;
                while (!h.release) Sleep(1);
                return 0;
            },
            &holder, 0, nullptr);
        ASSERT_NE(other, nullptr);
        while (!holder.held) Sleep(1);
        screen->FindObjectByID(7);
        EXPECT_EQ(reported.load(), 2) << "held by another thread";
        holder.release = true;
        WaitForSingleObject(other, INFINITE);
        CloseHandle(other);
    }
    screen->FindObjectByID(7);
    EXPECT_EQ(reported.load(), 2) << "no longer live";
    g_lockCheckFailure.store(installed);
}

}  // namespace
