/*
 * Fills in the About box and runs it with a message loop of its own. DoModal creates the dialog,
 * disables the parent and pumps messages until OnOK or OnCancel sets the end flag, the window
 * goes, or a quit message arrives.
 */
#include "screen/AboutDlg.h"

#include <cstring>

#include "resources/resource.h"

BOOL CAboutDlg::OnInitDialog() {
    CWindow::OnInitDialog();
    char text[1024] = {};
    LoadStringA(GetModuleHandleA(nullptr), IDS_ABOUT_WARNING, text, sizeof text);
    SetDlgItemTextA(m_hWnd, IDC_ABOUT_WARNING, text);

    HWND warning = GetDlgItem(m_hWnd, IDC_ABOUT_WARNING);
    // A null font means the control uses the system font; it then keeps it. Otherwise only face
    // and height change, and m_font must own the new font for as long as the control draws with
    // it.
    auto font = reinterpret_cast<HFONT>(SendMessageA(warning, WM_GETFONT, 0, 0));
    LOGFONTA lf{};
    if (font && GetObjectA(font, sizeof lf, &lf) == sizeof lf) {
        std::strcpy(lf.lfFaceName, "Arial");
        lf.lfHeight = 12;
        m_font.reset(CreateFontIndirectA(&lf));
        if (m_font) SendMessageA(warning, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
    }
    return TRUE;
}

INT_PTR CAboutDlg::DoModal(std::function<bool(MSG&)> preTranslate) {
    if (!CreateDlg(GetModuleHandleA(nullptr), IDD_ABOUTBOX, m_hParent)) return -1;
    // EnableWindow returns nonzero when the window was already disabled; such a parent is left
    // disabled at the end.
    const bool parentWasEnabled = m_hParent && !EnableWindow(m_hParent, FALSE);
    ShowWindow(m_hWnd, SW_SHOW);

    MSG msg;
    while (!m_bEnd && m_hWnd) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            // This loop has consumed the quit message, so it is posted again for the outer loop.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        // Messages keep their own window: the box and its controls get theirs, the screen window sees its own
        // first.
        const bool forParent = m_hParent && (msg.hwnd == m_hParent || IsChild(m_hParent, msg.hwnd));
        if (forParent && preTranslate && preTranslate(msg)) continue;
        if (IsDialogMessageA(m_hWnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    // Enabled before the box is destroyed, since Windows would otherwise pass activation over the
    // disabled parent to another window.
    if (m_hParent && parentWasEnabled) EnableWindow(m_hParent, TRUE);
    if (m_hParent) SetActiveWindow(m_hParent);
    DestroyWindow();
    return m_result;
}
