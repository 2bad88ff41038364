/*
 * Turns the system's dialog messages into calls on a C++ object. CreateDlg hands the object to the
 * system as the creation parameter, DialogProc stores it in the window's user data at
 * WM_INITDIALOG, and each later message finds it there and goes through Route to a virtual
 * handler. DialogProc also counts the handlers in progress; Dispose reads that count to choose
 * between deleting at once and leaving the deletion to the outermost handler.
 */
#include "screen/Window.h"

#include <windowsx.h>

CWindow::~CWindow() {
    // A window still alive must not route messages to a dead object.
    if (m_hWnd && IsWindow(m_hWnd)) {
        // The link goes first: the messages sent by the destruction then find no object in
        // DialogProc, so OnDestroy is not called from here, where the derived part is already
        // gone.
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
}

BOOL CWindow::CreateDlg(HINSTANCE instance, UINT templateId, HWND owner) {
    HWND wnd = CreateDialogParamA(instance, MAKEINTRESOURCEA(templateId), owner, DialogProc,
                                  reinterpret_cast<LPARAM>(this));
    if (!wnd) {
        m_hWnd = nullptr;
        return FALSE;
    }
    m_hWnd = wnd;
    return TRUE;
}

void CWindow::Dispose(CWindow* window) {
    if (!window) return;
    // With one handler running, the nested WM_DESTROY raises the count to 2 and back to 1, so
    // nothing is deleted yet; the outer handler's return brings it to 0 and DialogProc deletes.
    if (window->m_nHandlersRunning > 0) {
        window->m_bDisposeWhenIdle = true;
        window->DestroyWindow();
        return;
    }
    delete window;
}

BOOL CWindow::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

CWindow* CWindow::FromHandle(HWND wnd) {
    if (!wnd) return nullptr;
    return reinterpret_cast<CWindow*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
}

// DefWindowProcA rather than DefDlgProcA, which would call the dialog procedure again for the same
// message and recurse.
LRESULT CWindow::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

void CWindow::OnPaint() {
    // BeginPaint validates the update region; without the pair, WM_PAINT would keep coming, since
    // Route reports it handled.
    PAINTSTRUCT ps;
    BeginPaint(m_hWnd, &ps);
    EndPaint(m_hWnd, &ps);
}

BOOL CWindow::OnEraseBkgnd(HDC dc) { return BOOL(Default(WM_ERASEBKGND, WPARAM(dc), 0)); }

INT_PTR CALLBACK CWindow::DialogProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWindow* self;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CWindow*>(lParam);
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_hWnd = wnd;
    } else {
        self = FromHandle(wnd);
    }
    // Messages before WM_INITDIALOG (WM_SETFONT ...) belong to the dialog manager.
    if (!self) return FALSE;

    LRESULT result = 0;
    ++self->m_nHandlersRunning;
    const BOOL handled = self->Route(message, wParam, lParam, result);
    // The link is cut only after routing, so handlers of this last message still have m_hWnd.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
    }
    // The last use of the object: one disposed of while this handler ran goes now.
    if (--self->m_nHandlersRunning == 0 && self->m_bDisposeWhenIdle) delete self;
    // The object may be gone from here on: only locals and parameters are used.
    if (!handled) return FALSE;
    switch (message) {
        // These answer through the procedure's own return value, not DWLP_MSGRESULT.
        case WM_INITDIALOG:
        case WM_QUERYDRAGICON:
        case WM_CTLCOLORDLG:
            return INT_PTR(result);
        default:
            // The handler may have destroyed its own window.
            if (IsWindow(wnd)) SetWindowLongPtrA(wnd, DWLP_MSGRESULT, LONG_PTR(result));
            return TRUE;
    }
}

BOOL CWindow::Route(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG:
            result = OnInitDialog();
            return TRUE;
        case WM_PAINT:
            OnPaint();
            return TRUE;
        case WM_ERASEBKGND:
            result = OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
            return TRUE;
        case WM_SIZE:
            OnSize(UINT(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return TRUE;
        case WM_DESTROY:
            OnDestroy();
            return TRUE;
        case WM_TIMER:
            OnTimer(UINT_PTR(wParam));
            return TRUE;
        case WM_COMMAND:
            // Enter and Escape of the dialog manager, and Alt+F4 / the system menu's Close as IDCANCEL.
            if (LOWORD(wParam) == IDOK) {
                OnOK();
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                OnCancel();
                return TRUE;
            }
            // Other command ids go on to OnMessage.
            break;
        case WM_QUERYDRAGICON:
            result = reinterpret_cast<LRESULT>(OnQueryDragIcon());
            // A null icon counts as unhandled, which leaves the answer to the dialog manager.
            return result != 0;
        case WM_QUERYNEWPALETTE:
            result = OnQueryNewPalette();
            return TRUE;
        case WM_PALETTECHANGED:
            OnPaletteChanged(reinterpret_cast<HWND>(wParam));
            return TRUE;
        case WM_KEYDOWN:
            OnKeyDown(UINT(wParam), LOWORD(lParam), HIWORD(lParam));
            return TRUE;
        case WM_SETCURSOR:
            result = OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
            return result != 0;
        case WM_NCHITTEST:
            // The signed macros matter on monitors left of or above the primary one: a low word of
            // 0xFFF6 is x = -10, not 65526.
            return OnNcHitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, result);
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_NCMOUSEMOVE:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
            // Client messages carry client coordinates, non-client ones screen coordinates.
            return OnMouse(message, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        default:
            break;
    }
    return OnMessage(message, wParam, lParam, result);
}
