// The screen sequence: media pass, hidden owner window, one screen window after another.
#include "app/ScreenSequence.h"

#include <memory>
#include <string>

#include "app/AutorunApp.h"
#include "base/Messages.h"
#include "base/TextFormat.h"
#include "objects/AutorunDoc.h"
#include "objects/ViewObject.h"
#include "resources/resource.h"
#include "screen/AutorunDlg.h"

namespace {

const char OWNER_CLASS[] = "GenericWClass";

// The never-shown owner of every screen window; centring a screen window therefore centres it on the desktop.
HWND CreateOwnerWindow(HINSTANCE instance) {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = OWNER_CLASS;
    RegisterClassA(&wc);  // fails harmlessly when an earlier sequence registered it
    return CreateWindowExA(0, OWNER_CLASS, "Dialog as Main Window", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                           nullptr, instance, nullptr);
}

// Runs the local message loop of one screen window until it ends, Escape is pressed or the quit message
// arrives. Each message goes to the window it is for: the previous screen's window lives on until this one
// has painted, and its own timers (the same ids in every screen window), paints and mouse messages are its
// own business, not this window's. Messages for no window (posted to the thread) go to the screen window.
void RunWindowLoop(CAutorunDlg& dlg) {
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) return;  // the quit message
        if (dlg.m_hWnd) {
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) return;
            if (!msg.hwnd) msg.hwnd = dlg.m_hWnd;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        if (dlg.Outcome().ended) return;
    }
}

// The system refused a screen's window (out of window or drawing resources, or a hook said no): the player says
// so, naming the screen and the system's reason, instead of ending without a word.
void ReportRefusedScreen(const CViewObject& screen, DWORD error) {
    std::string reason;
    char text[512] = {};
    if (error && FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                sizeof text, nullptr)) {
        reason = text;
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
            reason.pop_back();
    } else if (error) {
        reason = "(" + std::to_string(error) + ")";
    }
    std::string message = FormatStrings(WideToAnsi(LoadResString(IDS_SCREEN_REFUSED)), {screen.m_strName, reason});
    while (!message.empty() && message.back() == ' ') message.pop_back();
    ShowMessage(AnsiToWide(message), MB_ICONERROR);
}

}  // namespace

void RunScreenSequence(CAutorunDoc& doc, CViewObject* start, HINSTANCE instance, HMODULE user32) {
    // 1. Media of every screen, and the home places of its movable objects.
    for (auto& screen : doc.m_listScreens) {
        screen->ResolveMedia(doc.m_strFolder);
        screen->RecordHomePlaces();
    }

    // 2. The hidden owner.
    HWND owner = CreateOwnerWindow(instance);

    // 3. One window after another.
    HandOver handOver;
    ScreenWindowPtr dlg;
    CViewObject* screen = start;
    while (screen) {
        // The new window takes the ending one, and destroys it once it has painted.
        dlg = ScreenWindowPtr(new CAutorunDlg(&doc, screen, handOver, std::move(dlg)));
        dlg->SetUser32(user32);
        // A window the system refused would leave an invisible player waiting for ever.
        if (!dlg->Create(instance, owner)) {
            ReportRefusedScreen(*screen, GetLastError());
            break;
        }
        SetFocus(dlg->m_hWnd);
        // Given while the window was still hidden, the keyboard may not have reached it in the system's own
        // terms: it is given again once the window shows.
        dlg->TakeKeyboard();

        RunWindowLoop(*dlg);

        if (screen->m_nPlacement != 1) handOver.center = FALSE;
        const ScreenOutcome& outcome = dlg->Outcome();
        if (outcome.quit || !outcome.next) break;
        handOver.prevWindow = dlg->HandOverToNext().prevWindow;
        handOver.regionCenter = dlg->HandOverToNext().regionCenter;
        // The ending window stays on the desktop until the next one has painted once.
        screen = outcome.next;
    }
    dlg.reset();  // destroys the last window, and its predecessor's if it never painted

    // 4.
    if (owner) DestroyWindow(owner);
    doc.DeleteContents();
}

void CAutorunApp::RunScreens(CViewObject* start) { RunScreenSequence(m_doc, start, m_hInstance, m_hUser32.get()); }
