// What the screen-window tests share: a message pump, screens added to a document, an opened window, picture
// objects without a file and a look-up by id.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>

#include "objects/AutorunDoc.h"
#include "objects/GraphicObject.h"
#include "objects/ViewObject.h"
#include "screen/AutorunDlg.h"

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

// A picture object (type 7) without a file: placed and restored as pictures are.
inline CGraphicObjectRecord Picture(int id, Rect bounds) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicImage);
    r.m_nID = id;
    r.m_rcBounds = bounds;
    r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {bounds.right - bounds.left, bounds.bottom - bounds.top}});
    return r;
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

// A window for `screen`, created and initialised as the screen loop makes it (taking `prevDlg`, the window
// it follows); destroyed with the returned owner.
inline std::unique_ptr<CAutorunDlg> Open(CAutorunDoc& doc, CViewObject* screen, BOOL center = TRUE, RECT prev = {},
                                         POINT centre = {}, std::unique_ptr<CAutorunDlg> prevDlg = nullptr) {
    auto dlg = std::make_unique<CAutorunDlg>(&doc, screen, HandOver{center, prev, centre}, std::move(prevDlg));
    dlg->SetUser32(GetModuleHandleW(L"user32.dll"));
    EXPECT_TRUE(dlg->Create(GetModuleHandleW(nullptr), nullptr));
    return dlg;
}
