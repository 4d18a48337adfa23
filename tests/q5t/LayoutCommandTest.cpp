// SPDX-License-Identifier: MIT
// q5t layout: a target laid out on a sheet, the layout file and the picture read back.
#include "Commands/LayoutCommand.h"
#include "Charts/Files/LayoutFile.h"
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/Colour.h"
#include "Charts/Reading/TableTravel.h"
#include "Q5tFixture.h"
#include "Raster.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tiffio.h>

using namespace Varneth::Charts;
using namespace Varneth::Tools::q5t;

namespace {

// The pixel at the middle of a chart point.
std::pair<int, int> PixelAt(const ChartPoint& point, double dpi) {
    return {static_cast<int>(point.x / 25.4 * dpi), static_cast<int>(point.y / 25.4 * dpi)};
}

// A target of `count` patches as target generators write them, expected values included.
std::string WriteTarget(const std::string& path, const std::string& colorRep,
                        const std::vector<std::vector<double>>& device, bool expected) {
    const auto space = DeviceSpace::FromColorRep(colorRep);
    std::ostringstream text;
    text << "CTI1\n\nCOLOR_REP \"" << colorRep << "\"\n\nNUMBER_OF_FIELDS "
         << 1 + space->Channels() + (expected ? 3 : 0) << "\nBEGIN_DATA_FORMAT\nSAMPLE_ID";
    for (const std::string& field : space->fields) {
        text << " " << field;
    }
    text << (expected ? " LAB_L LAB_A LAB_B" : "") << "\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS "
         << device.size() << "\nBEGIN_DATA\n";
    GenericDeviceColour generic;
    for (std::size_t i = 0; i < device.size(); ++i) {
        text << i + 1;
        for (double value : device[i]) {
            text << " " << value;
        }
        if (expected) {
            const Colour lab = generic.Lab(*space, device[i]);
            text << " " << lab[0] << " " << lab[1] << " " << lab[2];
        }
        text << "\n";
    }
    text << "END_DATA\n";
    std::ofstream(path) << text.str();
    return path;
}

std::vector<std::vector<double>> RgbRamp(int count) {
    std::vector<std::vector<double>> values;
    for (int i = 0; i < count; ++i) {
        values.push_back({double(i * 37 % 101), double(i * 53 % 101), double(i * 71 % 101)});
    }
    return values;
}

} // namespace

class LayoutCommandTest : public Q5tFixture {};

TEST_F(LayoutCommandTest, EveryPatchOnceAndNeighboursApart) {
    // More whites than anything that can stand between them: spacers must.
    std::vector<std::vector<double>> device = RgbRamp(30);
    for (int i = 0; i < 50; ++i) {
        device.push_back({100, 100, 100});
    }
    const std::string target = WriteTarget(folder_.File("t.ti1"), "RGB", device, true);
    const std::string name = folder_.File("chart");
    const Outcome outcome =
        Run({"layout", target, "--out", name, "--paper", "A5", "--dpi", "100", "--min-de", "12"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("laid out 80 patches and "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("wrote " + name + ".cgats and " + name + ".png (100 dpi)\n"),
              std::string::npos)
        << outcome.out;

    const ChartLayout layout = LayoutFile::Read(name + ".cgats");
    EXPECT_EQ(layout.TargetPatches(), 80);
    EXPECT_GT(layout.Spacers(), 0);
    std::set<std::string> ids;
    for (const ChartPatch& patch : layout.Patches()) {
        if (!patch.spacer) {
            ids.insert(patch.id);
            const int set = std::stoi(patch.id) - 1;
            EXPECT_EQ(patch.device, device[set]) << patch.id;
        }
    }
    EXPECT_EQ(ids.size(), 80u);
    GenericDeviceColour generic;
    const auto colour = [&](const ChartPatch& patch) {
        return generic.Lab(layout.Space(), patch.device);
    };
    for (int strip = 0; strip < layout.Strips(); ++strip) {
        for (int index = 0; index < layout.PatchesInStrip(strip); ++index) {
            const ChartPatch& patch = layout.At(strip, index);
            if (index > 0) {
                EXPECT_GE(DeltaE00(colour(patch), colour(layout.At(strip, index - 1))), 12.0)
                    << patch.Location();
            }
            if (strip > 0) {
                EXPECT_GE(DeltaE00(colour(patch), colour(layout.At(strip - 1, index))), 12.0)
                    << patch.Location();
            }
        }
    }

    // The picture: the paper at 100 dpi, each patch in its device values, black marks.
    const Raster picture = ReadPng(name + ".png");
    ASSERT_EQ(picture.channels, 3);
    EXPECT_EQ(picture.bits, 8);
    EXPECT_EQ(picture.width, 827);  // 210 mm
    EXPECT_EQ(picture.height, 583); // 148 mm
    EXPECT_NEAR(picture.dpi, 100.0, 0.01);
    for (const ChartPatch& patch : layout.Patches()) {
        const auto [x, y] = PixelAt(layout.Centre(patch), 100.0);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(picture.At(x, y, c), unsigned(std::lround(patch.device[c] / 100.0 * 255)))
                << patch.Location();
        }
    }
    for (const ChartPoint& mark : layout.Geometry().marks) {
        const auto [x, y] = PixelAt(mark, 100.0);
        EXPECT_EQ(picture.At(x, y, 0) + picture.At(x, y, 1) + picture.At(x, y, 2), 0u);
        const auto [px, py] = PixelAt(ChartPoint{mark.x + 2.0, mark.y + 2.0}, 100.0);
        EXPECT_EQ(picture.At(px, py, 1), 255u) << "paper between the bars";
    }
}

TEST_F(LayoutCommandTest, CmykGoesToASeparatedTiffAndGreyToAGreyPng) {
    std::vector<std::vector<double>> cmyk;
    for (int i = 0; i < 30; ++i) {
        cmyk.push_back(
            {double(i * 7 % 101), double(i * 13 % 101), double(i * 29 % 101), double(i * 3 % 40)});
    }
    const std::string target = WriteTarget(folder_.File("cmyk.ti1"), "CMYK", cmyk, false);
    const Outcome made = Run({"layout", target, "--dpi", "60", "--depth", "16"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.out.find("estimated from the device values"), std::string::npos) << made.out;
    const ChartLayout layout = LayoutFile::Read(folder_.File("cmyk.cgats"));
    const Raster tiff = ReadTiff(folder_.File("cmyk.tif"));
    ASSERT_EQ(tiff.channels, 4);
    EXPECT_EQ(tiff.photometric, PHOTOMETRIC_SEPARATED);
    EXPECT_EQ(tiff.bits, 16);
    EXPECT_NEAR(tiff.dpi, 60.0, 0.01);
    for (const ChartPatch& patch : layout.Patches()) {
        const auto [x, y] = PixelAt(layout.Centre(patch), 60.0);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(tiff.At(x, y, c), unsigned(std::lround(patch.device[c] / 100.0 * 65535)))
                << patch.Location();
        }
    }
    const auto [markX, markY] = PixelAt(layout.Geometry().marks[0], 60.0);
    EXPECT_EQ(tiff.At(markX, markY, 3), 65535u);
    EXPECT_EQ(tiff.At(markX, markY, 0), 0u);

    // Print grey: 0 is paper white, so the picture's grey is its complement.
    const std::string grey =
        WriteTarget(folder_.File("grey.ti1"), "K", {{0}, {100}, {25}, {60}}, false);
    ASSERT_EQ(Run({"layout", grey, "--dpi", "60"}).exitCode, 0);
    const ChartLayout greyLayout = LayoutFile::Read(folder_.File("grey.cgats"));
    const Raster png = ReadPng(folder_.File("grey.png"));
    ASSERT_EQ(png.channels, 1);
    for (const ChartPatch& patch : greyLayout.Patches()) {
        const auto [x, y] = PixelAt(greyLayout.Centre(patch), 60.0);
        EXPECT_EQ(png.At(x, y, 0), unsigned(std::lround((100.0 - patch.device[0]) / 100.0 * 255)));
    }
}

TEST_F(LayoutCommandTest, RefusesWhatItCannotLayOut) {
    const std::string big = WriteTarget(folder_.File("big.ti1"), "RGB", RgbRamp(400), false);
    const std::string bad = folder_.File("bad.ti1");
    std::ofstream(bad) << "CTI1\nCOLOR_REP \"RGB\"\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                          "SAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\n"
                          "BEGIN_DATA\n1 120 0 0\nEND_DATA\n";
    const std::string foreign = folder_.File("six.ti1");
    std::ofstream(foreign) << "CTI1\nCOLOR_REP \"CMYKOG\"\nNUMBER_OF_FIELDS 1\n"
                              "BEGIN_DATA_FORMAT\nSAMPLE_ID\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\n"
                              "BEGIN_DATA\n1\nEND_DATA\n";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const std::string two = WriteTarget(folder_.File("two.ti1"), "RGB", RgbRamp(2), false);
    const std::string none = folder_.File("none.ti1");
    const std::string layoutOfBig = folder_.File("big-a3");
    ASSERT_EQ(Run({"layout", big, "--paper", "A3", "--out", layoutOfBig, "--dpi", "50"}).exitCode,
              0);
    const Case cases[] = {
        {{"layout", big, "--paper", "A5"}, 2, "do not fit on A5: "},
        {{"layout", two, "--patch", "100x80", "--paper", "200x130"},
         2,
         "2 patches do not fit on 200x130: 1 strip of 1 patch of 100.0 x 80.0 mm holds 1; "},
        {{"layout", big, "--paper", "B7"}, 2, "unknown paper 'B7'"},
        {{"layout", big, "--patch", "1x10"}, 2, "patches run from 3 to 100 mm"},
        {{"layout", big, "--depth", "12"}, 2, "--depth is 8 or 16, not '12'"},
        {{"layout", big, "--dpi", "9600"}, 2, "--dpi runs from 50 to 2400, not '9600'"},
        {{"layout", bad}, 3, "RGB_R is 120.0000; device values run from 0 to 100"},
        {{"layout", foreign}, 3, "the device space 'CMYKOG' is not one q5t can lay out"},
        {{"layout", none}, 3, "cannot open '" + none + "': "},
        {{"layout", layoutOfBig + ".cgats"},
         3,
         "': this is a chart layout, not a target: lay out the target it was made from "
         "('big.ti1')"},
        {{"layout"}, 2, "usage: q5t layout TARGET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
    // A target named like its layout is not overwritten.
    const std::string named = WriteTarget(folder_.File("x.cgats"), "RGB", RgbRamp(5), false);
    const Outcome clash = Run({"layout", named});
    EXPECT_EQ(clash.exitCode, 2);
    EXPECT_NE(clash.err.find("would overwrite the target"), std::string::npos) << clash.err;
}

TEST_F(LayoutCommandTest, RefusesPaperTheTableCannotReachAndPatchesTheScanCannotRead) {
    const std::string target = WriteTarget(folder_.File("t.ti1"), "RGB", RgbRamp(20), false);
    const std::string travel = "larger than the table's travel of 640 x 460 mm: the head cannot "
                               "reach all of it (--force lays it out all the same)";
    const std::string readable = " mm are smaller than the instrument reads: a patch needs at "
                                 "least 5.2 mm on either side (4 samples 0.8 mm apart at the "
                                 "scan's 160 mm/s, and 1 mm at either edge for the placement) "
                                 "(--force lays it out all the same)";
    struct Case {
        std::vector<std::string> options;
        std::string refusal; ///< empty: laid out
    };
    const Case cases[] = {
        {{"--paper", "700x500"}, "q5t: the paper 700x500 (700 x 500 mm) is " + travel},
        {{"--paper", "641x300"}, "q5t: the paper 641x300 (641 x 300 mm) is " + travel},
        {{"--paper", "600x461"}, "q5t: the paper 600x461 (600 x 461 mm) is " + travel},
        {{"--paper", "640x460"}, ""},
        {{"--paper", "A2"}, ""},
        {{"--patch", "3x3"}, "q5t: patches of 3 x 3" + readable},
        {{"--patch", "10x5"}, "q5t: patches of 10 x 5" + readable},
        {{"--patch", "5.1x10"}, "q5t: patches of 5.1 x 10" + readable},
        {{"--patch", "5.2x5.2"}, ""},
        {{"--paper", "700x500", "--force"}, ""},
        {{"--patch", "3x3", "--force"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"layout", target, "--dpi", "50"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(args[4] + " " + args[5]);
        std::filesystem::remove(folder_.File("t.cgats"));
        std::filesystem::remove(folder_.File("t.png"));
        const Outcome outcome = Run(args);
        if (c.refusal.empty()) {
            EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
            EXPECT_TRUE(std::filesystem::exists(folder_.File("t.cgats")));
        } else {
            EXPECT_EQ(outcome.exitCode, 2);
            EXPECT_EQ(outcome.err, c.refusal + "\n");
            EXPECT_FALSE(std::filesystem::exists(folder_.File("t.cgats")));
        }
    }
    // The travel checked is the simulated table's own.
    const Outcome info = Run({"info", "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const nlohmann::json reported = ParseJson(info.out)["travel"];
    const TableTravel factory = TableTravel::Factory();
    EXPECT_EQ(reported["unit"], "mm");
    EXPECT_DOUBLE_EQ(reported["x_min"].get<double>(), factory.xMin / 10.0);
    EXPECT_DOUBLE_EQ(reported["x_max"].get<double>(), factory.xMax / 10.0);
    EXPECT_DOUBLE_EQ(reported["y_min"].get<double>(), factory.yMin / 10.0);
    EXPECT_DOUBLE_EQ(reported["y_max"].get<double>(), factory.yMax / 10.0);
}

TEST_F(LayoutCommandTest, TheLayoutRecordsItsOrderAndTheSameSettingsGiveTheSameLayout) {
    const std::string target = WriteTarget(folder_.File("t.ti1"), "RGB", RgbRamp(120), false);
    const auto lay = [&](const std::string& name, const std::vector<std::string>& options) {
        std::vector<std::string> args = {"layout",           target,  "--out",
                                         folder_.File(name), "--dpi", "50"};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        return LayoutFile::Read(folder_.File(name) + ".cgats");
    };
    const auto places = [](const ChartLayout& layout) {
        std::vector<std::string> where;
        for (const ChartPatch& patch : layout.Patches()) {
            where.push_back(patch.id + "@" + patch.Location());
        }
        return where;
    };
    const ChartLayout first = lay("a", {});
    EXPECT_EQ(first.OrderKeywords(), (TargetKeywords{{"ORDER_METHOD", "lightness strata"},
                                                     {"ORDER_SEED", "1"},
                                                     {"ORDER_MIN_DE", "15"},
                                                     {"ORDER_COLOURS", "generic"}}));
    EXPECT_EQ(places(lay("b", {"--seed", "1"})), places(first));
    const ChartLayout seven = lay("c", {"--seed", "7"});
    EXPECT_EQ(seven.OrderKeywords()[1], (std::pair<std::string, std::string>{"ORDER_SEED", "7"}));
    EXPECT_NE(places(seven), places(first));
    EXPECT_EQ(places(lay("d", {"--seed", "7"})), places(seven));
}

TEST_F(LayoutCommandTest, ALongLayoutShowsItsProgressOnATerminalOnly) {
    std::vector<std::vector<double>> device;
    for (int i = 0; i < 2100; ++i) {
        device.push_back({double(i * 37 % 101), double(i * 53 % 101), double(i * 17 % 101)});
    }
    const std::string target = WriteTarget(folder_.File("big.ti1"), "RGB", device, false);
    const std::vector<std::string> args = {"layout", target,  "--paper", "594x420",  "--patch",
                                           "6x6",    "--dpi", "50",      "--min-de", "5"};
    const Outcome quiet = Run(args);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    std::filesystem::remove(folder_.File("big.cgats"));
    std::filesystem::remove(folder_.File("big.png"));
    const Outcome shown = Run(args, /*terminal=*/true);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.err, "\r\033[Klaying out: 1024 of 2100 patches placed"
                         "\r\033[Klaying out: 2048 of 2100 patches placed"
                         "\r\033[Klaying out: 2100 of 2100 patches placed\r\033[K");
    EXPECT_EQ(shown.out, quiet.out);
}

TEST_F(LayoutCommandTest, TheLabelCountsInWordsAndStaysWholeOnThePaper) {
    struct Case {
        int patches;
        const char* counted;
    };
    for (const Case& c : {Case{1, "1 patch, 1 strip A"}, Case{60, "60 patches, 3 strips A-C"}}) {
        const std::string target =
            WriteTarget(folder_.File("label.ti1"), "RGB", RgbRamp(c.patches), false);
        ASSERT_EQ(Run({"layout", target, "--dpi", "50"}).exitCode, 0);
        EXPECT_EQ(LayoutCommand::Label(LayoutFile::Read(folder_.File("label.cgats")), "2026-12-31"),
                  std::string("q5t layout label.ti1 - ") + c.counted +
                      " - 2026-12-31 - print at 100 %, no colour management");
    }

    // A long target name on A5: the name is cut, and the label, drawn smaller, ends clear of
    // the paper's edge, so "no colour management" is printed too.
    const std::string name = "a_target_whose_name_tells_the_printer_the_paper_and_the_day_2026";
    const std::string target = WriteTarget(folder_.File(name + ".ti1"), "RGB", RgbRamp(60), false);
    const std::string out = folder_.File("a5");
    ASSERT_EQ(Run({"layout", target, "--out", out, "--paper", "A5", "--dpi", "100"}).exitCode, 0);
    const ChartLayout layout = LayoutFile::Read(out + ".cgats");
    const std::string label = LayoutCommand::Label(layout, "2026-12-31");
    EXPECT_EQ(label.find(name), std::string::npos) << label;
    EXPECT_EQ(label.rfind("q5t layout " + name.substr(0, 37) + "... - 60 patches", 0), 0u) << label;
    const Raster picture = ReadPng(out + ".png");
    ASSERT_EQ(picture.width, 827); // 210 mm
    // The label is all the paper holds above the first strip.
    const int above = PixelAt(ChartPoint{0, layout.Centre(0, 0).y - 5.0}, 100.0).second;
    int rightmost = -1;
    for (int y = 0; y < above; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.At(x, y, 0) + picture.At(x, y, 1) + picture.At(x, y, 2) == 0) {
                rightmost = std::max(rightmost, x);
            }
        }
    }
    EXPECT_GT(rightmost, picture.width / 2);
    EXPECT_LT(rightmost, PixelAt(ChartPoint{205.0, 0}, 100.0).first);
}
