// Project files come from discs: any bytes must give a result or the format error, never a crash, a hang,
// an out-of-bounds read or a leak. Whatever the reader accepts must write back and read again to the same
// bytes, directly and through the JSON form.
// Each input is read as it is and also after a valid header of version 2.00 or 1.01 (chosen by the first
// byte), as the screen list. Start-up writes seed projects made by the project's own writer into the corpus
// folder, so that the run reaches every record without checked-in binaries: one small project for each graphic
// class (one screen, one object) in versions 2.00 and 1.01, and in the writer's long forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../core/project_fixtures.h"
#include "document/Project.h"
#include "document/ProjectJson.h"
#include "seed_corpus.h"

namespace {

void Check(std::span<const uint8_t> bytes) {
    ProjectReadResult r = ReadProject(bytes);
    if (!r.Ok()) {
        if (!r.doc.m_listScreens.empty()) std::abort();
        return;
    }
    std::vector<uint8_t> canonical = WriteProject(r.doc);
    ProjectReadResult again = ReadProject(canonical);
    if (!again.Ok() || WriteProject(again.doc) != canonical) std::abort();
    if (WriteProject(ProjectFromJson(ProjectToJson(r.doc))) != canonical) std::abort();
}

std::vector<uint8_t> HeaderOnly(int minor) {
    CAutorunDocRecord doc;
    doc.m_nVersionMajor = minor == 0 ? 2 : 1;
    doc.m_nVersionMinor = minor;
    std::vector<uint8_t> b = WriteProject(doc);
    b.resize(b.size() - 2);  // without the empty screen list's count
    return b;
}

// One screen holding every graphic class once (the rich fixture's first screen).
CAutorunDocRecord SeedProject(int major, int minor) {
    CAutorunDocRecord doc = fixtures::RichProject(major, minor);
    doc.m_listScreens.resize(1);
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteSeedCorpus(*argc, *argv, "seed_project_object_", [] {
        std::vector<std::string> seeds;
        auto add = [&](const CAutorunDocRecord& doc, WriteForm form) {
            const std::vector<uint8_t> bytes = WriteProject(doc, form);
            seeds.emplace_back(bytes.begin(), bytes.end());
        };
        for (auto [major, minor] : {std::pair{2, 0}, {1, 1}}) {
            const CAutorunDocRecord rich = SeedProject(major, minor);
            for (const auto& object : rich.m_listScreens[0].m_listObjects) {
                CAutorunDocRecord doc = rich;
                doc.m_listScreens[0].m_listObjects = {object};
                add(doc, WriteForm{});
                if (major == 2) add(doc, WriteForm{true, true, true, true});
            }
        }
        return seeds;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Check(std::span<const uint8_t>(data, size));
    if (size == 0) return 0;
    static const std::vector<uint8_t> header200 = HeaderOnly(0), header101 = HeaderOnly(1);
    std::vector<uint8_t> withHeader = (data[0] & 1) ? header101 : header200;
    withHeader.insert(withHeader.end(), data + 1, data + size);
    Check(withHeader);
    return 0;
}
