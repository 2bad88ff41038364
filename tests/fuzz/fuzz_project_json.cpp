// vdxpack's input is a JSON file written by people: any bytes must give a project or a clear error
// (not valid JSON, or ProjectJsonError with the offending value's pointer), never another exception, a crash
// or a hang. A project it accepts must write, read back and convert again to the same bytes.
// Start-up writes small seeds into the corpus folder: for each graphic class, the JSON form (compact) of a
// project with one screen holding one object of that class (the fixture project's), in versions 2.00 and 1.01.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../core/project_fixtures.h"
#include "document/Project.h"
#include "document/ProjectJson.h"
#include "seed_corpus.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteSeedCorpus(*argc, *argv, "seed_json_object_", [] {
        std::vector<std::string> seeds;
        for (auto [major, minor] : {std::pair{2, 0}, {1, 1}}) {
            const CAutorunDocRecord rich = fixtures::RichProject(major, minor);
            for (const auto& object : rich.m_listScreens[0].m_listObjects) {
                CAutorunDocRecord doc = rich;
                doc.m_listScreens.resize(1);
                doc.m_listScreens[0].m_listObjects = {object};
                seeds.push_back(ProjectToJson(doc).dump());
            }
        }
        return seeds;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    CAutorunDocRecord doc;
    try {
        doc = ProjectFromJson(json);
    } catch (const ProjectJsonError&) {
        return 0;
    }
    const std::vector<uint8_t> bytes = WriteProject(doc);
    ProjectReadResult back = ReadProject(bytes);
    if (!back.Ok() || WriteProject(back.doc) != bytes) std::abort();
    if (WriteProject(ProjectFromJson(ProjectToJson(back.doc))) != bytes) std::abort();
    return 0;
}
