// The floor of the start-up benchmark: the smallest Win32 program that opens a window and paints it in one
// colour (0x336699, the colour the benchmark waits for). It stays until it is ended.
#include <windows.h>

static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        HBRUSH brush = CreateSolidBrush(RGB(0x99, 0x66, 0x33));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(wnd, &ps);
        return 0;
    }
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(wnd, msg, wp, lp);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"BenchMinimal";
    RegisterClassW(&wc);
    HWND wnd = CreateWindowExW(0, L"BenchMinimal", L"bench", WS_POPUP | WS_VISIBLE, 100, 100, 320, 240, nullptr,
                               nullptr, instance, nullptr);
    UpdateWindow(wnd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
