// SPDX-License-Identifier: MIT
// q5t layout: a target laid out on a sheet, the layout file and the picture read back.
#include "Commands/LayoutCommand.h"
#include "Charts/Files/LayoutFile.h"
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/Colour.h"
#include "Charts/Model/NumberText.h"
#include "Charts/Pictures/ChartPicture.h"
#include "Q5tFixture.h"
#include "Raster.h"

#include <cmath>
#include <ctime>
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
    // Far more whites than anything that can stand between them: spacers must.
    std::vector<std::vector<double>> device = RgbRamp(40);
    for (int i = 0; i < 40; ++i) {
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
        // Kept to one sheet: a target that does not fit is refused as it was before charts
        // spanned several sheets.
        {{"layout", big, "--sheets", "1", "--paper", "A5"}, 2, "do not fit on A5: "},
        {{"layout", two, "--sheets", "1", "--patch", "100x80", "--paper", "200x130"},
         2,
         "2 patches do not fit on 200x130: 1 strip of 1 patch of 100.0 x 80.0 mm holds 1; "},
        {{"layout", big, "--paper", "B7"}, 2, "unknown paper 'B7'"},
        {{"layout", big, "--patch", "1x10"}, 2, "patches run from 3 to 100 mm"},
        {{"layout", big, "--depth", "12"}, 2, "--depth is 8 or 16, not '12'"},
        {{"layout", big, "--sheets", "0"}, 2, "--sheets"},
        {{"layout", big, "--sheets", "1001"}, 2, "--sheets runs from 1 to 1000, not '1001'"},
        {{"layout", big, "--paper", "A5", "--sheets", "2"},
         2,
         "400 patches do not fit on 2 sheets of A5: 10 strips of 17 patches of 10.0 x 10.0 mm "
         "hold 170 a sheet; allow more sheets (--sheets), choose larger paper (--paper) or "
         "smaller patches (--patch)"},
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

TEST_F(LayoutCommandTest, ATargetTooLargeForASheetIsLaidOverSeveral) {
    struct Case {
        const char* colorRep;
        int patches;
        int sheets; // of A4
        const char* extension;
    };
    for (const Case& c : {Case{"CMYK", 1617, 5, ".tif"}, Case{"RGB", 400, 2, ".png"}}) {
        SCOPED_TRACE(c.colorRep);
        const int channels = c.colorRep == std::string("CMYK") ? 4 : 3;
        std::vector<std::vector<double>> device;
        for (int i = 0; i < c.patches; ++i) {
            std::vector<double> values = {double(i * 7 % 101), double(i * 13 % 101),
                                          double(i * 29 % 101), double(i * 3 % 40)};
            values.resize(static_cast<std::size_t>(channels));
            device.push_back(values);
        }
        const std::string stem = std::string("big-") + c.colorRep;
        const std::string target =
            WriteTarget(folder_.File(stem + ".ti1"), c.colorRep, device, false);
        const std::string name = folder_.File(stem);
        const std::string before = FormatIsoTime(std::time(nullptr)).substr(0, 10);
        const Outcome outcome = Run({"layout", target, "--dpi", "50"});
        const std::string day = FormatIsoTime(std::time(nullptr)).substr(0, 10);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out.rfind("laid out " + std::to_string(c.patches) + " patches", 0), 0u)
            << outcome.out;
        EXPECT_NE(outcome.out.find(" over " + std::to_string(c.sheets) +
                                   " sheets of A4 (297.0 x 210.0 mm), patches 10.0 x 10.0 mm, "
                                   "strips of up to 25\n"),
                  std::string::npos)
            << outcome.out;
        EXPECT_NE(outcome.out.find("wrote " + name + ".cgats, the layout of the " +
                                   std::to_string(c.sheets) + " sheets\n"),
                  std::string::npos)
            << outcome.out;
        // No picture of the whole chart.
        EXPECT_FALSE(std::ifstream(name + c.extension).good());

        const ChartSheets chart = LayoutFile::ReadSheets(name + ".cgats");
        ASSERT_EQ(chart.Count(), c.sheets);
        EXPECT_EQ(chart.TargetPatches(), c.patches);
        for (const ChartLayout& sheet : chart.Sheets()) {
            const int k = sheet.SheetNumber();
            SCOPED_TRACE("sheet " + std::to_string(k));
            const std::string picturePath = name + "-" + std::to_string(k) + c.extension;
            EXPECT_EQ(LayoutCommand::PicturePath(name, sheet), picturePath);
            // What was written for the sheet.
            const int strips = sheet.Strips();
            const std::string counted =
                std::to_string(sheet.TargetPatches()) + " patches" +
                (sheet.Spacers() > 0 ? " and " + std::to_string(sheet.Spacers()) +
                                           (sheet.Spacers() == 1 ? " spacer" : " spacers")
                                     : std::string()) +
                " in " + std::to_string(strips) + " strips A-" + ChartLayout::StripName(strips - 1);
            EXPECT_NE(outcome.out.find("wrote " + picturePath + " (50 dpi): sheet " +
                                       std::to_string(k) + " of " + std::to_string(c.sheets) +
                                       ", " + counted + "\n"),
                      std::string::npos)
                << outcome.out;
            // Its label names the target and the sheet.
            const std::string label =
                LayoutCommand::Label(sheet, before == day ? day : "(midnight)");
            EXPECT_EQ(label, "q5t layout " + stem + ".ti1 - sheet " + std::to_string(k) + " of " +
                                 std::to_string(c.sheets) + " - " +
                                 std::to_string(sheet.TargetPatches()) + " patches, " +
                                 std::to_string(strips) + " strips A-" +
                                 ChartLayout::StripName(strips - 1) + " - " + day +
                                 " - print at 100 %, no colour management");
            // The picture is the sheet's, with that label: drawn again, it is the same.
            const Raster picture = channels == 4 ? ReadTiff(picturePath) : ReadPng(picturePath);
            ASSERT_EQ(picture.channels, channels);
            for (const ChartPatch& patch : sheet.Patches()) {
                const auto [x, y] = PixelAt(sheet.Centre(patch), 50.0);
                for (int ch = 0; ch < channels; ++ch) {
                    ASSERT_EQ(picture.At(x, y, ch),
                              unsigned(std::lround(patch.device[ch] / 100.0 * 255)))
                        << patch.Location();
                }
            }
            if (before == day) {
                ChartPicture::Settings settings;
                settings.dpi = 50;
                settings.label = label;
                const std::string again = folder_.File("again" + std::string(c.extension));
                ChartPicture::Write(again, sheet, settings);
                const Raster drawn = channels == 4 ? ReadTiff(again) : ReadPng(again);
                EXPECT_EQ(drawn.samples, picture.samples);
            }
        }
    }
}
