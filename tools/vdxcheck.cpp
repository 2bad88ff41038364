// vdxcheck [--json] PROJECT.VDX: the publisher's check before burning a disc. Resolves every media name
// of every screen and object as the player does (Windows path rules; off Windows the names are matched
// without regard to case, as on a disc), decodes every picture and animated cursor, and reports what is
// broken: missing or wrong-kind media, undecodable pictures, pop-up, animation and node ids that name no
// object on their screen, go-to-screen targets that name no screen, and screens no action can reach.
// Exit codes: 0 nothing broken, 1 something is, 2 usage error or a file the player refuses.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/ProjectCheck.h"

namespace {

using json = nlohmann::json;
using projectcheck::Checker;
using projectcheck::Finding;
using projectcheck::MediaEntry;
using projectcheck::Quoted;

json Id(const std::optional<int32_t>& id) { return id ? json(*id) : json(nullptr); }

void PrintJson(const Checker& c) {
    json media = json::array(), findings = json::array();
    for (const MediaEntry& e : c.Media()) {
        json j = {{"screen", e.screen},      {"object", Id(e.object)}, {"field", e.field},
                  {"name", AnsiToUtf8(e.name)}, {"path", AnsiToUtf8(e.path)}, {"ok", e.ok}};
        if (e.width || e.height) {
            j["width"] = e.width;
            j["height"] = e.height;
        }
        media.push_back(j);
    }
    for (const Finding& f : c.Findings())
        findings.push_back({{"screen", f.screen < 0 ? json(nullptr) : json(f.screen)},
                            {"object", Id(f.object)},
                            {"problem", f.problem}});
    std::cout << json{{"media", media}, {"findings", findings}}.dump(2) << "\n";
}

void PrintText(const Checker& c, const CAutorunDocRecord& doc) {
    for (const Finding& f : c.Findings()) {
        std::string where = "project";
        if (f.screen >= 0) {
            where = "screen " + std::to_string(f.screen) + " " + Quoted(doc.m_listScreens[size_t(f.screen)].m_strName);
            if (f.object) where += ", object " + std::to_string(*f.object);
        }
        std::cout << where << ": " << f.problem << "\n";
    }
    std::cout << c.Media().size() << " media names checked, " << c.Findings().size()
              << (c.Findings().size() == 1 ? " problem" : " problems") << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool asJson = std::erase(args, std::string("--json")) > 0;
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::cerr << "usage: vdxcheck [--json] PROJECT.VDX\n";
        return 2;
    }
    const std::string& path = args[0];
    ProjectReadResult result;
    std::string error;
    if (const int code = projectcheck::ReadProjectFile(path, result, error)) {
        std::cerr << "vdxcheck: " << error << "\n";
        return code;
    }
    Checker checker(result.doc, projectcheck::ProjectFolderOf(path));
    checker.Run();
    if (asJson)
        PrintJson(checker);
    else
        PrintText(checker, result.doc);
    std::cout.flush();
    if (!std::cout) return 2;
    return checker.Findings().empty() ? 0 : 1;
}
