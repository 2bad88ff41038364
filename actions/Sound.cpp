#include "actions/Sound.h"

#include <mmsystem.h>
#include <vfw.h>

#include "actions/ActionText.h"
#include "base/SystemCalls.h"

namespace {

// WINMM.DLL and MSVFW32.DLL are loaded on first use: importing them makes every start of the player load
// them (and what they load) before the first screen can paint, and most screens play no sound.
struct Winmm {
    using PlaySoundFn = BOOL(WINAPI*)(LPCSTR, HMODULE, DWORD);
    using NumDevsFn = UINT(WINAPI*)();
    PlaySoundFn playSound = nullptr;
    NumDevsFn numDevs = nullptr;
};

const Winmm& WinmmFunctions() {
    static const Winmm fns = [] {
        Winmm w;
        w.playSound = SystemCall<Winmm::PlaySoundFn>("WINMM.DLL", "PlaySoundA");
        w.numDevs = SystemCall<Winmm::NumDevsFn>("WINMM.DLL", "waveOutGetNumDevs");
        return w;
    }();
    return fns;
}

HWND CreateMciWindow(HWND parent) {
    using MCIWndCreateFn = HWND(VFWAPIV*)(HWND, HINSTANCE, DWORD, LPCSTR);
    static const auto create = SystemCall<MCIWndCreateFn>("MSVFW32.DLL", "MCIWndCreateA");
    if (!create) return nullptr;
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    HWND mci = create(parent, instance, WS_CHILD | MCIWNDF_NOERRORDLG | MCIWNDF_NOMENU, nullptr);
    // The window only plays sounds: it is never shown (a shown child would also paint over the screen).
    if (mci) ShowWindow(mci, SW_HIDE);
    return mci;
}

}  // namespace

bool IsWaveFile(const std::string& path) { return actions::IsWaveFile(path); }

bool HasWaveDevice() {
    const Winmm& w = WinmmFunctions();
    return w.numDevs && w.numDevs() > 0;
}

void PlaySoundFile(const std::string& file, BOOL wait, HWND wnd, HWND mci, BOOL loop) {
    const Winmm& w = WinmmFunctions();
    const bool device = HasWaveDevice();
    if (device && w.playSound) w.playSound(nullptr, nullptr, SND_PURGE);
    if (mci) {
        SendMessageA(mci, MCI_STOP, 0, 0);
        SendMessageA(mci, MCI_CLOSE, 0, 0);
        SetFocus(wnd);
    }
    if (IsWaveFile(file)) {
        DWORD flags = SND_FILENAME | SND_NODEFAULT;
        if (loop) flags |= SND_LOOP;
        if (device && w.playSound) {
            if (!wait) flags |= SND_ASYNC;
            w.playSound(file.c_str(), nullptr, flags);
        }
        return;
    }
    if (mci) {
        SendMessageA(mci, MCIWNDM_OPENA, 0, reinterpret_cast<LPARAM>(file.c_str()));
        SendMessageA(mci, MCI_PLAY, 0, 0);
    }
}

CSoundPlayer::~CSoundPlayer() { CloseMci(); }

UINT CSoundPlayer::CreateMciMessage() {
    static const UINT message = RegisterWindowMessageA("AutorunCreateMciWindow");
    return message;
}

HWND CSoundPlayer::EnsureMciWindow() {
    if (HWND mci = m_hWndMCI.load()) return mci;
    if (m_bClosed || !m_hWnd || !IsWindow(m_hWnd)) return nullptr;
    HWND mci = CreateMciWindow(m_hWnd);
    m_hWndMCI = mci;
    return mci;
}

void CSoundPlayer::Play(const std::string& file, BOOL wait, BOOL loop) {
    HWND mci = m_hWndMCI.load();
    if (!mci && !m_bClosed && !IsWaveFile(file) && m_hWnd) {
        if (GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId()) {
            mci = EnsureMciWindow();
        } else {
            // A worker: the window's thread makes it. Bounded, because the window's thread may be waiting
            // for this worker to stop.
            DWORD_PTR answer = 0;
            if (SendMessageTimeoutA(m_hWnd, CreateMciMessage(), 0, 0, SMTO_NORMAL, 1000, &answer))
                mci = reinterpret_cast<HWND>(answer);
        }
    }
    PlaySoundFile(file, wait, m_hWnd, mci, loop);
}

void CSoundPlayer::CloseMci() {
    m_bClosed = true;
    HWND mci = m_hWndMCI.exchange(nullptr);
    if (!mci) return;
    SendMessageA(mci, MCI_STOP, 0, 0);
    SendMessageA(mci, MCI_CLOSE, 0, 0);
    SendMessageA(mci, WM_CLOSE, 0, 0);
}
