// vdxpack FILE.json -o OUT.VDX: writes a project file from its JSON form (docs/vdx-json.md).
// The output appears only when everything succeeded: it is written under a temporary name first.
// --form LIST writes the other legal encodings (wide-strings, long-lengths, long-counts, large-tags), for
// testing readers. --schema prints the JSON Schema of the input, --field-reference the field reference in
// Markdown (docs/vdx-project.schema.json and docs/vdx-fields.md are these).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "document/Project.h"
#include "document/ProjectJson.h"
#include "document/ProjectSchema.h"
#include "tools/ToolHelp.h"

namespace {

// Turns one JSON project into the bytes of a project file, or prints the schema or field reference
// to standard output. main handles the printing options first, then gathers paths and encoding
// flags, with ParseForm filling the WriteForm that is later passed to WriteProject. Parsing,
// conversion and serialising all finish in memory before the disk is touched, so refused input
// leaves an existing output as it was. Usage and file errors return 2, refused content 1.
constexpr const char* kHelp =
    "usage: vdxpack FILE.json -o OUT.VDX [--form wide-strings,long-lengths,long-counts,large-tags]\n"
    "       vdxpack --schema | --field-reference\n"
    "Writes a project file from its JSON form (docs/vdx-json.md): missing keys take their class's defaults,\n"
    "styles are resolved; a wrong key or value is refused with its place as a JSON pointer.\n"
    "\n"
    "  -o OUT.VDX          the project file to write (only when everything succeeded)\n"
    "  --form LIST         write the other legal encodings (for testing readers): wide-strings, long-lengths,\n"
    "                      long-counts, large-tags, comma-separated\n"
    "  --schema            print the JSON Schema, for editors (save it as vdx-project.schema.json)\n"
    "  --field-reference   print the reference of every key in Markdown\n"
    "\n"
    "Exit 0 written, 1 the JSON is refused, 2 usage or file error.\n"
    "\n"
    "example: vdxpack project.json -o disc/MYDISC.VDX\n"
    "         vdxpack --schema > vdx-project.schema.json\n";

int Usage() {
    std::cerr << "usage: vdxpack FILE.json -o OUT.VDX [--form wide-strings,long-lengths,long-counts,large-tags]\n"
                 "       vdxpack --schema | --field-reference\n"
                 "(vdxpack --help: options, example)\n";
    return 2;
}

// Sets flags in form without clearing any, so repeated --form options add up. An empty list is
// accepted and changes nothing, but an empty item between commas is refused, as in
// "wide-strings,,large-tags". On false, the flags of earlier items stay set; main then exits
// without using them.
bool ParseForm(const std::string& list, WriteForm& form) {
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ',')) {
        if (item == "wide-strings") form.wideStrings = true;
        else if (item == "long-lengths") form.longLengths = true;
        else if (item == "long-counts") form.longCounts = true;
        else if (item == "large-tags") form.largeTags = true;
        else return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (PrintHelpIfAsked(argc, argv, kHelp)) return 0;
    // Matches only as the sole argument; combined with others, --schema reaches the loop below,
    // which answers with the usage text.
    if (argc == 2 && std::string(argv[1]) == "--schema") {
        std::cout << ProjectJsonSchema().dump(2) << "\n";
        return std::cout.good() ? 0 : 2;
    }
    if (argc == 2 && std::string(argv[1]) == "--field-reference") {
        std::cout << ProjectFieldReference();
        return std::cout.good() ? 0 : 2;
    }
    std::string input, output;
    WriteForm form;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A trailing -o with no value fails this test and, starting with a dash, ends in Usage().
        // A repeated -o keeps the last path, while a second input file is refused.
        if (arg == "-o" && i + 1 < argc) output = argv[++i];
        else if (arg == "--form" && i + 1 < argc) {
            if (!ParseForm(argv[++i], form)) return Usage();
        } else if (!arg.empty() && arg[0] != '-' && input.empty()) input = arg;
        else return Usage();
    }
    if (input.empty() || output.empty()) return Usage();

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "vdxpack: cannot open " << input << "\n";
        return 2;
    }
    std::vector<uint8_t> bytes;
    try {
        nlohmann::ordered_json json = nlohmann::ordered_json::parse(in);
        bytes = WriteProject(ProjectFromJson(json), form);
    } catch (const nlohmann::json::parse_error& e) {
        std::cerr << "vdxpack: " << input << ": not valid JSON (byte " << e.byte << "): " << e.what() << "\n";
        return 1;
    } catch (const ProjectJsonError& e) {
        std::cerr << "vdxpack: " << input << ": at " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "vdxpack: " << input << ": " << e.what() << "\n";
        return 1;
    }

    namespace fs = std::filesystem;
    fs::path target(output);
    fs::path temp = target;
    // Appends to the file name itself, so out/A.VDX gives out/A.VDX.vdxpack-tmp: same folder,
    // which lets the rename below work without crossing file systems.
    temp += ".vdxpack-tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        // Tested after close() so that one check covers a failed open, a short write and a failed
        // final flush.
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            std::cerr << "vdxpack: cannot write " << output << "\n";
            return 2;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        // Reusing ec is harmless here, since the rename's failure has already been decided and the
        // message doesn't print it.
        fs::remove(temp, ec);
        std::cerr << "vdxpack: cannot write " << output << "\n";
        return 2;
    }
    return 0;
}
