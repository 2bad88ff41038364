// vdxdump FILE: prints a project file (.VDX) as JSON on stdout (docs/vdx-json.md describes the form).
// Exit codes: 0 done, 1 the file is refused as the player would refuse it, 2 usage or the file cannot be read.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "document/Project.h"
#include "document/ProjectJson.h"
#include "tools/ToolHelp.h"

namespace {

constexpr const char* kHelp =
    "usage: vdxdump FILE.VDX\n"
    "Prints a project file as JSON (every screen, every object, every stored field; docs/vdx-json.md), which\n"
    "vdxpack turns back into the same bytes. No options.\n"
    "Exit 0 printed, 1 the player would refuse the file (the reason is printed), 2 usage or read error.\n"
    "\n"
    "example: vdxdump disc/MYDISC.VDX > project.json\n";

}  // namespace

int main(int argc, char** argv) {
    if (PrintHelpIfAsked(argc, argv, kHelp)) return 0;
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << "usage: vdxdump FILE.VDX   (vdxdump --help: more)\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "vdxdump: cannot open " << argv[1] << "\n";
        return 2;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::cerr << "vdxdump: cannot read " << argv[1] << "\n";
        return 2;
    }
    ProjectReadResult result = ReadProject(bytes);
    switch (result.status) {
    case ProjectStatus::Ok: {
        // Editors complete and check the JSON against the schema that vdxpack --schema writes beside it.
        nlohmann::ordered_json json{{"$schema", "vdx-project.schema.json"}};
        json.update(ProjectToJson(result.doc));
        std::cout << json.dump(2) << "\n";
        return std::cout.good() ? 0 : 2;
    }
    case ProjectStatus::BadFile:
        std::cerr << "The player refuses this file without a message: " << result.detail << ".\n";
        return 1;
    default:
        std::cerr << ProjectStatusMessage(result.status) << "\n"
                  << "(" << result.detail << ", at byte " << result.errorOffset << ")\n";
        return 1;
    }
}
