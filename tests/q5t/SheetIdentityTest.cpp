// SPDX-License-Identifier: MIT
// read-chart and teach on the simulated table when the sheet on it is not the one taught:
// slid, turned, another layout's, a mirrored placement; and no refusal of the right sheet
// through an instrument's noise.
#include "ChartFixtures.h"
#include "Charts/Files/LayoutFile.h"
#include "Charts/Files/MeasurementFile.h"
#include "Charts/Model/SheetCode.h"
#include "Charts/Table/TableUnits.h"
#include "Output/Numbers.h"
#include "Q5tFixture.h"
#include "q5sim.h"

#include <filesystem>
#include <fstream>
#include <random>

using namespace Varneth::Charts;
using namespace Varneth::Tools::q5t;

namespace {

class SheetIdentityTest : public Q5tFixture {
protected:
    void SetUp() override {
        Q5tFixture::SetUp();
        chart_ = MakeLayout("chart", 1);
        other_ = MakeLayout("other", 2);
        placement_ = folder_.File("chart.placement");
        out_ = folder_.File("chart.ti3");
        Lay(chart_);
        const Outcome taught = Teach();
        ASSERT_EQ(taught.exitCode, 0) << taught.err;
    }

    // q5t layout of a target of `patches` random RGB patches: by default three strips of 25 on
    // A4, a code strip.
    std::string MakeLayout(const std::string& name, unsigned seed, int patches = 60,
                           const std::string& paper = "A4") {
        const std::string target = folder_.File(name + ".ti1");
        std::ofstream file(target);
        file << "CTI1\nCOLOR_REP \"RGB\"\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R "
                "RGB_G RGB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS "
             << patches << "\nBEGIN_DATA\n";
        std::mt19937 random(seed);
        for (int i = 0; i < patches; ++i) {
            file << i + 1 << " " << random() % 101 << " " << random() % 101 << " " << random() % 101
                 << "\n";
        }
        file << "END_DATA\n";
        file.close();
        const Outcome laid =
            Run({"layout", target, "--out", folder_.File(name), "--min-de", "0", "--paper", paper});
        EXPECT_EQ(laid.exitCode, 0) << laid.err;
        return folder_.File(name + ".cgats");
    }

    void Lay(const std::string& layout, const std::string& placement = "100,100,0") {
        const Outcome laid = Run({"--sim-chart", layout, "--sim-placement", placement, "home"});
        ASSERT_EQ(laid.exitCode, 0) << laid.err;
    }

    Outcome Teach() {
        return Run({"teach", "--layout", chart_, "--from-simulator", "--out", placement_});
    }

    Outcome Read(std::vector<std::string> before = {}, std::vector<std::string> after = {}) {
        before.insert(before.end(),
                      {"read-chart", "--layout", chart_, "--placement", placement_, "--out", out_});
        before.insert(before.end(), after.begin(), after.end());
        return Run(before);
    }

    static std::string Sets(const std::string& path) {
        const std::string text = ReadText(path);
        return text.substr(text.find("NUMBER_OF_FIELDS"));
    }

    std::string chart_, other_, placement_, out_;
};

} // namespace

TEST_F(SheetIdentityTest, ASheetThatIsNotTheOneTaughtIsNeverRead) {
    const std::string slid = "q5t: the sheet lies 10 mm from where it was taught: teach it again";
    struct Case {
        const char* what;
        std::vector<std::string> lay; // global options that lay the sheet otherwise
        std::string says;
    };
    const Case cases[] = {
        // Moved on the table without being printed again.
        {"slid one patch along the strips", {"--sim-placement", "110,100,0"}, slid},
        {"slid one patch back", {"--sim-placement", "90,100,0"}, slid},
        {"slid 9 mm across the strips",
         {"--sim-placement", "100,109,0"},
         "q5t: the sheet lies 9 mm from where it was taught: teach it again"},
        {"slid 6 mm along and across",
         {"--sim-placement", "106,106,0"},
         "q5t: the sheet lies 8 mm from where it was taught: teach it again"},
        {"turned by 180 degrees",
         {"--sim-placement", "397,310,180"},
         "q5t: the sheet lies turned by 180 degrees from where it was taught: turn it back, or "
         "teach it again"},
        // Printed from another target of the same geometry and laid where this one was.
        {"another layout's sheet",
         {"--sim-chart", other_, "--sim-placement", "100,100,0"},
         "q5t: the sheet on the table belongs to another layout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome refused = Read(c.lay);
        EXPECT_EQ(refused.exitCode, 1) << refused.err;
        EXPECT_NE(refused.err.find(c.says + "\n"), std::string::npos) << refused.err;
        // Nothing of it is kept: no measurement file, no picture of a read, no lock.
        EXPECT_FALSE(std::filesystem::exists(out_));
        EXPECT_FALSE(std::filesystem::exists(out_ + ".lock"));
        EXPECT_FALSE(std::filesystem::exists(folder_.File("chart.read.png")));
        Lay(chart_);
    }
    // Back where it was taught, the sheet is read.
    const Outcome read = Read();
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.err.find("warning"), std::string::npos) << read.err;
}

// Two A5 sheets of one chart side by side: the sheet taught as sheet 2 is replaced by sheet 1
// of the same chart, which the read names; sheet 2 laid back is read.
TEST_F(SheetIdentityTest, AnotherSheetOfTheSameChartIsNamedAndNeverRead) {
    const std::string two = MakeLayout("two", 3, 240, "A5");
    ASSERT_EQ(LayoutFile::ReadSheets(two).Count(), 2);
    const Outcome laid =
        Run({"--sim-chart", two, "--sim-sheet", "1@20,30,0", "--sim-sheet", "2@330,30,0", "home"});
    ASSERT_EQ(laid.exitCode, 0) << laid.err;
    const std::string placement = folder_.File("two-2.placement");
    const Outcome taught =
        Run({"teach", "--layout", two, "--sheet", "2", "--from-simulator", "--out", placement});
    ASSERT_EQ(taught.exitCode, 0) << taught.err;
    const std::string out = folder_.File("two.ti3");
    const std::vector<std::string> read = {"read-chart",  "--layout", two,     "--sheet", "2",
                                           "--placement", placement,  "--out", out};
    // Sheet 1 lies where sheet 2 was taught (and sheet 2 elsewhere).
    std::vector<std::string> swapped = {"--sim-chart", two,           "--sim-sheet",
                                        "2@20,30,0",   "--sim-sheet", "1@330,30,0"};
    swapped.insert(swapped.end(), read.begin(), read.end());
    const Outcome refused = Run(swapped);
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_NE(refused.err.find(
                  "q5t: the sheet on the table is sheet 1 of two.cgats; this read wants sheet 2\n"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    // Laid back where it was taught, sheet 2 is read into the chart's file.
    std::vector<std::string> back = {"--sim-chart", two,           "--sim-sheet",
                                     "1@20,30,0",   "--sim-sheet", "2@330,30,0"};
    back.insert(back.end(), read.begin(), read.end());
    const Outcome again = Run(back);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(ReadText(out).find("\nSTRIPS_BY_SHEET\t\"2: A-"), std::string::npos);
}

TEST_F(SheetIdentityTest, TeachingRefusesAMirroredPlacementAndPointsTheSheetDoesNotFit) {
    const ChartLayout layout = LayoutFile::Read(chart_);
    const auto teaching = layout.TeachingPatches();
    std::array<Point, 3> on{};
    for (int i = 0; i < 3; ++i) {
        const ChartPoint centre = layout.Centre(*teaching[i]);
        ASSERT_EQ(q5sim_chart_to_table(0, centre.x, centre.y, &on[i].x, &on[i].y), 0);
    }
    const auto corners = [](const std::array<Point, 3>& points) {
        std::vector<std::string> args = {"--corners"};
        for (const Point& p : points) {
            args.push_back(FormatFixed(p.x, 2) + "," + FormatFixed(p.y, 2));
        }
        return args;
    };
    // The last strip's first patch on the other side of the first strip: a sheet face down.
    const std::array<Point, 3> mirrored = {on[0], on[1], Point{on[2].x, 2 * on[0].y - on[2].y}};
    std::vector<std::string> args = {"read-chart", "--layout", chart_, "--out", out_};
    std::vector<std::string> more = corners(mirrored);
    args.insert(args.end(), more.begin(), more.end());
    const Outcome refused = Run(args);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("q5t: the taught patches lie mirrored: C1 is on the other side of "
                               "the line from A1 to A25 than on the chart"),
              std::string::npos)
        << refused.err;
    // Every point a patch on: the distances fit, the code strip is not where they put it.
    args = {"read-chart", "--layout", chart_, "--out", out_};
    more = corners(
        {Point{on[0].x + 10, on[0].y}, Point{on[1].x + 10, on[1].y}, Point{on[2].x + 10, on[2].y}});
    args.insert(args.end(), more.begin(), more.end());
    const Outcome off = Run(args);
    EXPECT_EQ(off.exitCode, 1);
    EXPECT_NE(off.err.find("q5t: the sheet lies 10 mm from where it was taught: teach it again\n"),
              std::string::npos)
        << off.err;
    EXPECT_FALSE(std::filesystem::exists(out_));
}

TEST_F(SheetIdentityTest, ASlidSheetCompletesNoFileUntilItIsTaughtAgain) {
    // What the sheet reads as where it lies: the file a read that nothing disturbed writes.
    const std::string reference = folder_.File("reference.ti3");
    ASSERT_EQ(Read({}, {"--out", reference}).exitCode, 0);

    // Strip B read off by a patch (a reference that expects its colours one patch on): read
    // again, never kept; the file holds strip A alone.
    const ChartLayout layout = LayoutFile::Read(chart_);
    const std::string shifted = folder_.File("shifted.cgats");
    {
        std::ofstream file(shifted);
        file << "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A "
                "LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS "
             << layout.TargetPatches() << "\nBEGIN_DATA\n";
        for (const ChartPatch& patch : layout.Patches()) {
            const int next = (patch.index + 1) % layout.PatchesInStrip(patch.strip);
            const ChartPatch& from = patch.strip == 1 ? layout.At(1, next) : patch;
            const std::array<double, 3> lab = PrintersLab(from.device);
            file << patch.id << " " << FormatFixed(lab[0], 3) << " " << FormatFixed(lab[1], 3)
                 << " " << FormatFixed(lab[2], 3) << "\n";
        }
        file << "END_DATA\n";
    }
    const Outcome partial = Read({}, {"--reference", shifted});
    EXPECT_EQ(partial.exitCode, 1) << partial.err;
    EXPECT_NE(partial.err.find("q5t: the read stopped at strip B: mean dE00 "), std::string::npos)
        << partial.err;
    MeasurementConditions conditions;
    const auto strips = [&] {
        return MeasurementFile::CompleteStrips(layout,
                                               MeasurementFile::Read(out_, layout, conditions));
    };
    ASSERT_EQ(strips(), (std::vector<bool>{true, false, false}));
    const std::string kept = ReadText(out_);

    // The sheet slides a patch along: a resume reads nothing of it and completes nothing.
    const Outcome slid = Read({"--sim-placement", "110,100,0"}, {"--resume"});
    EXPECT_EQ(slid.exitCode, 1);
    EXPECT_NE(slid.err.find("q5t: the sheet lies 10 mm from where it was taught: teach it "
                            "again\n"),
              std::string::npos)
        << slid.err;
    EXPECT_EQ(ReadText(out_), kept);
    EXPECT_EQ(Read({}, {"--resume"}).exitCode, 1);
    EXPECT_EQ(ReadText(out_), kept);

    // Taught again where it lies now, the resume reads the rest: the file an undisturbed read
    // writes (no noise: every patch reads as it is printed wherever it lies).
    const Outcome taught = Teach();
    ASSERT_EQ(taught.exitCode, 0) << taught.err;
    const Outcome resumed = Read({}, {"--resume"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(strips(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Sets(out_), Sets(reference));
}

TEST_F(SheetIdentityTest, TheRightSheetIsNeverRefusedThroughTheInstrumentsNoise) {
    // Teaching checks the sheet right after it, and nothing else reads: through an
    // instrument's noise of 0.3 dE the sheet is this one, where it was taught.
    for (int seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const Outcome taught = Run({"--sim-noise", "0.3," + std::to_string(seed), "teach",
                                    "--layout", chart_, "--from-simulator", "--out", placement_});
        EXPECT_EQ(taught.exitCode, 0) << taught.err;
        EXPECT_EQ(taught.err, "");
    }
    // A read gets past the check to the strips (which the noise may split into more patches
    // than they hold, a failure of their own).
    for (int seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        const Outcome read = Read({"--sim-noise", "0.3," + std::to_string(seed)},
                                  {"--force", "--no-calibrate", "--retries", "0"});
        EXPECT_EQ(read.err.find("the sheet"), std::string::npos) << read.err;
        EXPECT_EQ(read.err.find("code strip"), std::string::npos) << read.err;
        EXPECT_TRUE(read.exitCode == 0 || read.err.find("patches recognised") != std::string::npos)
            << read.err;
    }
}

TEST_F(SheetIdentityTest, InProcessesOfTheirOwnASheetMovedBetweenThemIsRefusedUntilTaughtAgain) {
    // Each command a q5t process of its own on the world the last one left.
    const std::vector<std::string> state = {"Q5SIM_STATE=" + folder_.File("table")};
    const auto q5t = [&](std::vector<std::string> args) {
        args.insert(args.begin(), Q5tExecutable());
        return RunProcess(args, state);
    };
    const std::string out = folder_.File("processes.ti3");
    const std::vector<std::string> read = {"read-chart", "--layout", chart_, "--placement",
                                           placement_,   "--out",    out};
    const ProcessResult laid = q5t({"--sim-chart", chart_, "--sim-placement", "100,100,0", "teach",
                                    "--layout", chart_, "--from-simulator", "--out", placement_});
    ASSERT_EQ(laid.exitCode, 0) << laid.err;
    EXPECT_NE(laid.out.find("checking the sheet's code strip: the head moves\n"), std::string::npos)
        << laid.out;

    // The sheet moved by a patch without being printed again.
    std::vector<std::string> moved = {"--sim-placement", "110,100,0"};
    moved.insert(moved.end(), read.begin(), read.end());
    const ProcessResult refused = q5t(moved);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "q5t: the sheet lies 10 mm from where it was taught: teach it again\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    // Taught again, the resume reads the whole sheet.
    ASSERT_EQ(q5t({"teach", "--layout", chart_, "--from-simulator", "--out", placement_}).exitCode,
              0);
    std::vector<std::string> resume = read;
    resume.push_back("--resume");
    const ProcessResult resumed = q5t(resume);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_NE(ReadText(out).find("\nSTRIPS_READ\t\"3 of 3\"\n"), std::string::npos);
}
