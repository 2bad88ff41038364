// The window of a screen after the next screen's window has been made: it stays on the desktop until the new
// one has painted, but takes no input (the objects are the new window's now), a quit asked on it still ends
// the player, and it is never deleted while one of its own handlers runs (a modal loop started by one of them
// dispatches the new window's first paint, which lets the old window go).
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "objects/AutorunDoc.h"
#include "objects/ControlButton.h"
#include "objects/ViewObject.h"
#include "screen/AutorunDlg.h"
#include "screen/Focus.h"
#include "screen_window_fixture.h"

namespace {

CViewObjectRecord Screen(const char* name) {
    CViewObjectRecord s;
    s.m_strName = name;
    s.m_rcWindow = Rect{0, 0, 300, 200};
    s.m_dwFrame = 0;
    s.m_crGradientFrom = s.m_crGradientTo = 0x336699;
    return s;
}

CGraphicObjectRecord Button(int id, RECT r, int action = 0) {
    CGraphicObjectRecord o = ButtonSpanning(id, r);
    o.m_nAction = action;
    return o;
}

CControlButton* ButtonOf(CViewObject* screen, size_t i) {
    return dynamic_cast<CControlButton*>(screen->m_listObjects[i].get());
}

// The next window of `screen` made from `prev`; with `paints` false its paint semaphore is taken, so that it
// does not paint and `prev` stays.
std::unique_ptr<CAutorunDlg> Reopen(CAutorunDoc& doc, CViewObject& screen, std::unique_ptr<CAutorunDlg> prev,
                                    bool paints) {
    auto next = std::make_unique<CAutorunDlg>(&doc, &screen, HandOver{}, std::move(prev));
    if (!paints) EXPECT_EQ(WaitForSingleObject(next->Live().PaintSemaphore(), 0), DWORD(WAIT_OBJECT_0));
    EXPECT_TRUE(next->Create(GetModuleHandleW(nullptr), nullptr));
    return next;
}

// The screen loop's own messages for no window: a quit request forwarded by a replaced window.
bool TakeForwardedQuit() {
    MSG msg;
    bool quit = false;
    while (PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
        if (msg.message == WM_COMMAND && LOWORD(msg.wParam) == IDCANCEL) quit = true;
    return quit;
}

// Button 1 shows pop-up 7 at once and keeps it; button 2 waits a second for its pop-up; button 3 quits.
struct RetiredFixture {
    RetiredFixture() {
        CViewObjectRecord r = Screen("R");
        r.m_listObjects.push_back(Button(1, {10, 10, 60, 40}));
        r.m_listObjects.back().m_nPopupID = 7;
        r.m_listObjects.back().m_nPopupDelay = 0;
        r.m_listObjects.back().m_nPopupDuration = -1;
        r.m_listObjects.push_back(Button(2, {100, 10, 150, 40}));
        r.m_listObjects.back().m_nPopupID = 7;
        r.m_listObjects.back().m_nPopupDelay = 1;
        r.m_listObjects.push_back(Button(3, {200, 10, 250, 40}, 7));
        r.m_listObjects.push_back(Popup(7, {10, 100, 100, 150}));
        screen = AddScreen(doc, r);
        TakeForwardedQuit();
        old = Open(doc, screen);
        oldWnd = old->m_hWnd;
        SendMessageW(oldWnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));  // button 1 highlighted, its pop-up shown
    }
    ~RetiredFixture() {
        if (next) ReleaseSemaphore(next->Live().PaintSemaphore(), 1, nullptr);
        next.reset();
        TakeForwardedQuit();
    }
    // The next window is made; the old one stays (the new one does not paint).
    void Replace() {
        next = Reopen(doc, *screen, std::move(old), false);
        ASSERT_NE(next->PreviousWindow(), nullptr);
    }
    bool PopupShown() const { return screen->m_listObjects[3]->m_bVisible != FALSE; }
    const CAutorunDlg& Old() const { return *next->PreviousWindow(); }

    CAutorunDoc doc;
    CViewObject* screen = nullptr;
    std::unique_ptr<CAutorunDlg> old, next;
    HWND oldWnd = nullptr;
};

TEST(RetiredWindow, HidesItsPopupAndTakesNoInput) {
    RetiredFixture f;
    ASSERT_TRUE(f.PopupShown());
    ASSERT_EQ(ButtonOf(f.screen, 0)->m_nState, 2);
    f.Replace();
    EXPECT_FALSE(f.PopupShown()) << "the pop-up shown by the old window stayed when its timers stopped";
    EXPECT_EQ(f.Old().Popups().m_nPopupTimer, 0u);

    struct Input {
        const char* what;
        UINT message;
        WPARAM wParam;
        int x, y;  // client point
    };
    const Input inputs[] = {
        {"a move onto the button with a pop-up", WM_MOUSEMOVE, 0, 20, 20},
        {"a move onto the button with a delayed pop-up", WM_MOUSEMOVE, 0, 120, 20},
        {"a press on a button", WM_LBUTTONDOWN, MK_LBUTTON, 120, 20},
        {"Tab", WM_KEYDOWN, VK_TAB, 0, 0},
        {"Down", WM_KEYDOWN, VK_DOWN, 0, 0},
        {"Enter", WM_KEYDOWN, VK_RETURN, 0, 0},
    };
    const int states[] = {ButtonOf(f.screen, 0)->m_nState, ButtonOf(f.screen, 1)->m_nState,
                          ButtonOf(f.screen, 2)->m_nState};
    for (const Input& in : inputs) {
        SendMessageW(f.oldWnd, in.message, in.wParam, in.message == WM_KEYDOWN ? 1 : MAKELPARAM(in.x, in.y));
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ButtonOf(f.screen, i)->m_nState, states[i]) << in.what;
        EXPECT_EQ(f.Old().Popups().m_nHoverTimer, 0u) << in.what << " armed the hover timer";
        EXPECT_FALSE(f.PopupShown()) << in.what;
        EXPECT_FALSE(f.Old().Outcome().ended) << in.what;
    }
    Pump(1200);  // a hover timer armed anyway would show button 2's pop-up by now
    EXPECT_FALSE(f.PopupShown());
    EXPECT_FALSE(TakeForwardedQuit());
}

// A quit asked on the old window reaches the window that shows: the screen loop hands it messages for no
// window, and there it ends the player.
TEST(RetiredWindow, AQuitAskedOnItEndsThePlayer) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    const Case cases[] = {
        {"a press on a quit button", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(220, 20)},
        {"the system's Close (Alt+F4)", WM_COMMAND, IDCANCEL, 0},
    };
    for (const Case& c : cases) {
        RetiredFixture f;
        f.Replace();
        SendMessageW(f.oldWnd, c.message, c.wParam, c.lParam);
        MSG msg{};
        ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), WM_COMMAND, WM_COMMAND, PM_REMOVE)) << c.what;
        EXPECT_EQ(LOWORD(msg.wParam), IDCANCEL) << c.what;
        msg.hwnd = f.next->m_hWnd;  // as the screen loop does
        DispatchMessageA(&msg);
        EXPECT_TRUE(f.next->Outcome().ended) << c.what;
        EXPECT_TRUE(f.next->Outcome().quit) << c.what;
    }
}

// A screen window that notes how it is deleted: whether one of its handlers still ran, and whether the test was
// still inside the call that ran the modal loop.
struct ModalProbe;
struct WatchedDlg : CAutorunDlg {
    WatchedDlg(CAutorunDoc* doc, CViewObject* screen) : CAutorunDlg(doc, screen, HandOver{}, nullptr) {}
    ~WatchedDlg() override;
};

// Runs inside the old window's modal loop: makes the next window (which paints and lets the old one go),
// then ends the loop.
struct ModalProbe {
    static inline CAutorunDoc* doc = nullptr;
    static inline CViewObject* screen = nullptr;
    static inline std::unique_ptr<CAutorunDlg> old, next;
    static inline bool inCall = false, madeInLoop = false, deleted = false, deletedInCall = false;
    static inline int handlersAtDelete = -1, ticks = 0;

    static void Reset() {
        inCall = madeInLoop = deleted = deletedInCall = false;
        handlersAtDelete = -1;
        ticks = 0;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        ++ticks;
        if (!next && old) {
            madeInLoop = inCall;
            next = Reopen(*doc, *screen, std::move(old), true);
            return;
        }
        if ((next && !next->PreviousWindow()) || ticks > 400) {
            KillTimer(nullptr, id);
            // Ends the move loop (the About box goes with its owner).
            PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
        }
    }
};

WatchedDlg::~WatchedDlg() {
    ModalProbe::deleted = true;
    ModalProbe::deletedInCall = ModalProbe::inCall;
    ModalProbe::handlersAtDelete = HandlersRunning();
}

TEST(RetiredWindow, IsDeletedOnlyOnceTheHandlerThatRanAModalLoopHasReturned) {
    struct Case {
        const char* what;
        bool about;  // the About box; else the system's move loop of a caption press
    };
    for (const Case c : {Case{"the About box", true}, Case{"the move loop", false}}) {
        CAutorunDoc doc;
        CViewObjectRecord r = Screen("M");
        r.m_listObjects.push_back(Button(1, {10, 10, 60, 40}));
        CViewObject* screen = AddScreen(doc, r);
        ModalProbe::Reset();
        std::unique_ptr<CAutorunDlg> old(new WatchedDlg(&doc, screen));
        old->SetUser32(GetModuleHandleW(L"user32.dll"));
        ASSERT_TRUE(old->Create(GetModuleHandleW(nullptr), nullptr));
        const HWND wnd = old->m_hWnd;
        Pump(100);
        ModalProbe::doc = &doc;
        ModalProbe::screen = screen;
        if (c.about)
            for (int i = 0; i < 4; ++i) SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 150));
        ModalProbe::old = std::move(old);
        const UINT_PTR timer = SetTimer(nullptr, 0, 30, ModalProbe::Tick);
        ModalProbe::inCall = true;
        if (c.about) {
            for (char ch : focus::AccessWord()) SendMessageW(wnd, WM_KEYDOWN, UINT(ch), 1);
        } else {
            // A shaped screen answers caption everywhere: a press then starts the system's move loop.
            POINT pt{250, 150};
            ClientToScreen(wnd, &pt);
            SendMessageW(wnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
        }
        ModalProbe::inCall = false;
        KillTimer(nullptr, timer);
        MSG stray;
        while (PeekMessageA(&stray, reinterpret_cast<HWND>(-1), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
        }
        EXPECT_TRUE(ModalProbe::madeInLoop) << c.what << ": the next window was not made inside the loop";
        ASSERT_TRUE(ModalProbe::next) << c.what;
        EXPECT_EQ(ModalProbe::next->PreviousWindow(), nullptr) << c.what << ": the next window did not paint";
        EXPECT_TRUE(ModalProbe::deleted) << c.what;
        EXPECT_TRUE(ModalProbe::deletedInCall) << c.what << ": the old window outlived the handler's call";
        EXPECT_EQ(ModalProbe::handlersAtDelete, 0) << c.what << ": deleted while its own handler ran";
        EXPECT_FALSE(IsWindow(wnd)) << c.what;
        ModalProbe::next.reset();
        ModalProbe::old.reset();
    }
}

}  // namespace
