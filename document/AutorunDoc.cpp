/*
 * Opens a project file and keeps its contents as the running document. OnOpenDocument reads the
 * file whole, has ReadProject parse the bytes and passes the result to TakeRecord, which fills the
 * base-class fields and builds one CViewObject per screen. The document owns those screens, so a
 * pointer from ScreenAt dies with the next DeleteContents or open. The path and folder are set
 * last, only on success, and GetPicturesFolder works from that folder.
 */
#include "document/AutorunDoc.h"

#include <windows.h>

#include <new>

#include "app/FileErrors.h"
#include "app/Handles.h"
#include "app/Messages.h"
#include "document/Project.h"
#include "document/ViewObject.h"
#include "resources/resource.h"

namespace {

void ReportFileError(DWORD error, const std::string& path) {
    const auto cause = FileErrorCauseFromSystemError(error);
    // The causes index a run of string resources, so the IDs after IDS_FILE_ERROR_FIRST must
    // follow the order of the cause values.
    const std::wstring text = LoadResString(IDS_FILE_ERROR_FIRST + static_cast<UINT>(cause));
    ShowMessage(FormatFileError(text, AnsiToWide(path)), MB_ICONEXCLAMATION);
}

// Reads the whole file; false with the system's error code when a read fails.
bool ReadAll(HANDLE file, std::vector<uint8_t>& bytes, DWORD& error) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        error = GetLastError();
        return false;
    }
    // May throw bad_alloc, which OnOpenDocument catches.
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        // At most 1 MiB per call keeps the count within a DWORD; a file of 2.5 MiB takes full
        // reads of 1, 1 and 0.5 MiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + done, chunk, &got, nullptr)) {
            error = GetLastError();
            return false;
        }
        if (got == 0) break;  // the file shrank while we read it: parse what is there
        done += got;
    }
    // Cuts off the zero-filled tail that a short read leaves.
    bytes.resize(done);
    return true;
}

}  // namespace

CAutorunDoc::CAutorunDoc() = default;
CAutorunDoc::~CAutorunDoc() { DeleteContents(); }

int CAutorunDoc::OnOpenDocument(const std::string& path) {
    m_bBadFile = 0;

    // Open for reading while others may still read, but not write.
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        // Taken before DeleteContents, because freeing the screens may change the thread's last
        // error.
        const DWORD error = GetLastError();
        DeleteContents();
        ReportFileError(error, path);
        return FALSE;
    }
    DeleteContents();
    // Holds while loading; the error returns below leave it at 1, while a loaded or refused file
    // sets it back to 0.
    m_bModified = 1;

    std::vector<uint8_t> bytes;
    DWORD error = 0;
    bool readOk = false;
    try {
        readOk = ReadAll(file.get(), bytes, error);
    } catch (const std::bad_alloc&) {
        // Closed before the message box, which waits for the user: the open handle would keep
        // writers out all that time.
        file.reset();
        DeleteContents();
        ShowMessage(LoadResString(IDS_FAILED_TO_OPEN_DOC), MB_ICONEXCLAMATION);
        return FALSE;
    }
    file.reset();
    if (!readOk) {
        DeleteContents();
        ReportFileError(error, path);
        return FALSE;
    }

    // A file of zero bytes skips the parser and opens successfully with no screens.
    if (!bytes.empty()) {
        ProjectReadResult result = ReadProject(bytes);
        switch (result.status) {
        case ProjectStatus::Ok: break;
        case ProjectStatus::BadFile:  // wrong signature or version: refused without a message
            m_bBadFile = 1;
            break;
        case ProjectStatus::FormatError:
            DeleteContents();
            ShowMessage(LoadResString(IDS_UNEXPECTED_FORMAT), MB_ICONEXCLAMATION);
            return FALSE;
        default:
            DeleteContents();
            ShowMessage(LoadResString(IDS_FAILED_TO_OPEN_DOC), MB_ICONEXCLAMATION);
            return FALSE;
        }
        if (!m_bBadFile) {
            // Building the screens allocates too; DeleteContents drops those already made, so no
            // partial list remains.
            try {
                TakeRecord(std::move(result.doc));
            } catch (const std::bad_alloc&) {
                DeleteContents();
                ShowMessage(LoadResString(IDS_FAILED_TO_OPEN_DOC), MB_ICONEXCLAMATION);
                return FALSE;
            }
        }
    }
    m_bModified = 0;
    if (m_bBadFile) return FALSE;

    m_strPathName = path;
    m_strFolder = ProjectFolderFromPath(path);
    return TRUE;
}

// Appends to m_listScreens, so the list must be empty on entry; OnOpenDocument sees to that.
void CAutorunDoc::TakeRecord(CAutorunDocRecord&& record) {
    static_cast<CAutorunDocFields&>(*this) = std::move(static_cast<CAutorunDocFields&>(record));
    m_listScreens.reserve(record.m_listScreens.size());
    for (auto& screen : record.m_listScreens) m_listScreens.push_back(std::make_unique<CViewObject>(screen));
}

void CAutorunDoc::DeleteContents() { m_listScreens.clear(); }

// The `::` is needed: without it the name would find this member instead of the free function.
void CAutorunDoc::GetPicturesFolder(std::string& folder) const { folder = ::GetPicturesFolder(m_strFolder); }

int CAutorunDoc::FindScreenByName(const std::string& name) const {
    // Same order as m_listScreens, so a position in this list is also valid for ScreenAt.
    std::vector<const CViewObject*> screens;
    for (const auto& s : m_listScreens) screens.push_back(s.get());
    return ::FindScreenByName(screens, name);
}

CViewObject* CAutorunDoc::ScreenAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_listScreens.size()) return nullptr;
    return m_listScreens[static_cast<size_t>(index)].get();
}
