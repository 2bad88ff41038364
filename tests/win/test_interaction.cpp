// The screen window's interaction, driven by messages under Wine: button actions, keys, the pop-up timers,
// cursors, sounds and the About box. (Real pointer and keyboard input is the scenario runner's.)
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/Launch.h"
#include "app/ScreenSequence.h"
#include "actions/Sound.h"
#include "objects/AutorunDoc.h"
#include "objects/ControlButton.h"
#include "objects/ViewObject.h"
#include "resources/resource.h"
#include "screen/AboutDlg.h"
#include "screen/AutorunDlg.h"
#include "screen/Focus.h"
#include "screen_window_fixture.h"

namespace {

std::string TempDir() {
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string d = std::string(dir) + "autorun_interact\\";
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A button spanning `r`, with its action.
CGraphicObjectRecord Button(int id, RECT r, int action = 0, const std::string& target = "") {
    CGraphicObjectRecord o = ButtonSpanning(id, r);
    o.m_nAction = action;
    o.m_strTarget = target;
    return o;
}

CViewObjectRecord Screen(const char* name, int shape = 0) {
    CViewObjectRecord s;
    s.m_strName = name;
    s.m_rcWindow = Rect{0, 0, 300, 200};
    s.m_dwFrame = shape ? 0 : 0xC00000;
    s.m_nShape = shape;
    s.m_crGradientFrom = s.m_crGradientTo = 0x336699;
    return s;
}

// Screen "A" with three buttons side by side from (10,10), ids 1 to 3.
CViewObject* ThreeButtonScreen(CAutorunDoc& doc) {
    CViewObjectRecord r = Screen("A");
    for (int i = 0; i < 3; ++i) r.m_listObjects.push_back(Button(i + 1, {10 + 60 * i, 10, 60 + 60 * i, 40}));
    return AddScreen(doc, r);
}

CControlButton* ButtonOf(CViewObject* screen, size_t i) {
    return dynamic_cast<CControlButton*>(screen->m_listObjects[i].get());
}

LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

void Click(HWND wnd, int x, int y) {
    SendMessageW(wnd, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
    SendMessageW(wnd, WM_LBUTTONUP, 0, At(x, y));
}

void Key(HWND wnd, UINT key) { SendMessageW(wnd, WM_KEYDOWN, key, 1); }

// Three screens A, B, C; A's buttons carry the actions under test at (10,10)-(60,40).
struct GoCase {
    const char* what;
    int from;       // screen index shown
    int action;
    const char* target;
    bool ends;
    int result;
    int next;       // index of the next screen chosen, -1 none
};

TEST(Actions, GoToScreenQuitAndUnknownCodes) {
    const GoCase cases[] = {
        {"previous on the first", 0, 1, "", false, 1, -1},
        {"next on the first", 0, 2, "", true, 1, 1},
        {"previous on the second", 1, 1, "", true, 1, 0},
        {"next on the last", 2, 2, "", false, 1, -1},
        {"by name", 0, 6, "C", true, 1, 2},
        {"by name in another case", 0, 6, "c", false, 1, -1},
        {"by a missing name", 0, 6, "D", false, 1, -1},
        {"quit", 1, 7, "", true, 2, -1},
        {"no action", 0, 0, "", false, 1, -1},
        {"unknown code", 0, 12, "", false, 1, -1},
        {"animation id -1", 0, 10, "", false, 1, -1},
    };
    for (const GoCase& c : cases) {
        CAutorunDoc doc;
        CViewObject* screens[3];
        for (int i = 0; i < 3; ++i) {
            CViewObjectRecord r = Screen(i == 0 ? "A" : i == 1 ? "B" : "C");
            r.m_listObjects.push_back(Button(1, {10, 10, 60, 40}, c.action, c.target));
            screens[i] = AddScreen(doc, r);
        }
        auto dlg = Open(doc, screens[c.from]);
        Click(dlg->m_hWnd, 20, 20);
        EXPECT_EQ(dlg->Outcome().ended, c.ends) << c.what;
        EXPECT_EQ(dlg->Outcome().quit, c.result == 2) << c.what;
        EXPECT_EQ(dlg->Outcome().next, c.next < 0 ? nullptr : screens[c.next]) << c.what;
        EXPECT_EQ(ButtonOf(screens[c.from], 0)->m_nState, 1) << c.what;  // never highlighted by a move
    }
}

TEST(Actions, AShapedScreenHandsItsWindowRectangleToTheNext) {
    for (int shape : {0, 1}) {
        CAutorunDoc doc;
        CViewObjectRecord a = Screen("A", shape);
        if (shape) a.m_listObjects.push_back(Popup(9, {0, 0, 300, 200})), a.m_listObjects.back().m_nKind = 1;
        a.m_listObjects.push_back(Button(1, {10, 10, 60, 40}, 2));
        CViewObject* first = AddScreen(doc, a);
        AddScreen(doc, Screen("B"));
        auto dlg = std::make_unique<CAutorunDlg>(&doc, first, HandOver{TRUE, RECT{1, 2, 3, 4}, POINT{}}, nullptr);
        ASSERT_TRUE(dlg->Create(GetModuleHandleW(nullptr), nullptr));
        RECT rc;
        GetWindowRect(dlg->m_hWnd, &rc);
        // On a shaped screen the press arrives in its non-client form, in desktop coordinates.
        if (shape)
            SendMessageW(dlg->m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, At(rc.left + 20, rc.top + 20));
        else
            Click(dlg->m_hWnd, 20, 20);
        ASSERT_TRUE(dlg->Outcome().ended) << shape;
        const RECT expected = shape ? rc : RECT{1, 2, 3, 4};
        EXPECT_TRUE(EqualRect(&dlg->HandOverToNext().prevWindow, &expected)) << shape;
    }
}

TEST(Actions, CloseCommandsEndThePlayerAsCancel) {
    for (UINT how : {0u, 1u}) {
        CAutorunDoc doc;
        CViewObject* s = AddScreen(doc, Screen("A"));
        auto dlg = Open(doc, s);
        if (how == 0)
            SendMessageW(dlg->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);  // Alt+F4, the system menu's Close
        else
            SendMessageW(dlg->m_hWnd, WM_CLOSE, 0, 0);
        // The dialog manager posts the Cancel command.
        PumpUntil([&] { return dlg->Outcome().ended; }, 20000);
        EXPECT_TRUE(dlg->Outcome().ended) << how;
        EXPECT_TRUE(dlg->Outcome().quit) << how;
    }
}

TEST(Actions, ProgramStartRunsTheQuotedCommandWithItsParameters) {
    // cmd.exe by full path (a ':' keeps it out of the player's folder); the parameters after a blank.
    const std::string out = TempDir() + "started.txt";
    DeleteFileA(out.c_str());
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    CAutorunDoc doc;
    CViewObjectRecord r = Screen("A");
    r.m_listObjects.push_back(Button(1, {10, 10, 60, 40}, 3, std::string(system) + "\\cmd.exe"));
    r.m_listObjects.back().m_strParameters = "/c echo started> \"" + out + "\"";
    CViewObject* s = AddScreen(doc, r);
    auto dlg = Open(doc, s);
    Key(dlg->m_hWnd, VK_DOWN);  // highlights the only button
    Key(dlg->m_hWnd, VK_RETURN);
    EXPECT_FALSE(dlg->Outcome().ended);
    EXPECT_EQ(ButtonOf(s, 0)->m_nState, 1) << "Enter leaves the button in its normal look";
    const bool written = PumpUntil([&] { return GetFileAttributesA(out.c_str()) != INVALID_FILE_ATTRIBUTES; }, 20000);
    EXPECT_TRUE(written);
    // The player's own folder precedes a target without ':'.
    const std::string folder = PlayerFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, sizeof module);
    EXPECT_EQ(std::string(module).rfind(folder, 0), 0u);
}

TEST(Keys, EnterWithoutButtonsIsSwallowedAndDoesNotEndTheScreen) {
    CAutorunDoc doc;
    CViewObject* s = AddScreen(doc, Screen("A"));
    auto dlg = Open(doc, s);
    Key(dlg->m_hWnd, VK_RETURN);
    Key(dlg->m_hWnd, VK_DOWN);
    EXPECT_FALSE(dlg->Outcome().ended);
    EXPECT_EQ(dlg->FocusState().FocusButton(), nullptr);
}

TEST(Keys, ArrowsMoveTheHighlightThroughTheWindow) {
    CAutorunDoc doc;
    CViewObject* s = ThreeButtonScreen(doc);
    auto dlg = Open(doc, s);
    Key(dlg->m_hWnd, VK_UP);  // the first, then the last
    EXPECT_EQ(dlg->FocusState().FocusButton(), ButtonOf(s, 2));
    EXPECT_EQ(ButtonOf(s, 0)->m_nState, 1);
    EXPECT_EQ(ButtonOf(s, 2)->m_nState, 2);
    Key(dlg->m_hWnd, VK_TAB);  // wraps to the first
    EXPECT_EQ(dlg->FocusState().FocusButton(), ButtonOf(s, 0));
}

// The pop-up timers run on a short unit (ms per second of the file's values) in these tests.
struct PopupFixture {
    explicit PopupFixture(int delay, int duration) {
        CViewObjectRecord r = Screen("P");
        r.m_listObjects.push_back(Button(1, {10, 10, 60, 40}));
        r.m_listObjects.back().m_nPopupID = 7;
        r.m_listObjects.back().m_nPopupDelay = delay;
        r.m_listObjects.back().m_nPopupDuration = duration;
        r.m_listObjects.push_back(Button(2, {100, 10, 150, 40}));
        r.m_listObjects.push_back(Popup(7, {10, 100, 100, 150}));
        screen = AddScreen(doc, r);
        dlg = Open(doc, screen);
        dlg->Popups().m_nUnitMs = 60;
    }
    bool Shown() const { return screen->m_listObjects[2]->m_bVisible != FALSE; }
    // Timer 1 looks for the button under the pointer: the pointer goes there too.
    void Hover(int x) {
        POINT pt{x, 20};
        ClientToScreen(dlg->m_hWnd, &pt);
        SetCursorPos(pt.x, pt.y);
        SendMessageW(dlg->m_hWnd, WM_MOUSEMOVE, 0, At(x, 20));
    }

    CAutorunDoc doc;
    CViewObject* screen;
    std::unique_ptr<CAutorunDlg> dlg;
};

TEST(Popups, ShownAfterTheDelayAndHiddenAfterTheDuration) {
    PopupFixture f(2, 3);
    EXPECT_FALSE(f.Shown()) << "pop-ups start hidden";
    f.Hover(20);
    EXPECT_FALSE(f.Shown());
    EXPECT_TRUE(PumpUntil([&] { return f.Shown(); }, 30000));
    EXPECT_EQ(f.dlg->Popups().m_nPopupTimer, 2u);
    EXPECT_TRUE(PumpUntil([&] { return !f.Shown(); }, 30000));
    EXPECT_EQ(f.dlg->Popups().m_nPopupTimer, 0u);
    EXPECT_EQ(f.dlg->Popups().m_pHoverButton, nullptr);
}

TEST(Popups, NoDelayShowsAtOnceAndAnotherButtonHidesAtOnce) {
    PopupFixture f(0, -1);
    f.Hover(20);
    EXPECT_TRUE(f.Shown());
    Pump(300);  // duration -1: kept
    EXPECT_TRUE(f.Shown());
    f.Hover(120);
    EXPECT_FALSE(f.Shown());
}

TEST(Popups, LeavingBeforeTheDelayShowsNothing) {
    PopupFixture f(2, -1);
    f.Hover(20);
    f.Hover(120);  // the other button: timer 1 is re-armed for it (it has no pop-up)
    Pump(400);
    EXPECT_FALSE(f.Shown());
}

TEST(Popups, OkHidesTheShownPopup) {
    PopupFixture f(0, -1);
    f.Hover(20);
    ASSERT_TRUE(f.Shown());
    SendMessageW(f.dlg->m_hWnd, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(f.Shown());
    EXPECT_EQ(f.dlg->FocusState().FocusButton(), nullptr);
    EXPECT_EQ(ButtonOf(f.screen, 0)->m_nState, 1);
}

// A 32 x 32 monochrome cursor file.
std::string CursorBytes() {
    std::string b;
    auto u16 = [&](int v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); };
    auto u32 = [&](unsigned v) { u16(int(v & 0xFFFF)), u16(int(v >> 16)); };
    u16(0), u16(2), u16(1);                           // cursor file, one image
    b += char(32), b += char(32), b += char(0), b += char(0);
    u16(1), u16(1), u32(40 + 8 + 128 + 128), u32(22);  // hot spot (1,1), size, offset
    u32(40), u32(32), u32(64), u16(1), u16(1), u32(0), u32(256), u32(0), u32(0), u32(2), u32(0);
    u32(0), u32(0xFFFFFF);
    b += std::string(128, '\0');    // XOR: black
    b += std::string(128, '\x0F');  // AND: partly transparent
    return b;
}

TEST(Cursors, LoadedFromCurFilesOnlyAndOnlyForTheButtonUnderThePointer) {
    const std::string cur = WriteFile("hand.cur", CursorBytes());
    const std::string notCur = WriteFile("hand.ani", CursorBytes());
    struct Case {
        const char* what;
        std::string button, screen;
        int x;      // client point under the pointer
        bool own;   // the window sets its own cursor
    };
    const Case cases[] = {
        {"button cursor", cur, "", 20, true},
        {"button without cursor on a screen with one", "", cur, 20, false},
        {"screen cursor off the buttons", "", cur, 200, true},
        {"not a .cur file", notCur, "", 20, false},
        {"missing file", TempDir() + "missing.cur", "", 20, false},
    };
    for (const Case& c : cases) {
        CAutorunDoc doc;
        CViewObjectRecord r = Screen("A");
        r.m_strCursor = c.screen;
        r.m_listObjects.push_back(Button(1, {10, 10, 60, 40}));
        r.m_listObjects.back().m_strCursor = c.button;
        CViewObject* s = AddScreen(doc, r);
        auto dlg = Open(doc, s);
        POINT pt{c.x, 20};
        ClientToScreen(dlg->m_hWnd, &pt);
        SetCursorPos(pt.x, pt.y);
        const LRESULT own = SendMessageW(dlg->m_hWnd, WM_SETCURSOR, WPARAM(dlg->m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(own != 0, c.own) << c.what;
    }
}

TEST(Sounds, WaveFilesAreSkippedSilentlyWithoutAWaveDevice) {
    if (HasWaveDevice()) GTEST_SKIP() << "this machine has a wave device";
    // 60 s of silence: played with the wait flag it would block that long.
    std::string wav = "RIFF" + std::string(4, '\0') + "WAVEfmt ";
    auto u32 = [&](unsigned v) { for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 0xFF); };
    u32(16), u32(0x00010001), u32(8000), u32(8000), u32(0x00080001);
    wav += "data", u32(480000), wav += std::string(480000, '\x80');
    const std::string path = WriteFile("silence.wav", wav);
    const DWORD start = GetTickCount();
    PlaySoundFile(path, TRUE, nullptr, nullptr, FALSE);
    EXPECT_LT(GetTickCount() - start, 20000u);
}

TEST(Sounds, TheMciWindowIsMadeByTheFirstSoundThatNeedsItAndNeverAfterTheEnd) {
    const std::string mid = WriteFile("tune.mid", "MThd");  // MCI may refuse it: only the window matters here
    const std::string wav = WriteFile("beep.wav", "RIFF");
    CAutorunDoc doc;
    CViewObject* s = AddScreen(doc, Screen("A"));
    auto dlg = Open(doc, s);
    EXPECT_EQ(dlg->Sounds().MciWindow(), nullptr) << "no sound yet, no MCI window";
    dlg->Sounds().Play(wav, FALSE, FALSE);
    EXPECT_EQ(dlg->Sounds().MciWindow(), nullptr) << "waves do not need it";
    dlg->Sounds().Play(mid, FALSE, FALSE);
    HWND mci = dlg->Sounds().MciWindow();
    ASSERT_NE(mci, nullptr);
    EXPECT_EQ(GetParent(mci), dlg->m_hWnd);
    EXPECT_FALSE(IsWindowVisible(mci));
    EXPECT_EQ(GetFocus() == mci, false) << "the focus goes back to the screen window";
    dlg->Sounds().Play(mid, FALSE, FALSE);
    EXPECT_EQ(dlg->Sounds().MciWindow(), mci) << "one MCI window per screen window";
    dlg->DestroyWindow();
    EXPECT_FALSE(IsWindow(mci));
    dlg->Sounds().Play(mid, FALSE, FALSE);
    EXPECT_EQ(dlg->Sounds().MciWindow(), nullptr);
}

TEST(Sounds, AnMp3EntrySoundMakesTheMciWindowAtSetUp) {
    const std::string mp3 = WriteFile("entry.mp3", std::string(64, '\0'));
    CAutorunDoc doc;
    CViewObjectRecord r = Screen("A");
    r.m_strEnterSound = mp3;
    r.m_bEnterSoundWait = 1;  // does not apply to MCI sounds
    CViewObject* s = AddScreen(doc, r);
    const DWORD start = GetTickCount();
    auto dlg = Open(doc, s);
    EXPECT_NE(dlg->Sounds().MciWindow(), nullptr);
    EXPECT_LT(GetTickCount() - start, 20000u);
}

// Finds the About box of this thread and checks it, then presses OK.
struct AboutWatch {
    static inline HWND parent = nullptr;
    static inline bool seen = false, parentDisabled = false;
    static inline std::string warning;
    static inline LOGFONTA font{};
    static inline int keysPosted = 0;

    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        HWND about = FindThreadDialog(parent);
        if (!about) return;
        if (keysPosted == 0) {
            // A key for the screen window while the box runs: seen first by the screen window.
            PostMessageW(parent, WM_KEYDOWN, VK_DOWN, 1);
            ++keysPosted;
            return;
        }
        KillTimer(nullptr, id);
        seen = true;
        parentDisabled = !IsWindowEnabled(parent);
        char text[512] = {};
        GetDlgItemTextA(about, IDC_ABOUT_WARNING, text, sizeof text);
        warning = text;
        auto f = reinterpret_cast<HFONT>(SendDlgItemMessageA(about, IDC_ABOUT_WARNING, WM_GETFONT, 0, 0));
        if (f) GetObjectA(f, sizeof font, &font);
        PostMessageW(about, WM_COMMAND, IDOK, 0);
    }
};

TEST(AboutBox, OpensOnTheAccessWordAfterFourPressesAndRunsModally) {
    CAutorunDoc doc;
    CViewObject* s = ThreeButtonScreen(doc);
    auto dlg = Open(doc, s);
    AboutWatch::parent = dlg->m_hWnd;
    for (int i = 0; i < 4; ++i) Click(dlg->m_hWnd, 250, 150);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, AboutWatch::Tick);
    for (char ch : focus::AccessWord()) Key(dlg->m_hWnd, UINT(ch));
    KillTimer(nullptr, timer);
    ASSERT_TRUE(AboutWatch::seen);
    EXPECT_TRUE(AboutWatch::parentDisabled);
    EXPECT_TRUE(IsWindowEnabled(dlg->m_hWnd));
    char expected[512] = {};
    LoadStringA(GetModuleHandleA(nullptr), IDS_ABOUT_WARNING, expected, sizeof expected);
    EXPECT_EQ(AboutWatch::warning, expected);
    EXPECT_STREQ(AboutWatch::font.lfFaceName, "Arial");
    EXPECT_EQ(AboutWatch::font.lfHeight, 12);
    EXPECT_EQ(dlg->FocusState().Clicks(), 0);
    EXPECT_EQ(dlg->FocusState().Typed(), "");
    // The Down key posted while the box ran highlighted the first button only (not applied twice).
    EXPECT_EQ(dlg->FocusState().FocusButton(), ButtonOf(s, 0));
}

// Messages for the screen window's child windows (the MCI window) reach them through the screen loop.
struct RouteProbe {
    static inline int posted = 0, timers = 0, ticks = 0;
    static inline HWND child = nullptr;
    static LRESULT CALLBACK ChildProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_USER + 7) ++posted;
        if (msg == WM_TIMER && w == 1) {
            ++timers;
            KillTimer(wnd, 1);
        }
        return DefWindowProcA(wnd, msg, w, l);
    }
    // A thread timer: the screen loop hands it to the screen window, so `wnd` is that window.
    static void CALLBACK Tick(HWND wnd, UINT, UINT_PTR id, DWORD) {
        ++ticks;
        if (ticks == 1) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = ChildProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "AutorunRouteProbe";
            RegisterClassA(&wc);
            child = CreateWindowA("AutorunRouteProbe", "", WS_CHILD, 0, 0, 1, 1, wnd, nullptr, wc.hInstance, nullptr);
            PostMessageA(child, WM_USER + 7, 0, 0);
            SetTimer(child, 1, 10, nullptr);  // the id of the screen window's pop-up timer 1
        } else if ((posted && timers) || ticks > 100) {
            KillTimer(nullptr, id);
            PostMessageA(wnd, WM_KEYDOWN, VK_ESCAPE, 0);
        }
    }
};

TEST(ScreenLoop, MessagesForChildWindowsReachThem) {
    CAutorunDoc doc;
    CViewObjectRecord r = Screen("routing");
    r.m_listObjects.push_back(Button(1, {10, 10, 60, 40}));
    r.m_listObjects.back().m_nPopupID = 7;  // a misrouted timer 1 would show this pop-up
    r.m_listObjects.push_back(Popup(7, {10, 100, 100, 150}));
    AddScreen(doc, r);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, RouteProbe::Tick);
    RunScreenSequence(doc, doc.ScreenAt(0), GetModuleHandleW(nullptr), GetModuleHandleW(L"user32.dll"));
    KillTimer(nullptr, timer);
    EXPECT_EQ(RouteProbe::posted, 1);
    EXPECT_EQ(RouteProbe::timers, 1);
    EXPECT_LE(RouteProbe::ticks, 100);
}

// A message for the previous screen's window reaches that window, not the one showing now: the ending
// window still lives until the next has painted, and its timers have the same ids as every screen
// window's (a timer 1 of the old window handed to the new one would kill or fire the new one's timer 1).
struct OldWindowProbe {
    static inline HWND first = nullptr, second = nullptr;
    static inline std::vector<HWND> timerOneTo;
    static inline WNDPROC original = nullptr;
    static inline int ticks = 0;
    static LRESULT CALLBACK Watch(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_TIMER && w == 1 && l == 0) timerOneTo.push_back(wnd);
        return CallWindowProcA(original, wnd, msg, w, l);
    }
    // A thread timer: `wnd` is the screen window showing.
    static void CALLBACK Tick(HWND wnd, UINT, UINT_PTR id, DWORD) {
        auto* dlg = static_cast<CAutorunDlg*>(CWindow::FromHandle(wnd));
        if (++ticks > 100 || !dlg) {
            KillTimer(nullptr, id);
            PostQuitMessage(0);
            return;
        }
        if (dlg->Outcome().ended) return;
        // Both windows of the class share the watch (same class procedure).
        if (!original) original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(wnd, GWLP_WNDPROC));
        SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Watch));
        if (!first) {
            first = wnd;
            // Queued for the first window; it is handled once the second exists, before the second paints.
            PostMessageA(wnd, WM_TIMER, 1, 0);
            dlg->GoOnTo(nextScreen);
        } else if (wnd != first && !IsWindow(first)) {
            second = wnd;
            KillTimer(nullptr, id);
            PostMessageA(wnd, WM_KEYDOWN, VK_ESCAPE, 0);
        }
    }
    static inline CViewObject* nextScreen = nullptr;
};

TEST(ScreenLoop, MessagesForThePreviousWindowReachIt) {
    CAutorunDoc doc;
    AddScreen(doc, Screen("old"));
    OldWindowProbe::nextScreen = AddScreen(doc, Screen("new"));
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, OldWindowProbe::Tick);
    RunScreenSequence(doc, doc.ScreenAt(0), GetModuleHandleW(nullptr), GetModuleHandleW(L"user32.dll"));
    KillTimer(nullptr, timer);
    EXPECT_LE(OldWindowProbe::ticks, 100);
    ASSERT_NE(OldWindowProbe::second, nullptr);
    EXPECT_EQ(OldWindowProbe::timerOneTo, std::vector<HWND>{OldWindowProbe::first});
}

}  // namespace
