// A small base for our own windows: creates a modeless dialog from a template and routes its messages to
// virtual handlers through one static dialog procedure. The HWND <-> object link lives in the window's user
// data, set before WM_INITDIALOG is routed, so that messages sent during initialisation reach the object.
#pragma once
#include <windows.h>

#include <memory>

class CWindow {
public:
    CWindow() = default;
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Creates the modeless dialog `templateId` owned by `owner`; FALSE when the system refused.
    BOOL CreateDlg(HINSTANCE instance, UINT templateId, HWND owner);
    // Destroys the window (WM_DESTROY reaches OnDestroy); the object stays alive for its owner to delete.
    BOOL DestroyWindow();

    // The object behind a window created through CreateDlg, or null.
    static CWindow* FromHandle(HWND wnd);

    // Destroys the window and deletes the object. While a message handler of this window runs (a modal loop
    // started by one, the system's move loop or a dialog box, dispatches the message that asks for this),
    // only the window is destroyed now: the object is deleted when the outermost handler has returned, so
    // that no code of the object runs on freed memory.
    static void Dispose(CWindow* window);
    // The deleter of an owning pointer that disposes (accepts a plain owning pointer's deleter).
    struct Disposer {
        Disposer() = default;
        template <class T>
        Disposer(const std::default_delete<T>&) {}
        void operator()(CWindow* window) const { Dispose(window); }
    };
    // Handlers of this window running now (nested ones counted), for the tests.
    int HandlersRunning() const { return m_nHandlersRunning; }

    HWND m_hWnd = nullptr;

protected:
    // Handlers; each default does what the dialog manager would do on its own.
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(HDC dc);
    virtual void OnSize(UINT type, int cx, int cy) {}
    virtual void OnDestroy() {}
    virtual void OnTimer(UINT_PTR id) {}
    virtual void OnOK() {}
    virtual void OnCancel() {}
    virtual HICON OnQueryDragIcon() { return nullptr; }
    virtual BOOL OnQueryNewPalette() { return FALSE; }
    virtual void OnPaletteChanged(HWND changer) {}
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags) {}
    virtual BOOL OnSetCursor(HWND wnd, UINT hitTest, UINT message) { return FALSE; }
    // Mouse handlers report whether they handled the message; unhandled ones go on to the default.
    virtual bool OnMouse(UINT message, WPARAM wParam, POINT pt) { return false; }
    // Hit testing: return true and set `result` to answer in place of the system.
    virtual bool OnNcHitTest(POINT screenPt, LRESULT& result) { return false; }

    // Any message not listed above (registered messages, for example). Return true when handled.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) { return false; }

    // The system's own handling of a message, for handlers that add to it (WM_SIZE ...).
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    int m_nHandlersRunning = 0;
    bool m_bDisposeWhenIdle = false;

    static INT_PTR CALLBACK DialogProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE when handled; `result` is then the message's answer.
    BOOL Route(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
};
