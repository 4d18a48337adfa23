// SPDX-License-Identifier: MIT
// From a target generator's target to an ICC profile, as a user of the table goes: targen
// makes the target, q5t lays it out, the simulated table holds the printed chart turned by a
// degree with the instrument's noise on, q5t teaches and reads it, colprof builds the profile
// and profcheck says how well it fits the measurements. The profile must also predict the
// simulated printer's colour for device values that were not on the chart. And spec2cie,
// computing CIELAB from the measurement file's spectra, must find the file's own colours.
#include "Charts/Files/It8Document.h"
#include "Subprocess.h"
#include "q5sim.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <lcms2.h>
#include <random>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

const char* const Tools[] = {"targen", "colprof", "profcheck", "spec2cie"};

// The tool's path on PATH; "" when it is not there.
std::string Find(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / tool;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return "";
}

struct Space {
    const char* name;
    const char* targenDevice; // targen -d: 2 RGB print, 4 CMYK
    int channels;
    cmsUInt32Number lcmsFormat;
    int q5simSpace;
};

// The steps of the chain in a work folder of their own.
class ChainSteps {
public:
    // Runs a program in the work folder (the simulated table's state kept there); its
    // failure fails the test with what it said.
    std::string Step(std::vector<std::string> argv) {
        const std::string tool = argv[0];
        if (tool == "q5t") {
            argv[0] = std::string(Q5T_BIN_DIR) + "/q5t";
        } else {
            argv[0] = Find(tool);
        }
        const ProcessResult result =
            RunProcess(argv, {"Q5SIM_STATE=" + folder_.File("table")}, folder_.Path());
        EXPECT_EQ(result.exitCode, 0) << tool << ":\n" << result.out << result.err;
        return result.out + result.err;
    }

    // A target of `patches` made by targen, laid out by q5t, printed and laid on the simulated
    // table turned by a degree, with the instrument's noise on, taught and read into
    // chart.ti3 (`targen` given `more` besides); what read-chart said.
    std::string ReadChart(const Space& space, int patches,
                          const std::vector<std::string>& more = {}) {
        std::vector<std::string> targen = {"targen", "-v0", std::string("-d") + space.targenDevice,
                                           "-f" + std::to_string(patches)};
        targen.insert(targen.end(), more.begin(), more.end());
        targen.push_back("target");
        Step(targen);
        Step({"q5t", "layout", "target.ti1", "--out", "chart"});
        Step({"q5t", "--sim-chart", "chart.cgats", "--sim-placement", "40,30,1", "--sim-noise",
              "0.03,7", "teach", "--layout", "chart.cgats", "--from-simulator"});
        return Step(
            {"q5t", "read-chart", "--layout", "chart.cgats", "--placement", "chart.placement"});
    }

    TemporaryFolder folder_;
};

class ProfilerChain : public ::testing::TestWithParam<Space>, protected ChainSteps {};

cmsCIELab LabOf(const Varneth::Charts::It8Document& file, int set) {
    return cmsCIELab{file.Number(set, file.FieldIndex("LAB_L")),
                     file.Number(set, file.FieldIndex("LAB_A")),
                     file.Number(set, file.FieldIndex("LAB_B"))};
}

// CIELAB (D50) the simulated printer prints device values (0 to 100) as, measured.
cmsCIELab PrintedLab(const Space& space, const std::vector<double>& device) {
    float spectrum[36], lab[3];
    EXPECT_EQ(q5sim_printer_spectrum(space.q5simSpace, device.data(), spectrum), 0);
    q5sim_spectrum_to_lab(spectrum, lab);
    return cmsCIELab{lab[0], lab[1], lab[2]};
}

// Device values that were not on the chart, through the profile `icc` (absolute
// colorimetric: the measured colour, not relative to the paper) against the printer's own:
// the mean and the worst dE00 of 100 random ones.
std::pair<double, double> OffTheChart(const Space& space, const std::string& icc) {
    const cmsHPROFILE profile = cmsOpenProfileFromFile(icc.c_str(), "r");
    EXPECT_NE(profile, nullptr);
    if (profile == nullptr) {
        return {1e9, 1e9};
    }
    const cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const cmsHTRANSFORM transform = cmsCreateTransform(profile, space.lcmsFormat, lab, TYPE_Lab_DBL,
                                                       INTENT_ABSOLUTE_COLORIMETRIC, 0);
    EXPECT_NE(transform, nullptr);
    std::mt19937 random(2026);
    std::uniform_real_distribution<double> value(0.0, 100.0);
    double sum = 0.0, worst = 0.0;
    const int count = 100;
    for (int i = 0; i < count && transform != nullptr; ++i) {
        std::vector<double> device(static_cast<std::size_t>(space.channels));
        for (double& v : device) {
            v = value(random);
        }
        // Little CMS takes RGB as 0 to 1 and CMYK as 0 to 100 in its double formats.
        std::vector<double> input = device;
        if (space.channels == 3) {
            for (double& v : input) {
                v /= 100.0;
            }
        }
        cmsCIELab predicted;
        cmsDoTransform(transform, input.data(), &predicted, 1);
        const cmsCIELab printed = PrintedLab(space, device);
        const double dE = cmsCIE2000DeltaE(&predicted, &printed, 1, 1, 1);
        sum += dE;
        worst = std::max(worst, dE);
    }
    if (transform != nullptr) {
        cmsDeleteTransform(transform);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
    return {sum / count, worst};
}

} // namespace

TEST_P(ProfilerChain, ReadChartMakesAProfileThatFitsAndPredicts) {
    const Space& space = GetParam();
    const std::string read = ReadChart(space, 300);
    EXPECT_NE(read.find("read 300 patches in 12 strips: wrote chart.ti3"), std::string::npos)
        << read;
    Step({"colprof", "-qm", "-D", "q5t chart", "chart"});
    const std::string check = Step({"profcheck", "-k", "chart.ti3", "chart.icc"});

    // The profile's fit to the measurements: noise of 0.03 dE and a smooth printer leave
    // about 0.05 dE00 on average here for RGB, 0.2 for CMYK.
    std::smatch found;
    ASSERT_TRUE(std::regex_search(check, found, std::regex("avg\\. = ([0-9.]+)"))) << check;
    const double fit = std::stod(found[1]);
    std::cout << space.name << ": profcheck average dE00 " << fit << "\n";
    EXPECT_LT(fit, 1.0) << check;

    const auto [mean, worst] = OffTheChart(space, folder_.File("chart.icc"));
    std::cout << space.name << ": off the chart mean dE00 " << mean << ", worst " << worst << "\n";
    // About 0.1 (RGB) and 0.4 (CMYK) on average here, the worst near 1 (CMYK).
    EXPECT_LT(mean, 1.0);
    EXPECT_LT(worst, 3.0);
}

// The instrument computes its colours from its spectra with the standard weighting tables
// (D50, 1931 2 degree observer), as a real one does: a profiler that computes them from the
// file's spectra (spec2cie, with the same illuminant and observer by default) finds the
// file's own CIELAB to a few thousandths, within 0.05 dE00 for every patch.
TEST_P(ProfilerChain, TheFilesColoursAreWhatItsSpectraGive) {
    const Space& space = GetParam();
    ReadChart(space, 120);
    Step({"spec2cie", "chart.ti3", "converted.ti3"});
    using Varneth::Charts::It8Document;
    const It8Document file = It8Document::Load(folder_.File("chart.ti3"));
    const It8Document converted = It8Document::Load(folder_.File("converted.ti3"));
    ASSERT_EQ(converted.SetCount(), file.SetCount());
    ASSERT_GT(file.SetCount(), 100);
    const int id = file.FieldIndex("SAMPLE_ID");
    double sum = 0.0, worst = 0.0;
    for (int set = 0; set < file.SetCount(); ++set) {
        ASSERT_EQ(converted.Value(set, converted.FieldIndex("SAMPLE_ID")), file.Value(set, id));
        const cmsCIELab own = LabOf(file, set);
        const cmsCIELab computed = LabOf(converted, set);
        const double dE = cmsCIE2000DeltaE(&own, &computed, 1, 1, 1);
        EXPECT_LT(dE, 0.05) << "patch " << file.Value(set, id) << ": file " << own.L << " " << own.a
                            << " " << own.b << ", spec2cie " << computed.L << " " << computed.a
                            << " " << computed.b;
        sum += dE;
        worst = std::max(worst, dE);
    }
    std::cout << space.name << ": the file's CIELAB against spec2cie's, mean dE00 "
              << sum / file.SetCount() << ", worst " << worst << "\n";
}

// A target made with an ink limit keeps it through the layout and the read: colprof takes
// it from the measurement file (its log says which limit it uses) and the profile's
// darkest colours stay within it. The measurement file carries the target generator's
// other keywords for profilers as the target gives them.
TEST(ProfilerChainInkLimit, TheTargetsInkLimitReachesTheProfiler) {
    const Space cmyk{"CMYK", "4", 4, TYPE_CMYK_DBL, Q5SIM_SPACE_CMYK};
    ChainSteps chain;
    chain.ReadChart(cmyk, 150, {"-l280"});
    using Varneth::Charts::It8Document;
    const It8Document target = It8Document::Load(chain.folder_.File("target.ti1"));
    const It8Document file = It8Document::Load(chain.folder_.File("chart.ti3"));
    ASSERT_EQ(target.Keyword("TOTAL_INK_LIMIT").value_or(""), "280.0");
    for (const char* keyword : {"TOTAL_INK_LIMIT", "APPROX_WHITE_POINT", "WHITE_COLOR_PATCHES"}) {
        EXPECT_EQ(file.Keyword(keyword).value_or("(missing)"),
                  target.Keyword(keyword).value_or("(not in the target)"))
            << keyword;
    }
    const std::string log = chain.Step({"colprof", "-v", "-qm", "-D", "q5t chart", "chart"});
    EXPECT_EQ(log.find("No total ink limit"), std::string::npos) << log;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(log, found, std::regex("ink limit being used is ([0-9.]+)%")))
        << log;
    std::cout << "colprof: " << found[0] << "\n";
    // colprof keeps a margin below the target's limit (270 % here): a limit of its own
    // making would not follow the target's.
    EXPECT_LE(std::stod(found[1]), 280.0) << found[0];
    EXPECT_GE(std::stod(found[1]), 250.0) << found[0];
}

// The layout spreads the target over the sheet: the first strips alone, as a read that
// stopped early has them, hold the paper white and a fair sample of the rest, so that
// colprof makes a profile from them (ordered by contrast alone, the first strips of a CMYK
// chart were its darkest colours, and colprof refused them for want of a white).
TEST(ProfilerChainPartial, TheFirstStripsAloneMakeAProfile) {
    const Space cmyk{"CMYK", "4", 4, TYPE_CMYK_DBL, Q5SIM_SPACE_CMYK};
    ChainSteps chain;
    chain.ReadChart(cmyk, 300);
    // chart.ti3 cut to the sets of strips A to F.
    std::ifstream whole(chain.folder_.File("chart.ti3"));
    std::ostringstream kept;
    std::vector<std::string> sets;
    bool data = false;
    const std::regex early("^\\s*\\S+\\s+\"?[A-F][0-9]+\"?\\s");
    for (std::string line; std::getline(whole, line);) {
        if (line == "END_DATA") {
            data = false;
        } else if (data) {
            if (std::regex_search(line, early)) {
                sets.push_back(line);
            }
            continue;
        } else if (line == "BEGIN_DATA") {
            data = true;
        }
        if (line.rfind("NUMBER_OF_SETS", 0) == 0) {
            kept << "NUMBER_OF_SETS @SETS@\n";
        } else if (line == "END_DATA") {
            for (const std::string& set : sets) {
                kept << set << "\n";
            }
            kept << line << "\n";
        } else {
            kept << line << "\n";
        }
    }
    ASSERT_EQ(sets.size(), 150u);
    std::string text = kept.str();
    text.replace(text.find("@SETS@"), 6, std::to_string(sets.size()));
    std::ofstream(chain.folder_.File("first.ti3")) << text;
    // The paper white among them: the lightest of the part as light as the whole's.
    using Varneth::Charts::It8Document;
    const It8Document file = It8Document::Load(chain.folder_.File("chart.ti3"));
    const It8Document part = It8Document::Load(chain.folder_.File("first.ti3"));
    const auto lightestOf = [&](const It8Document& document) {
        double best = -1.0;
        for (int set = 0; set < document.SetCount(); ++set) {
            best = std::max(best, LabOf(document, set).L);
        }
        return best;
    };
    ASSERT_EQ(part.SetCount(), 150);
    EXPECT_NEAR(lightestOf(part), lightestOf(file), 0.5);
    // Step fails the test when colprof does.
    const std::string log = chain.Step({"colprof", "-qm", "-D", "first strips", "first"});
    EXPECT_TRUE(std::filesystem::exists(chain.folder_.File("first.icc"))) << log;
}

// The measurement file without the lines that say when it was written and calibrated.
std::string WithoutTimes(const std::string& path) {
    std::istringstream lines(ReadText(path));
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("CREATED\t", 0) != 0 && line.rfind("CALIBRATION_TIME\t", 0) != 0 &&
            line.rfind("CALIBRATION_BY_STRIP\t", 0) != 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

// A CMYK target of 1617 patches on A4 takes five sheets. They are read sheet by sheet in
// one kept simulated world, two side by side at a time, into one measurement file: once
// without a stop, once stopped by Ctrl-C in sheet 3 (after sheets 1 and 2) and resumed
// on into sheet 4. The two files are the same but for their times, and the profile made
// from them fits and predicts as a profile from one sheet does.
TEST(ProfilerChainSheets, FiveSheetsReadSheetBySheetAndResumedMakeOneProfile) {
    const Space cmyk{"CMYK", "4", 4, TYPE_CMYK_DBL, Q5SIM_SPACE_CMYK};
    ChainSteps chain;
    chain.Step({"targen", "-v0", "-d4", "-f1617", "target"});
    const std::string laid = chain.Step({"q5t", "layout", "target.ti1", "--out", "chart"});
    // A spacer or two may be needed where the contrast rule finds no neighbour.
    ASSERT_TRUE(std::regex_search(
        laid, std::regex("^laid out 1617 patches( and [0-9]+ spacers?)? over 5 sheets of A4 ")))
        << laid;
    const auto lay = [&](const std::vector<std::string>& sheets) {
        std::vector<std::string> argv = {"q5t", "--sim-chart", "chart.cgats"};
        const char* const places[] = {"20,30,0.5", "330,30,-0.5"};
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            argv.insert(argv.end(), {"--sim-sheet", sheets[i] + "@" + places[i]});
        }
        argv.push_back("home");
        chain.Step(argv);
        for (const std::string& sheet : sheets) {
            chain.Step(
                {"q5t", "teach", "--layout", "chart.cgats", "--sheet", sheet, "--from-simulator"});
        }
    };
    const auto read = [&](const std::string& sheets, const std::string& placements,
                          const std::string& out, std::vector<std::string> more = {}) {
        std::vector<std::string> argv = {"q5t",     "read-chart", "--layout",    "chart.cgats",
                                         "--sheet", sheets,       "--placement", placements,
                                         "--out",   out};
        argv.insert(argv.end(), more.begin(), more.end());
        return chain.Step(argv);
    };
    lay({"1", "2"});
    for (const char* out : {"whole.ti3", "chart.ti3"}) {
        read("1,2", "chart-1.placement,chart-2.placement", out);
    }
    lay({"3", "4"});
    read("3,4", "chart-3.placement,chart-4.placement", "whole.ti3");
    {
        // Real time, so that Ctrl-C comes while sheet 3 is read, once its first strip is in.
        StartedProcess cut({std::string(Q5T_BIN_DIR) + "/q5t", "--sim-real-time", "read-chart",
                            "--layout", "chart.cgats", "--sheet", "3,4", "--placement",
                            "chart-3.placement,chart-4.placement", "--out", "chart.ti3"},
                           {"Q5SIM_STATE=" + chain.folder_.File("table")}, chain.folder_.Path());
        const std::string file = chain.folder_.File("chart.ti3");
        ProcessResult ended;
        for (int wait = 0; wait < 1200 && ReadText(file).find("; 3: ") == std::string::npos;
             ++wait) {
            ASSERT_FALSE(cut.Ended(ended)) << ended.err;
            usleep(50000);
        }
        ASSERT_EQ(kill(cut.Pid(), SIGINT), 0);
        const ProcessResult stopped = cut.Wait();
        EXPECT_EQ(stopped.exitCode, 130) << stopped.err;
        EXPECT_NE(stopped.err.find("of sheet 3 of 5: the same read-chart with --resume reads the "
                                   "rest"),
                  std::string::npos)
            << stopped.err;
        const std::string partial = ReadText(file);
        EXPECT_TRUE(std::regex_search(partial, std::regex("\nSTRIPS_BY_SHEET\t\"1: A-M; 2: "
                                                          "A-M; 3: A(-[B-L])?\"\n")))
            << partial;
    }
    const std::string resumed =
        read("3,4", "chart-3.placement,chart-4.placement", "chart.ti3", {"--resume"});
    EXPECT_NE(resumed.find("of sheet 3 of 5 (resumed): wrote chart.ti3"), std::string::npos)
        << resumed;
    lay({"5"});
    for (const char* out : {"whole.ti3", "chart.ti3"}) {
        read("5", "chart-5.placement", out);
    }
    const std::string whole = WithoutTimes(chain.folder_.File("whole.ti3"));
    EXPECT_TRUE(whole == WithoutTimes(chain.folder_.File("chart.ti3")));
    EXPECT_EQ(whole.find("INCOMPLETE"), std::string::npos);
    EXPECT_NE(whole.find("\nSHEETS_READ\t\"5 of 5\"\n"), std::string::npos) << whole;
    using Varneth::Charts::It8Document;
    const It8Document target = It8Document::Load(chain.folder_.File("target.ti1"));
    const It8Document file = It8Document::Load(chain.folder_.File("chart.ti3"));
    ASSERT_EQ(file.SetCount(), 1617);
    for (int set = 0; set < file.SetCount(); set += 77) {
        EXPECT_EQ(file.Value(set, file.FieldIndex("SAMPLE_ID")),
                  target.Value(set, target.FieldIndex("SAMPLE_ID")));
    }

    chain.Step({"colprof", "-qm", "-D", "q5t chart", "chart"});
    const std::string check = chain.Step({"profcheck", "-k", "chart.ti3", "chart.icc"});
    std::smatch found;
    ASSERT_TRUE(std::regex_search(check, found, std::regex("avg\\. = ([0-9.]+)"))) << check;
    std::cout << "CMYK over 5 sheets: profcheck average dE00 " << found[1] << "\n";
    EXPECT_LT(std::stod(found[1]), 1.0) << check;
    const auto [mean, worst] = OffTheChart(cmyk, chain.folder_.File("chart.icc"));
    std::cout << "CMYK over 5 sheets: off the chart mean dE00 " << mean << ", worst " << worst
              << "\n";
    EXPECT_LT(mean, 1.0);
    EXPECT_LT(worst, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Spaces, ProfilerChain,
                         ::testing::Values(Space{"RGB", "2", 3, TYPE_RGB_DBL, Q5SIM_SPACE_RGB},
                                           Space{"CMYK", "4", 4, TYPE_CMYK_DBL, Q5SIM_SPACE_CMYK}),
                         [](const auto& info) { return std::string(info.param.name); });

int main(int argc, char** argv) {
    for (const char* tool : Tools) {
        if (Find(tool).empty()) {
            std::cout << "skipped: argyll's " << tool
                      << " is not installed (tools/packages.txt lists it)\n";
            return 77;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
