#include "objects/AutorunDoc.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "base/FileErrors.h"
#include "base/Handles.h"
#include "base/Messages.h"
#include "document/Project.h"
#include "objects/ViewObject.h"
#include "resources/resource.h"

namespace {

void ReportFileError(DWORD error, const std::string& path) {
    const auto cause = FileErrorCauseFromSystemError(error);
    const std::wstring text = LoadResString(IDS_FILE_ERROR_FIRST + static_cast<UINT>(cause));
    ShowMessage(FormatFileError(text, AnsiToWide(path)), MB_ICONEXCLAMATION);
}

// The file's size; false with the system's error code when it cannot be had.
bool FileSize(HANDLE file, size_t& size, DWORD& error) {
    ULONGLONG bytes = 0;
    if (!FileSizeOf(file, bytes)) {
        error = GetLastError();
        return false;
    }
    // A 32-bit player reads the first 4 GiB of a larger file (what follows the screens is never read) rather
    // than the wrapped remainder.
    size = static_cast<size_t>(std::min<ULONGLONG>(bytes, SIZE_MAX));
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
        const DWORD error = GetLastError();
        DeleteContents();
        ReportFileError(error, path);
        return FALSE;
    }
    DeleteContents();
    m_bModified = 1;

    // The file is pulled through the reader's window as it is parsed, never held whole next to its records.
    size_t size = 0;
    DWORD error = 0;
    if (!FileSize(file.get(), size, error)) {
        file.reset();
        DeleteContents();
        ReportFileError(error, path);
        return FALSE;
    }

    if (size != 0) {
        bool readFailed = false;
        ProjectReadResult result = ReadProject(size, [&](uint8_t* out, size_t n) -> size_t {
            DWORD got = 0;
            if (!ReadFile(file.get(), out, static_cast<DWORD>(std::min<size_t>(n, 1u << 20)), &got, nullptr)) {
                error = GetLastError();
                readFailed = true;
                return 0;
            }
            return got;
        });
        file.reset();
        if (readFailed) {  // the system's reason, as for a file that cannot be opened
            DeleteContents();
            ReportFileError(error, path);
            return FALSE;
        }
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

void CAutorunDoc::TakeRecord(CAutorunDocRecord&& record) {
    static_cast<CAutorunDocFields&>(*this) = std::move(static_cast<CAutorunDocFields&>(record));
    m_listScreens.reserve(record.m_listScreens.size());
    for (auto& screen : record.m_listScreens) {
        m_listScreens.push_back(std::make_unique<CViewObject>(screen));
        screen = CViewObjectRecord{};  // each record freed once copied: the project is never held twice
    }
}

void CAutorunDoc::DeleteContents() { m_listScreens.clear(); }

void CAutorunDoc::GetPicturesFolder(std::string& folder) const { folder = ::GetPicturesFolder(m_strFolder); }

int CAutorunDoc::FindScreenByName(const std::string& name) const {
    for (size_t i = 0; i < m_listScreens.size(); ++i)
        if (m_listScreens[i]->m_strName == name) return static_cast<int>(i);  // byte for byte, first match
    return -1;
}

CViewObject* CAutorunDoc::ScreenAt(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_listScreens.size()) return nullptr;
    return m_listScreens[static_cast<size_t>(index)].get();
}
