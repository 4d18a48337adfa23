// SPDX-License-Identifier: MIT
// Colours a layout is ordered by when they are known: an ICC profile of the printer (made
// here with Little CMS from the simulated printer) or an earlier measurement file.
#include "Charts/Planning/ReferenceColours.h"
#include "Charts/ChartError.h"
#include "Charts/Files/It8Document.h"
#include "Charts/Planning/ChartPlanner.h"
#include "Subprocess.h"
#include "q5sim.h"

#include <gtest/gtest.h>

#include <fstream>
#include <lcms2.h>
#include <random>

using namespace Varneth::Charts;

namespace {

Colour PrintersLab(int space, const std::vector<double>& device) {
    float spectrum[36], lab[3];
    EXPECT_EQ(q5sim_printer_spectrum(space, device.data(), spectrum), 0);
    q5sim_spectrum_to_lab(spectrum, lab);
    return {lab[0], lab[1], lab[2]};
}

// A CMYK output profile whose device-to-colour table samples the simulated printer.
int SamplePrinter(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    std::vector<double> device;
    for (int c = 0; c < 4; ++c) {
        device.push_back(in[c] / 655.35);
    }
    const Colour lab = PrintersLab(Q5SIM_SPACE_CMYK, device);
    const cmsCIELab value{lab[0], lab[1], lab[2]};
    cmsFloat2LabEncoded(out, &value);
    return 1;
}

std::string WritePrinterProfile(const std::string& path) {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 11, 4, 3, nullptr);
    EXPECT_TRUE(cmsStageSampleCLut16bit(clut, SamplePrinter, nullptr, 0));
    // Identity curves before and after the table, as the profile's table type has them.
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, clut);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    EXPECT_TRUE(cmsWriteTag(profile, cmsSigAToB0Tag, lut));
    EXPECT_TRUE(cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ()));
    EXPECT_TRUE(cmsSaveProfileToFile(profile, path.c_str()));
    cmsPipelineFree(lut);
    cmsCloseProfile(profile);
    return path;
}

Target CmykTarget(int count) {
    Target target;
    target.path = "cmyk.ti1";
    target.space = *DeviceSpace::FromColorRep("CMYK");
    std::mt19937 random(11);
    for (int i = 0; i < count; ++i) {
        TargetPatch patch;
        patch.id = std::to_string(i + 1);
        for (int c = 0; c < 4; ++c) {
            patch.device.push_back(double(random() % 11) * 10.0);
        }
        target.patches.push_back(patch);
    }
    return target;
}

// A measurement file of `target`'s patches from `first` on, as the simulated printer prints
// them, in LAB or in XYZ.
std::string WriteMeasurements(const std::string& path, const Target& target, std::size_t first,
                              bool xyz, const std::string& colorRep = "CMYK_XYZ_LAB") {
    std::ofstream text(path);
    text << "CTI3\n\nCOLOR_REP \"" << colorRep << "\"\n\nNUMBER_OF_FIELDS 8\n"
         << "BEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K "
         << (xyz ? "XYZ_X XYZ_Y XYZ_Z" : "LAB_L LAB_A LAB_B") << "\nEND_DATA_FORMAT\n\n"
         << "NUMBER_OF_SETS " << target.patches.size() - first << "\nBEGIN_DATA\n";
    for (std::size_t i = first; i < target.patches.size(); ++i) {
        const TargetPatch& patch = target.patches[i];
        const Colour lab = PrintersLab(Q5SIM_SPACE_CMYK, patch.device);
        const Colour values = xyz ? XyzFromLab(lab) : lab;
        text << "x" << i;
        for (double v : patch.device) {
            text << " " << v;
        }
        text << " " << values[0] << " " << values[1] << " " << values[2] << "\n";
    }
    text << "END_DATA\n";
    return path;
}

} // namespace

class ReferenceColoursTest : public ::testing::Test {
protected:
    TemporaryFolder folder_;
};

TEST_F(ReferenceColoursTest, AProfileOrMeasurementsGiveTheColoursTheLayoutIsOrderedBy) {
    const Target target = CmykTarget(300);
    const std::string profile = WritePrinterProfile(folder_.File("printer.icc"));
    struct Case {
        std::string path;
        std::string colours;
        double within; ///< dE00 from the printer's own colours
    };
    const Case cases[] = {
        {profile, "reference printer.icc (an ICC profile)", 1.5},
        {WriteMeasurements(folder_.File("lab.ti3"), target, 0, false),
         "reference lab.ti3 (a measurement file)", 0.001},
        {WriteMeasurements(folder_.File("xyz.ti3"), target, 0, true),
         "reference xyz.ti3 (a measurement file)", 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ChartPlanner::Settings settings;
        settings.paper = PaperSize::Parse("A3");
        settings.reference =
            std::make_shared<const ReferenceColours>(ReferenceColours::Load(c.path, target.space));
        ChartPlanner::Report report;
        const ChartLayout layout = ChartPlanner::Plan(target, settings, report);
        EXPECT_TRUE(report.fromReference);
        EXPECT_FALSE(report.fromExpected);
        EXPECT_EQ(layout.OrderKeywords().back(),
                  (std::pair<std::string, std::string>{"ORDER_COLOURS", c.colours}));
        // The layout's expected colours, which the strip check compares with, are the
        // reference's, and near what the printer prints.
        for (const ChartPatch& patch : layout.Patches()) {
            if (patch.spacer) {
                continue;
            }
            ASSERT_TRUE(patch.expected.has_value()) << patch.id;
            EXPECT_EQ(*patch.expected, *settings.reference->Lab(patch.device)) << patch.id;
            EXPECT_LT(DeltaE00(*patch.expected, PrintersLab(Q5SIM_SPACE_CMYK, patch.device)),
                      c.within)
                << patch.id;
        }
        // Neighbours apart by the reference's colours (spacers by the printer's, which the
        // profile knows and the measurements do not hold).
        double smallest = 1e9;
        const auto colour = [&](const ChartPatch& patch) {
            return patch.spacer ? PrintersLab(Q5SIM_SPACE_CMYK, patch.device) : *patch.expected;
        };
        for (int strip = 0; strip < layout.Strips(); ++strip) {
            for (int index = 0; index < layout.PatchesInStrip(strip); ++index) {
                const ChartPatch& here = layout.At(strip, index);
                if (here.spacer) {
                    continue;
                }
                if (index > 0 && !layout.At(strip, index - 1).spacer) {
                    smallest = std::min(
                        smallest, DeltaE00(colour(here), colour(layout.At(strip, index - 1))));
                }
                if (strip > 0 && !layout.At(strip - 1, index).spacer) {
                    smallest = std::min(
                        smallest, DeltaE00(colour(here), colour(layout.At(strip - 1, index))));
                }
            }
        }
        EXPECT_GE(smallest, settings.minimumDifference);
    }
    // Ordered by the guess, the printed neighbours come closer than the minimum.
    ChartPlanner::Settings guessed;
    guessed.paper = PaperSize::Parse("A3");
    ChartPlanner::Report report;
    const ChartLayout layout = ChartPlanner::Plan(target, guessed, report);
    double closest = 1e9;
    for (int strip = 0; strip < layout.Strips(); ++strip) {
        for (int index = 1; index < layout.PatchesInStrip(strip); ++index) {
            closest = std::min(
                closest,
                DeltaE00(PrintersLab(Q5SIM_SPACE_CMYK, layout.At(strip, index).device),
                         PrintersLab(Q5SIM_SPACE_CMYK, layout.At(strip, index - 1).device)));
        }
    }
    EXPECT_LT(closest, guessed.minimumDifference);
}

TEST_F(ReferenceColoursTest, AReferenceThatDoesNotCoverTheTargetIsRefused) {
    const Target target = CmykTarget(40);
    const std::string garbage = folder_.File("notes.txt");
    std::ofstream(garbage) << "not a reference\n";
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const std::string rgbProfile = folder_.File("srgb.icc");
    ASSERT_TRUE(cmsSaveProfileToFile(srgb, rgbProfile.c_str()));
    cmsCloseProfile(srgb);
    const std::string noColours = folder_.File("device.ti3");
    std::ofstream(noColours) << "CTI3\nCOLOR_REP \"CMYK\"\nNUMBER_OF_FIELDS 5\n"
                                "BEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K\n"
                                "END_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n1 0 0 0 0\n"
                                "END_DATA\n";
    struct Case {
        std::string path;
        std::string message;
    };
    const Case loads[] = {
        {rgbProfile, "the reference '" + rgbProfile +
                         "' is a profile of RGB device values; the target's are CMYK"},
        {WriteMeasurements(folder_.File("rgb.ti3"), target, 0, false, "RGB_XYZ_LAB"),
         "the reference '" + folder_.File("rgb.ti3") +
             "' holds RGB device values (COLOR_REP 'RGB_XYZ_LAB'); the target's are CMYK"},
        {noColours, "the reference '" + noColours +
                        "' has no colours: a measurement file needs LAB_L/A/B or XYZ_X/Y/Z"},
        {folder_.File("missing.icc"),
         "the reference '" + folder_.File("missing.icc") + "' cannot be opened"},
        {garbage, garbage},
    };
    for (const Case& c : loads) {
        SCOPED_TRACE(c.path);
        try {
            ReferenceColours::Load(c.path, target.space);
            ADD_FAILURE() << "loaded";
        } catch (const ChartError& error) {
            EXPECT_EQ(error.GetKind(), ChartError::Kind::BadFile);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    // Measurements of another chart: the patches they lack are named.
    ChartPlanner::Settings settings;
    settings.reference = std::make_shared<const ReferenceColours>(ReferenceColours::Load(
        WriteMeasurements(folder_.File("part.ti3"), target, 3, false), target.space));
    ChartPlanner::Report report;
    try {
        ChartPlanner::Plan(target, settings, report);
        ADD_FAILURE() << "laid out";
    } catch (const ChartError& error) {
        EXPECT_EQ(error.GetKind(), ChartError::Kind::BadFile);
        EXPECT_EQ(std::string(error.what()),
                  "the reference 'part.ti3' does not cover the target: it has no measurement of "
                  "the device values of patch 1 and 2 others (give a measurement of this "
                  "target's chart, or a profile)");
    }
}

TEST_F(ReferenceColoursTest, AGreyProfileReadsInkAsTheComplementOfLightness) {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    const std::string path = folder_.File("grey.icc");
    ASSERT_TRUE(cmsSaveProfileToFile(grey, path.c_str()));
    cmsCloseProfile(grey);
    cmsFreeToneCurve(linear);
    const ReferenceColours ink = ReferenceColours::Load(path, *DeviceSpace::FromColorRep("K"));
    const ReferenceColours level = ReferenceColours::Load(path, *DeviceSpace::FromColorRep("W"));
    struct Case {
        double value;
        double inkL;   ///< K: 0 paper, 100 black
        double levelL; ///< W: 0 black, 100 paper
    };
    for (const Case& c : {Case{0, 100, 0}, Case{100, 0, 100}, Case{50, 76.07, 76.07}}) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR((*ink.Lab({c.value}))[0], c.inkL, 0.1);
        EXPECT_NEAR((*level.Lab({c.value}))[0], c.levelL, 0.1);
    }
    EXPECT_EQ(ink.Kind(), "an ICC profile");
}
