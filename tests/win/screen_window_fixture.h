// What the screen-window tests share: a message pump, screens added to a document, an opened window.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>

#include "objects/AutorunDoc.h"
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

inline CViewObject* AddScreen(CAutorunDoc& doc, const CViewObjectRecord& record) {
    doc.m_listScreens.push_back(std::make_unique<CViewObject>(record));
    return doc.m_listScreens.back().get();
}

// A window for `screen`, created and initialised as the screen loop makes it (taking `prevDlg`, the window
// it follows); destroyed with the returned owner.
inline std::unique_ptr<CAutorunDlg> Open(CAutorunDoc& doc, CViewObject* screen, BOOL center = TRUE, RECT prev = {},
                                         POINT centre = {}, std::unique_ptr<CAutorunDlg> prevDlg = nullptr) {
    auto dlg = std::make_unique<CAutorunDlg>(&doc, screen, center, prev, centre, std::move(prevDlg));
    dlg->m_hUser32 = GetModuleHandleW(L"user32.dll");
    EXPECT_TRUE(dlg->Create(GetModuleHandleW(nullptr), nullptr));
    return dlg;
}
