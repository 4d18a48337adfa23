// SPDX-License-Identifier: MIT
// The Windows kit as its users get it: the zip unpacked into a fresh folder, q5t.exe run
// under Wine on the kit's own simulated DLLs, the example host built with MinGW against
// the kit alone and run. The kit is the one Q5T_WINDOWS_KIT names (make
// test-package-windows); without it the tests are skipped.
#include "ChartFiles.h"
#include "Raster.h"
#include "Subprocess.h"
#include "q5sim.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <tiffio.h>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The libraries linked into the kit's programs, whose licences the kit carries in licenses\:
// the file, the library as README.txt names it, a line of the licence's own text.
struct Licence {
    const char* file;
    const char* library;
    const char* text;
};
const Licence Licences[] = {
    {"mingw-w64.txt", "the MinGW-w64 runtime and winpthreads", "mingw-w64-libraries/winpthreads"},
    {"lcms2.txt", "Little CMS", "Marti Maria Saguer"},
    {"libpng.txt", "libpng", "PNG Reference Library License"},
    {"zlib.txt", "zlib", "Jean-loup Gailly and Mark Adler"},
    {"libtiff.txt", "libtiff", "Sam Leffler"},
};

// The DLLs every 32-bit Windows has, which the kit's files may import.
const std::set<std::string> SystemDlls = {"kernel32.dll", "msvcrt.dll",   "setupapi.dll",
                                          "winusb.dll",   "advapi32.dll", "user32.dll"};

} // namespace

class WindowsKitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* kit = std::getenv("Q5T_WINDOWS_KIT");
        if (kit == nullptr || *kit == '\0' || std::string(Q5T_MINGW_CC).empty()) {
            return;
        }
        zip_ = kit;
        folder_ = new TemporaryFolder;
        unpacked_ = RunProcess({Q5T_CMAKE, "-E", "tar", "xf", zip_}, {}, folder_->Path());
        root_ = folder_->File("q5table-" Q5T_VERSION "-win32");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        if (folder_ == nullptr) {
            GTEST_SKIP() << "no kit: Q5T_WINDOWS_KIT names none, or MinGW or Wine is missing";
        }
        ASSERT_EQ(unpacked_.exitCode, 0) << zip_ << "\n" << unpacked_.err;
        q5sim_reset();
    }

    // A program of the kit (or built beside it) under Wine, in `folder`.
    static ProcessResult Wine(const std::vector<std::string>& args, const std::string& folder) {
        std::vector<std::string> argv = {Q5T_WINE};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, {"WINEDEBUG=-all"}, folder);
    }

    static ProcessResult Compile(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {Q5T_MINGW_CC, root_ + "/examples/measure_row.c",
                                         "-I" + root_ + "/include"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv);
    }

    // The simulated chart's first row, as measure_row's arguments.
    static std::vector<std::string> FirstRow() {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        q5sim_chart_row_scan_line(0, 0, &x1, &y1, &x2, &y2);
        std::vector<std::string> args;
        for (double value : {x1, y1, x2, y2}) {
            std::ostringstream text;
            text << value;
            args.push_back(text.str());
        }
        return args;
    }

    static std::string zip_;
    static TemporaryFolder* folder_;
    static ProcessResult unpacked_;
    static std::string root_;
};

std::string WindowsKitTest::zip_;
TemporaryFolder* WindowsKitTest::folder_ = nullptr;
ProcessResult WindowsKitTest::unpacked_;
std::string WindowsKitTest::root_;

TEST_F(WindowsKitTest, HoldsTheKitsFilesAndNoOthers) {
    EXPECT_EQ(fs::path(zip_).filename(), "q5table-" Q5T_VERSION "-win32.zip");
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        if (!entry.is_directory()) {
            files.insert(fs::relative(entry.path(), root_).generic_string());
        }
    }
    // The simulated instrument SDK only in sim\, never beside the driver in bin\.
    std::set<std::string> expected = {"README.txt",           "bin/q5table.dll",
                                      "bin/q5t.exe",          "sim/q5table_sim.dll",
                                      "sim/q5sim.dll",        "sim/ostrel.dll",
                                      "lib/libq5table.dll.a", "lib/q5table.lib",
                                      "include/q5table.h",    "examples/measure_row.c",
                                      "bin/q5chart.dll",      "lib/libq5chart.dll.a",
                                      "include/q5chart.h",    "LICENSE.txt"};
    for (const auto& licence : Licences) {
        expected.insert(std::string("licenses/") + licence.file);
    }
    EXPECT_EQ(files, expected);
}

// What the kit's programs link in, each licence with a line of its own text; the kit's
// README.txt lists each.
TEST_F(WindowsKitTest, CarriesTheLicencesOfWhatItsProgramsLinkIn) {
    const std::string readme = ReadText(root_ + "/README.txt");
    const std::string own = ReadText(root_ + "/LICENSE.txt");
    EXPECT_EQ(own.rfind("MIT License\n", 0), 0u) << own;
    EXPECT_NE(own.find("Copyright (c) the q5table authors"), std::string::npos) << own;
    EXPECT_NE(readme.find("LICENSE.txt          q5table's licence"), std::string::npos) << readme;
    for (const auto& licence : Licences) {
        SCOPED_TRACE(licence.file);
        EXPECT_NE(ReadText(root_ + "/licenses/" + licence.file).find(licence.text),
                  std::string::npos);
        // Its line of README.txt names the library.
        const std::size_t at = readme.find(std::string(" ") + licence.file + " ");
        ASSERT_NE(at, std::string::npos) << readme;
        const std::string line = readme.substr(at, readme.find('\n', at) - at);
        EXPECT_NE(line.find(licence.library), std::string::npos) << line;
    }
}

TEST_F(WindowsKitTest, ImportsOnlySystemDllsAndTheKitsOwnBesideThem) {
    for (const char* file : {"bin/q5t.exe", "bin/q5table.dll", "bin/q5chart.dll",
                             "sim/q5table_sim.dll", "sim/q5sim.dll", "sim/ostrel.dll"}) {
        SCOPED_TRACE(file);
        const fs::path path = fs::path(root_) / file;
        const ProcessResult dump = RunProcess({Q5T_MINGW_OBJDUMP, "-p", path.string()});
        ASSERT_EQ(dump.exitCode, 0) << dump.err;
        std::istringstream lines(dump.out);
        int imports = 0;
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("DLL Name: ");
            if (at == std::string::npos) {
                continue;
            }
            ++imports;
            const std::string dll = line.substr(at + 10);
            const bool own = fs::exists(path.parent_path() / dll);
            EXPECT_TRUE(SystemDlls.count(Lower(dll)) == 1 || own) << dll;
        }
        EXPECT_GT(imports, 0) << dump.out;
    }
}

TEST_F(WindowsKitTest, Q5tTellsItsVersionAndTheLibraryItLoaded) {
    const ProcessResult result = Wine({root_ + "/bin/q5t.exe", "--version"}, root_);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.out.rfind("q5t " Q5T_VERSION "\r\n", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("sim\\q5table_sim.dll\r\n"), std::string::npos) << result.out;
}

TEST_F(WindowsKitTest, DemoOnTheKitsSimulatedTableWritesFilesTheReadersRead) {
    const std::string work = folder_->File("demo");
    fs::create_directories(work);
    const ProcessResult result = Wine({root_ + "/bin/q5t.exe", "demo", "--out", "out"}, work);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("every patch matches"), std::string::npos) << result.out;
    const ChartFiles files(work + "/out/chart.cgats", work + "/out/chart.png");
    files.ExpectCgatsMatchesChart();
    files.ExpectPictureShowsThePatches();
}

// q5t.exe's picture of a CMYK layout goes through the libtiff linked into it: it must be the
// picture the Linux build draws.
TEST_F(WindowsKitTest, LayoutDrawsTheSameSeparatedTiffAsTheLinuxBuild) {
    const std::string target = "CTI1\n\nCOLOR_REP \"CMYK\"\n\nNUMBER_OF_FIELDS 5\n"
                               "BEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K\n"
                               "END_DATA_FORMAT\n\nNUMBER_OF_SETS 6\nBEGIN_DATA\n"
                               "1 0 0 0 0\n2 100 0 0 0\n3 0 100 0 0\n4 0 0 100 0\n"
                               "5 0 0 0 100\n6 20 40 60 10\nEND_DATA\n";
    const std::vector<std::string> args = {"layout", "target.ti1", "--dpi", "60", "--depth", "16"};
    std::vector<Raster> pictures;
    for (const std::string build : {"linux", "windows"}) {
        const std::string work = folder_->File(build);
        fs::create_directories(work);
        std::ofstream(work + "/target.ti1") << target;
        std::vector<std::string> command = args;
        ProcessResult result;
        if (build == "linux") {
            command.insert(command.begin(), std::string(Q5T_BIN_DIR) + "/q5t");
            result = RunProcess(command, {}, work);
        } else {
            command.insert(command.begin(), root_ + "/bin/q5t.exe");
            result = Wine(command, work);
        }
        ASSERT_EQ(result.exitCode, 0) << build << "\n" << result.out << result.err;
        pictures.push_back(ReadTiff(work + "/target.tif"));
    }
    const Raster& onLinux = pictures[0];
    const Raster& underWine = pictures[1];
    ASSERT_GT(onLinux.width, 0);
    EXPECT_EQ(underWine.photometric, PHOTOMETRIC_SEPARATED);
    EXPECT_EQ(underWine.channels, 4);
    EXPECT_EQ(underWine.bits, 16);
    EXPECT_EQ(underWine.dpi, onLinux.dpi);
    EXPECT_EQ(underWine.width, onLinux.width);
    EXPECT_EQ(underWine.height, onLinux.height);
    EXPECT_TRUE(underWine.samples == onLinux.samples);
}

TEST_F(WindowsKitTest, ExampleBuildsAgainstTheKitAloneAndRuns) {
    const std::vector<std::string> row = FirstRow();
    // Linked with each import library; the product, beside its driver, finds no table.
    for (const std::string& library : {std::string("-lq5table"), root_ + "/lib/q5table.lib"}) {
        SCOPED_TRACE(library);
        const std::string program = root_ + "/bin/measure_row.exe";
        const ProcessResult built = Compile({"-L" + root_ + "/lib", library, "-o", program});
        ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
        std::vector<std::string> args = {program};
        args.insert(args.end(), row.begin(), row.end());
        const ProcessResult run = Wine(args, root_ + "/bin");
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_EQ(run.out.rfind("library: ", 0), 0u) << run.out;
        EXPECT_NE(run.err.find("measure_row: no table connected"), std::string::npos) << run.err;
        fs::remove(program);
    }
    // Linked with the simulated build's DLL itself, beside it, it reads the chart's row.
    const std::string program = root_ + "/sim/measure_row.exe";
    const ProcessResult built = Compile({root_ + "/sim/q5table_sim.dll", "-o", program});
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    std::vector<std::string> args = {program};
    args.insert(args.end(), row.begin(), row.end());
    const ProcessResult run = Wine(args, root_ + "/sim");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("patches: " + std::to_string(q5sim_chart_columns(0)) + "\r\n"),
              std::string::npos)
        << run.out;
    fs::remove(program);
}
