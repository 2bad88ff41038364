#include "app/AutorunApp.h"

#include "app/CommandLine.h"
#include "base/KernelObjects.h"
#include "base/Messages.h"
#include "base/RunningSystem.h"
#include "base/SystemCodePage.h"
#include "base/SystemCheck.h"
#include "render/Effects.h"
#include "render/ScratchDC.h"
#include "resources/resource.h"

namespace {
// Case-insensitive comparison in the ANSI code page (multi-byte aware).
bool EqualsNoCase(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }
}  // namespace

BOOL CAutorunApp::InitInstance(const std::string& commandLine) {
    // The project's 16-bit strings become text of the running system's ANSI code page.
    UseSystemCodePageForWideStrings();

    // 1-2. Optional system libraries: the blending and fading functions are looked up in them later.
    LoadMsimg32();
    m_hUser32.reset(LoadLibraryA("USER32.DLL"));

    // 3. Project path and start screen.
    const CommandLine cl = ParseCommandLine(commandLine);

    // 4. One instance per command line.
    const std::string instanceName = InstanceName(cl.projectPath);
    // Created, not opened first: of two starts at the same moment, exactly one finds the name new.
    bool othersRunning = false;
    m_hInstanceSemaphore = ClaimInstance(instanceName, othersRunning);
    if (othersRunning) {
        FreeLibraries();
        return FALSE;
    }

    // 5-7. The project: the command line, or the name in Autorun.inf beside the program.
    const std::string folder = GetModuleFolder();
    const ProjectLocation where = LocateProject(cl.projectPath, folder, [&] {
        char value[260] = {};
        const std::string inf = folder + "Autorun.inf";
        const DWORD n = GetPrivateProfileStringA("autorun", "Project", kDefaultProjectName, value, sizeof(value),
                                                 inf.c_str());
        return std::string(value, n);
    }, EqualsNoCase);
    if (where.runDirectly) {
        ShowMessage(LoadResString(IDS_CANT_RUN_DIRECTLY), MB_ICONERROR);
        return FALSE;
    }
    const std::string& path = where.path;

    // 8. Open the project; the document reports its own errors.
    if (!m_doc.OnOpenDocument(path)) {
        m_doc.DeleteContents();
        return FALSE;
    }

    // 9. The project may refuse the running system.
    if (!CheckSystem()) return FALSE;

    // 10-11. The start screen. An index that names no screen falls back to the first one: a mistyped
    // index on a shortcut should still show the disc.
    CViewObject* start = m_doc.ScreenAt(cl.startIndex);
    if (!start) start = m_doc.ScreenAt(0);
    if (start) RunScreens(start);
    return FALSE;
}

int CAutorunApp::ExitInstance() {
    FreeLibraries();
    return 0;
}

void CAutorunApp::FreeLibraries() {
    FreeMsimg32();
    FreeScratchDCs();
    m_hUser32.reset();
}

BOOL CAutorunApp::CheckSystem() {
    const SystemVersion& version = RunningSystemVersion();
    auto bit = SystemBitFor(version);
    if (!bit || (m_doc.m_dwSystems & 0xFF & *bit)) return TRUE;
    ReportSystem(*bit);
    return FALSE;
}

void CAutorunApp::ReportSystem(uint32_t runningBit) {
    const std::string format = WideToAnsi(LoadResString(IDS_SYSTEM_REFUSED));
    const std::string text = ComposeSystemRefusal(format, m_doc.m_strSystemMessage, runningBit, m_doc.m_dwSystems);
    ShowMessage(AnsiToWide(text), MB_ICONERROR);
}

std::string CAutorunApp::GetModuleFolder() const {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(m_hInstance, path, MAX_PATH);
    std::string folder(path, n);
    folder.erase(folder.find_last_of('\\') + 1);
    return folder;
}
