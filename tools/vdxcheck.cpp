// vdxcheck [--json] PROJECT.VDX: the publisher's check before burning a disc. Resolves every media name
// of every screen and object, the windows' icon and the files behind "run a program" and "open a document"
// as the player does (Windows path rules; off Windows the names are matched without regard to case, as on a
// disc), decodes every picture and animated cursor, and reports what is broken: missing or wrong-kind media
// and action targets (with the nearest existing name when one is close), undecodable pictures, pop-up,
// animation and node ids that name no object on their screen, go-to-screen targets that name no screen,
// screens no action can reach; and as warnings the likely slips: unknown action codes, buttons without an
// action, ids and screen names used twice (errors when something looks them up), drawn curves with fewer nodes
// than points, programs a Windows the disc runs on cannot start (read from their headers), texts in UTF-8
// without the mark that says so; as notes documents a bare Windows has no program for, and addresses.
// Every finding names its screen (index, name) and object (index, class, kind, text or picture, id).
// Exit codes: 0 no errors (warnings may be printed), 1 errors, 2 usage error or a file the player refuses.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/ProjectCheck.h"
#include "tools/ToolHelp.h"

namespace {

using json = nlohmann::json;
using projectcheck::Checker;
using projectcheck::Finding;
using projectcheck::MediaEntry;
using projectcheck::Severity;

json ScreenJson(const CAutorunDocRecord& doc, int screen) {
    if (screen < 0) return nullptr;
    return {{"index", screen}, {"name", AnsiToUtf8(doc.m_listScreens[size_t(screen)].m_strName)}};
}

json ObjectJson(const CAutorunDocRecord& doc, int screen, const std::optional<int>& object) {
    if (screen < 0 || !object) return nullptr;
    const CGraphicObjectRecord& o = doc.m_listScreens[size_t(screen)].m_listObjects[size_t(*object)];
    json j = {{"index", *object}, {"class", std::string(ArchiveClassName(o.m_classId))}, {"kind", o.m_nKind}};
    if (const std::string label = projectcheck::ObjectLabel(o); !label.empty()) j["label"] = label;
    j["id"] = o.m_nID == -1 ? json(nullptr) : json(o.m_nID);
    return j;
}

void PrintJson(const Checker& c, const CAutorunDocRecord& doc) {
    json media = json::array(), findings = json::array();
    for (const MediaEntry& e : c.Media()) {
        json j = {{"screen", ScreenJson(doc, e.screen)},
                  {"object", ObjectJson(doc, e.screen, e.object)},
                  {"field", e.field},
                  {"name", AnsiToUtf8(e.name)},
                  {"path", AnsiToUtf8(e.path)},
                  {"ok", e.ok}};
        if (e.width || e.height) {
            j["width"] = e.width;
            j["height"] = e.height;
        }
        media.push_back(j);
    }
    for (const Finding& f : c.Findings()) {
        json j = {{"severity", projectcheck::SeverityWord(f.severity)},
                  {"screen", ScreenJson(doc, f.screen)},
                  {"object", ObjectJson(doc, f.screen, f.object)},
                  {"field", f.field.empty() ? json(nullptr) : json(f.field)},
                  {"problem", f.problem},
                  {"line", projectcheck::FindingLine(doc, f)}};
        if (!f.suggestion.empty()) j["suggestion"] = AnsiToUtf8(f.suggestion);
        findings.push_back(j);
    }
    std::cout << json{{"media", media}, {"findings", findings}}.dump(2) << "\n";
}

constexpr const char* kHelp =
    "usage: vdxcheck [--json] PROJECT.VDX\n"
    "The check before burning a disc: every media name, the windows' icon and every program or document an\n"
    "action starts, resolved and decoded as the player does (names without regard to letter case, the player\n"
    "beside the project); ids, go-to targets, screens no action reaches; programs the disc's systems cannot\n"
    "start, texts in UTF-8 without their mark, documents a bare Windows cannot open. One line per finding\n"
    "(error, warning, info), naming the screen and the object, with the name meant for a misspelled one.\n"
    "\n"
    "  --json   the media checked and the findings as JSON\n"
    "\n"
    "Exit 0 no errors, 1 errors, 2 usage error or a file the player refuses.\n"
    "\n"
    "example: vdxcheck disc/MYDISC.VDX\n";

void PrintText(const Checker& c, const CAutorunDocRecord& doc) {
    for (const Finding& f : c.Findings()) std::cout << projectcheck::FindingLine(doc, f) << "\n";
    std::cout << projectcheck::Summary(c) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (PrintHelpIfAsked(argc, argv, kHelp)) return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool asJson = std::erase(args, std::string("--json")) > 0;
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::cerr << "usage: vdxcheck [--json] PROJECT.VDX   (vdxcheck --help: more)\n";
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
        PrintJson(checker, result.doc);
    else
        PrintText(checker, result.doc);
    std::cout.flush();
    if (!std::cout) return 2;
    return checker.Errors() == 0 ? 0 : 1;
}
