// The application object: start-up, system check and the screen sequence, all inside InitInstance.
#pragma once
#include <windows.h>

#include <string>

#include "base/Handles.h"
#include "objects/AutorunDoc.h"

class CViewObject;

class CAutorunApp {
public:
    explicit CAutorunApp(HINSTANCE instance) : m_hInstance(instance) {}

    // The whole run: always FALSE, so that no message loop of the framework follows.
    BOOL InitInstance(const std::string& commandLine);
    // Frees the libraries loaded at start; returns the process exit code.
    int ExitInstance();

    // Nonzero when the project allows the running system; 0 after the refusal was shown.
    BOOL CheckSystem();
    void ReportSystem(uint32_t runningBit);

    // The program's own folder, ending with '\'.
    std::string GetModuleFolder() const;

    // Shows the screens from `start` on; returns when the player is to end.
    void RunScreens(CViewObject* start);

    CAutorunDoc m_doc;
    UniqueModule m_hUser32;
    UniqueKernelHandle m_hInstanceSemaphore;

private:
    void FreeLibraries();
    HINSTANCE m_hInstance;
};
