// The About box (dialog 130): version, notice and the warning text in Arial 12, run modally over the screen
// window. Its modal loop lets the screen window see the screen window's messages first, as the framework's
// own modal loops do.
#pragma once
#include <windows.h>

#include <functional>

#include "base/Handles.h"
#include "screen/Window.h"

class CAboutDlg : public CWindow {
public:
    explicit CAboutDlg(HWND parent) : m_hParent(parent) {}

    // Runs the box until OK, Escape or its Close; `preTranslate` is given every message meant for the parent
    // or its children before dispatch and returns true when it handled one. Returns IDOK or IDCANCEL
    // (-1 when the box could not be made). A quit message ends the box and is posted again for the caller.
    INT_PTR DoModal(std::function<bool(MSG&)> preTranslate = {});

    // The warning control's font, for the tests.
    HFONT WarningFont() const { return m_font.get(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { End(IDOK); }
    void OnCancel() override { End(IDCANCEL); }

private:
    void End(INT_PTR result) {
        m_result = result;
        m_bEnd = true;
    }

    HWND m_hParent;
    UniqueFont m_font;
    bool m_bEnd = false;
    INT_PTR m_result = -1;
};
