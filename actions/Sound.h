// Sound playback: wave files through the system's simple sound player, every other sound file through a
// hidden MCI window of the screen window. Only one sound plays at a time: each new one stops the last.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

// Plays `file`: purges any wave sound when a wave device exists, stops and closes the MCI window's file
// (giving the keyboard focus back to `wnd`), then plays a wave file (waiting for its end with `wait`,
// repeating with `loop`; skipped without a wave device) or opens and plays anything else once in `mci`.
void PlaySoundFile(const std::string& file, BOOL wait, HWND wnd, HWND mci, BOOL loop);

// True when its extension is WAV in any letter case.
bool IsWaveFile(const std::string& path);

// The system has a wave output device.
bool HasWaveDevice();

// The sounds of one screen window and its hidden MCI window. The MCI window is made on the first sound
// that needs it (no screen shows it, and most screens play only waves or nothing), and never again once
// closed, so that the exit sound of a closing window cannot bring it back.
class CSoundPlayer {
public:
    CSoundPlayer() = default;
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // The window the sounds belong to; the MCI window is its child.
    void Attach(HWND wnd) { m_hWnd = wnd; }

    // PlaySoundFile for this window. Callable from animation workers: the MCI window is then made on the
    // window's own thread.
    void Play(const std::string& file, BOOL wait, BOOL loop);

    // The MCI window, or null when none was needed yet (or it is closed).
    HWND MciWindow() const { return m_hWndMCI.load(); }
    // Makes the MCI window when there is none yet; must run on the window's thread.
    HWND EnsureMciWindow();
    // Stops and closes the MCI window's file and closes the window (the end of the screen window).
    void CloseMci();

    // The message a worker sends the window to have the MCI window made on the window's thread; the
    // window answers it with EnsureMciWindow.
    static UINT CreateMciMessage();

private:
    HWND m_hWnd = nullptr;
    std::atomic<HWND> m_hWndMCI{nullptr};
    std::atomic<bool> m_bClosed{false};
};
