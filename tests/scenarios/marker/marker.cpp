// Stand-in for a program or document viewer started by the player: appends its command line, exactly as it
// received it, as one UTF-8 line to the file named by AUTORUN_MARKER_LOG (inherited from the player), so a test
// can tell what was started and with which text.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t log[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"AUTORUN_MARKER_LOG", log, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 2;
    const wchar_t* line = GetCommandLineW();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size_t(bytes > 0 ? bytes - 1 : 0), '\0');
    if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), bytes, nullptr, nullptr);
    text += '\n';
    // Several starts may append at once: FILE_APPEND_DATA writes each line whole at the end.
    HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok ? 0 : 1;
}
