// The project document: the header of the project file and its screens, opened once at start-up.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "document/Records.h"

class CViewObject;

class CAutorunDoc : public CAutorunDocFields {
public:
    CAutorunDoc();
    ~CAutorunDoc();
    CAutorunDoc(const CAutorunDoc&) = delete;
    CAutorunDoc& operator=(const CAutorunDoc&) = delete;

    // Opens and reads the project; reports its own errors in message boxes. FALSE when the file could not
    // be opened or read, or was refused (a wrong signature or version is refused without a message).
    int OnOpenDocument(const std::string& path);

    // Deletes every screen (and with them their objects and pictures).
    void DeleteContents();

    // Fills `folder` with the project's Pictures folder ("<folder>Pictures\").
    void GetPicturesFolder(std::string& folder) const;

    // Index of the first screen whose name equals `name` byte for byte, or -1.
    int FindScreenByName(const std::string& name) const;

    // The screen at `index` in file order, or null when there is none.
    CViewObject* ScreenAt(int index) const;

    std::vector<std::unique_ptr<CViewObject>> m_listScreens;
    int m_bBadFile = 0;
    int m_bModified = 0;
    std::string m_strPathName;

private:
    // Builds the runtime screens (and their objects) from what was read.
    void TakeRecord(CAutorunDocRecord&& record);
};
