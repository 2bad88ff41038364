// bench_project_read [MB]: writes a synthetic project of about MB megabytes (default 50), then times reading
// its bytes from the file (the floor) against parsing them into records, in the same run, and the peak
// memory of a fresh process that reads and parses the file (getrusage), against the file's size: once with
// the whole file in memory, once pulled through the reader's window as the player reads it.
// Prints figures; never fails on speed or memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/Project.h"

namespace {

using Clock = std::chrono::steady_clock;

// One screen as an authoring tool would write it: shapes, region parts, pictures, buttons, texts, motion
// paths with nodes and animated icons, with file names and texts of ordinary lengths.
CViewObjectRecord SyntheticScreen(int screenNo) {
    CViewObjectRecord s;
    s.m_strName = "Screen " + std::to_string(screenNo);
    s.m_rcWindow = {0, 0, 800, 600};
    s.m_strBackground = "background_" + std::to_string(screenNo % 7) + ".jpg";
    s.m_strEnterSound = "enter.wav";
    // Ids run on across all the add() calls below, so their order fixes them: 6 rounded rectangles
    // take 0 to 5, 2 polygons 6 and 7, and the 10 pictures 8 to 17.
    int id = 0;
    // Each kind starts again at i = 0, so its objects step diagonally from the corner: i = 3 gives
    // bounds {30, 60, 150, 100}. fill runs after the id and bounds are set and may override them.
    auto add = [&](ArchiveClass cls, int count, auto&& fill) {
        for (int i = 0; i < count; ++i) {
            CGraphicObjectRecord o = MakeGraphicObjectRecord(cls);
            o.m_nID = id++;
            o.m_rcBounds = {10 * i, 20 * i, 10 * i + 120, 20 * i + 40};
            fill(o, i);
            s.m_listObjects.push_back(std::move(o));
        }
    };
    add(ArchiveClass::GraphicRoundRect, 6, [](CGraphicObjectRecord& o, int i) {
        o.m_nKind = 2;
        o.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {120 + i, 40}});
    });
    add(ArchiveClass::GraphicPolygon, 2, [](CGraphicObjectRecord& o, int i) {
        o.m_nKind = 1;
        o.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {300, 10}, {310, 200}, {150, 260}, {5, 190}, {i, 90}});
    });
    add(ArchiveClass::GraphicImage, 10, [](CGraphicObjectRecord& o, int i) {
        o.m_strPicture = "photo_" + std::to_string(i) + "_large.bmp";
    });
    add(ArchiveClass::ControlButton, 10, [](CGraphicObjectRecord& o, int i) {
        o.m_strPicture = "button_" + std::to_string(i) + ".bmp";
        o.m_strPicture2 = "button_" + std::to_string(i) + "_hi.bmp";
        o.m_strPicture3 = "button_" + std::to_string(i) + "_down.bmp";
        o.m_strText = "Chapter " + std::to_string(i);
        o.m_strHoverSound = "hover.wav";
        o.m_strClickSound = "click.wav";
        o.m_strTarget = "Screen " + std::to_string(i + 1);
        o.m_nAction = 3;
    });
    add(ArchiveClass::GraphicText, 6, [](CGraphicObjectRecord& o, int i) {
        o.m_strText = "A line of text that describes item number " + std::to_string(i);
    });
    add(ArchiveClass::GraphicSpline, 3, [](CGraphicObjectRecord& o, int i) {
        o.m_nKind = 5;
        o.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {80, 40}, {160, 0}, {240, 60}, {320, 10}, {400, 50}});
        for (int n = 0; n < 6; ++n) {
            CNodeSplineRecord node;
            // Nodes 0 to 5 name ids 8 to 13, the first six pictures. This holds only while exactly
            // eight objects are added before the pictures.
            node.m_nObjectID = 8 + n;
            node.m_strSound = n == 0 ? "whoosh.wav" : "";
            node.m_dTangentX = 0.5 * n;
            o.m_pNodes.push_back(node);
        }
        o.m_bAutoStart = i == 0;
    });
    add(ArchiveClass::GraphicAniIcon, 3, [](CGraphicObjectRecord& o, int) {
        o.m_strAniFile = "spinner.ani";
        o.m_bLoop = 1;
    });
    return s;
}

// Sizes the buffer from the end position and fills it with a single read, so the path must name an
// existing, seekable file.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    std::vector<uint8_t> bytes(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

// ru_maxrss is a high-water mark that does not drop when memory is freed, and Linux gives it in
// units of 1024 bytes. Two ways of reading can therefore be compared only in separate processes.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The player's way: the file pulled through the reader's window, never whole in memory.
ProjectReadResult ReadStreamed(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return ProjectReadResult{ProjectStatus::OpenFailed};
    // ReadProject takes the total size before it pulls any bytes, so the size is found first and
    // the position is put back to the start.
    std::fseek(f, 0, SEEK_END);
    const size_t size = size_t(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    // The callback borrows f, so the file is closed only after ReadProject has returned. A short
    // fread is passed on as the smaller count.
    ProjectReadResult r = ReadProject(size, [f](uint8_t* out, size_t n) { return std::fread(out, 1, n, f); });
    std::fclose(f);
    return r;
}

// In a fresh process: read and parse once (whole file in memory, or streamed), then report the peak
// resident size and the size before.
int MeasureMemory(const std::string& mode, const std::string& path) {
    long before = PeakKilobytes();
    // Declared outside the branches so that the parsed records are still alive when the second
    // figure is taken.
    ProjectReadResult r;
    if (mode == "whole") {
        // The buffer is freed at the end of this block, yet the later figure still includes it,
        // because the peak is kept.
        std::vector<uint8_t> bytes = ReadFile(path);
        r = ReadProject(bytes);
    } else {
        r = ReadStreamed(path);
    }
    long after = PeakKilobytes();
    // main reads these three numbers back with fscanf, so their order and format must match there.
    // A failed parse is reported by the last number, not by the exit code.
    std::printf("%ld %ld %d\n", before, after, r.Ok() ? 1 : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The program starts itself again with these arguments for the memory figures. This test comes
    // first so that the child builds no synthetic project, which would raise its peak.
    if (argc == 4 && std::string(argv[1]) == "--measure") return MeasureMemory(argv[2], argv[3]);
    double targetMb = argc > 1 ? std::atof(argv[1]) : 50.0;

    CAutorunDocRecord doc;
    doc.m_nVersionMajor = 2;
    doc.m_dwSystems = 0x7F;
    doc.m_strIconFile = "app.ico";
    // A project with one screen is serialised just to learn how many bytes a screen takes. At
    // 10,000 bytes, for example, a 50 MB target gives 5,000 screens. A target of zero or less
    // still gives one.
    const size_t screenBytes = WriteProject([] {
        CAutorunDocRecord one;
        one.m_nVersionMajor = 2;
        one.m_listScreens.push_back(SyntheticScreen(0));
        return one;
    }()).size();
    const int screens = std::max(1, int(targetMb * 1e6 / double(screenBytes)));
    for (int i = 0; i < screens; ++i) doc.m_listScreens.push_back(SyntheticScreen(i));
    std::vector<uint8_t> file = WriteProject(doc);
    // The records are dropped here and the serialised bytes below, so neither is held during the
    // timed runs.
    doc = CAutorunDocRecord{};
    const std::string path = (std::filesystem::temp_directory_path() / ("bench_project_" + std::to_string(getpid()) + ".vdx")).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // Later figures use the real size, as the screen count is only an estimate: longer screen
    // numbers make longer names.
    const double mb = double(file.size()) / 1e6;
    // Swapping with an empty vector releases the storage, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(file);
    // The 40 is the sum of the counts in SyntheticScreen (6 + 2 + 10 + 10 + 6 + 3 + 3) and must
    // change with them.
    std::printf("synthetic project: %.1f MB, %d screens of 40 objects\n", mb, screens);

    double bestRead = 1e9, bestParse = 1e9, bestStream = 1e9;
    bool ok = true;
    // The fastest of three runs is kept for each figure, which leaves out runs slowed by other
    // work. The best read and the best parse may come from different runs.
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        std::vector<uint8_t> bytes = ReadFile(path);
        auto t1 = Clock::now();
        ProjectReadResult r = ReadProject(bytes);
        auto t2 = Clock::now();
        // A good status is not enough: the number of screens must match too, and one bad run marks
        // the whole result as failed.
        ok = ok && r.Ok() && int(r.doc.m_listScreens.size()) == screens;
        bestRead = std::min(bestRead, std::chrono::duration<double>(t1 - t0).count());
        bestParse = std::min(bestParse, std::chrono::duration<double>(t2 - t1).count());
        auto t3 = Clock::now();
        ProjectReadResult streamed = ReadStreamed(path);
        ok = ok && streamed.Ok() && int(streamed.doc.m_listScreens.size()) == screens;
        // The clock stops before streamed is destroyed, so freeing the records is not counted.
        bestStream = std::min(bestStream, std::chrono::duration<double>(Clock::now() - t3).count());
    }
    std::printf("read file bytes: %8.1f MB/s (%.3f s)\n", mb / bestRead, bestRead);
    std::printf("parse records:   %8.1f MB/s (%.3f s)  %s\n", mb / bestParse, bestParse, ok ? "" : "(PARSE FAILED)");
    std::printf("parse / read time: %.2f\n", bestParse / bestRead);
    std::printf("streamed read+parse: %6.1f MB/s (%.3f s) = %.2f x (read + parse)\n", mb / bestStream, bestStream,
                bestStream / (bestRead + bestParse));

    // The link is resolved here because popen runs the command through a shell, where /proc/self
    // would mean another process.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const char* mode : {"whole", "stream"}) {
        // The quotes keep paths with spaces whole, so that the child sees exactly the four
        // arguments main tests for.
        FILE* child = popen(("\"" + self + "\" --measure " + mode + " \"" + path + "\"").c_str(), "r");
        long before = 0, after = 0;
        int parsed = 0;
        // The figures count only if all three numbers arrive; a child that fails to start or dies
        // early is reported as not measured.
        if (child && std::fscanf(child, "%ld %ld %d", &before, &after, &parsed) == 3) {
            std::printf("peak memory (fresh process, %s file): %.1f MB = %.2f x file size (process base %.1f MB)%s\n",
                        mode, double(after) / 1e3 * 1.024, double(after) * 1024.0 / (mb * 1e6),
                        double(before) * 1.024 / 1e3, parsed ? "" : " (PARSE FAILED)");
        } else {
            std::printf("peak memory (%s file): not measured\n", mode);
        }
        // pclose waits for the child to end, so the two measurements do not overlap and the file
        // is removed only after both have read it.
        if (child) pclose(child);
    }
    std::filesystem::remove(path);
    return 0;
}
