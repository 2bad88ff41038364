// What the screen-window tests share: a message pump, object records (pictures without a file, buttons, pop-ups),
// screens added to a document, an opened window, a look-up by id and the thread's open dialog.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "objects/AutorunDoc.h"
#include "objects/GraphicObject.h"
#include "objects/ViewObject.h"
#include "screen/AutorunDlg.h"

// The visible dialog window (class #32770: a message box, the About box) of this thread, owned by `owner` when one
// is given; null when there is none.
struct ThreadDialogSearch {
    HWND owner, found;
};
inline BOOL CALLBACK MatchThreadDialog(HWND wnd, LPARAM param) {
    auto& search = *reinterpret_cast<ThreadDialogSearch*>(param);
    char cls[16] = {};
    GetClassNameA(wnd, cls, sizeof cls);
    if (std::string(cls) != "#32770" || !IsWindowVisible(wnd)) return TRUE;
    if (search.owner && GetWindow(wnd, GW_OWNER) != search.owner) return TRUE;
    search.found = wnd;
    return FALSE;
}
inline HWND FindThreadDialog(HWND owner = nullptr) {
    ThreadDialogSearch search{owner, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchThreadDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Dispatches whatever arrives for `ms` milliseconds.
inline void Pump(DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (LONG(GetTickCount() - end) < 0);
}

// Pumps until `done` or `ms` milliseconds have passed; true when done.
inline bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    while (!done()) {
        if (LONG(GetTickCount() - end) >= 0) return false;
        Pump(10);
    }
    return true;
}

// An object record of `cls` spanning `bounds`, its points relative to them (as stored); id -1 is none.
inline CGraphicObjectRecord Spanning(ArchiveClass cls, int id, Rect bounds) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(cls);
    r.m_nID = id;
    r.m_rcBounds = bounds;
    r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {bounds.right - bounds.left, bounds.bottom - bounds.top}});
    return r;
}

// A picture object (type 7) without a file: placed and restored as pictures are.
inline CGraphicObjectRecord Picture(int id, Rect bounds) { return Spanning(ArchiveClass::GraphicImage, id, bounds); }

// A button (kind 3) spanning `r`, with no action.
inline CGraphicObjectRecord ButtonSpanning(int id, RECT r) {
    CGraphicObjectRecord o = Spanning(ArchiveClass::ControlButton, id, ToRect(r));
    o.m_nKind = 3;
    return o;
}

// A pop-up: a rectangle of kind 4 spanning `r`.
inline CGraphicObjectRecord Popup(int id, RECT r) {
    CGraphicObjectRecord o = Spanning(ArchiveClass::GraphicRectangle, id, ToRect(r));
    o.m_nKind = 4;
    return o;
}

// The screen's object of `id`, or null.
inline CGraphicObject* ById(CViewObject& screen, int id) {
    for (auto& o : screen.m_listObjects)
        if (o->m_nID == id) return o.get();
    return nullptr;
}

inline CViewObject* AddScreen(CAutorunDoc& doc, const CViewObjectRecord& record) {
    doc.m_listScreens.push_back(std::make_unique<CViewObject>(record));
    return doc.m_listScreens.back().get();
}

// `record` added to `doc` as the screen sequence shows a screen: its objects' home places recorded.
inline CViewObject& AddScreenAtHome(CAutorunDoc& doc, const CViewObjectRecord& record) {
    CViewObject* screen = AddScreen(doc, record);
    screen->RecordHomePlaces();
    return *screen;
}

// A window for `screen`, created and initialised as the screen loop makes it (taking `prevDlg`, the window
// it follows); destroyed with the returned owner.
inline std::unique_ptr<CAutorunDlg> Open(CAutorunDoc& doc, CViewObject* screen, BOOL center = TRUE, RECT prev = {},
                                         POINT centre = {}, std::unique_ptr<CAutorunDlg> prevDlg = nullptr) {
    auto dlg = std::make_unique<CAutorunDlg>(&doc, screen, HandOver{center, prev, centre}, std::move(prevDlg));
    dlg->SetUser32(GetModuleHandleW(L"user32.dll"));
    EXPECT_TRUE(dlg->Create(GetModuleHandleW(nullptr), nullptr));
    return dlg;
}
