// vdxpack's input is a JSON file written by people: any bytes must give a project or a clear error
// (not valid JSON, or ProjectJsonError with the offending value's pointer), never another exception, a crash
// or a hang. A project it accepts must write, read back and convert again to the same bytes.
// Start-up writes the JSON forms of the fixture projects into the corpus folder as seeds.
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
    WriteSeedCorpus(*argc, *argv, "seed_json_", [] {
        return std::vector<std::string>{ProjectToJson(fixtures::RichProject(2, 0)).dump(1),
                                        ProjectToJson(fixtures::RichProject(1, 1)).dump(1)};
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
