// SPDX-License-Identifier: MIT
#include "Commands/LayoutCommand.h"

#include "Charts/Files/LayoutFile.h"
#include "Charts/Files/ReplaceFile.h"
#include "Charts/Files/TargetFile.h"
#include "Charts/Pictures/ChartPicture.h"
#include "Charts/Planning/ChartPlanner.h"
#include "Charts/Planning/SheetLimits.h"
#include "Failures/ChartFailure.h"
#include "Failures/HostError.h"
#include "Output/Numbers.h"
#include "Output/Progress.h"
#include "System/InterruptSignals.h"

#include <filesystem>

namespace Varneth::Tools::q5t {

using Charts::ChartGeometry;
using Charts::ChartPicture;
using Charts::ChartPlanner;
using Charts::ChartStyle;

namespace {

struct Settings {
    std::string target;
    std::string name;      ///< NAME of NAME.cgats and the picture
    std::string reference; ///< --reference: the colours to order by
    ChartPlanner::Settings plan;
    ChartPicture::Settings picture;
};

void ParsePatch(const std::string& text, ChartPlanner::Settings& plan) {
    const std::size_t x = text.find('x');
    const std::string what = "the patch size";
    plan.patchWidth = ParseDecimal(text.substr(0, x), what);
    plan.patchHeight =
        x == std::string::npos ? plan.patchWidth : ParseDecimal(text.substr(x + 1), what);
    const auto fits = [](double side) {
        return side >= ChartStyle::SmallestPatch && side <= ChartStyle::LargestPatch;
    };
    if (!fits(plan.patchWidth) || !fits(plan.patchHeight)) {
        throw HostError("patches run from " + FormatCompact(ChartStyle::SmallestPatch, 1) + " to " +
                            FormatCompact(ChartStyle::LargestPatch, 1) + " mm, not " + text,
                        ExitUsage);
    }
}

// The settings of `line`, checked before anything is read or written.
Settings ChosenSettings(const CommandLine& line) {
    line.ExpectPositionals(1, "q5t layout TARGET [--out NAME] [options] (see q5t layout --help)");
    Settings settings;
    settings.target = line.Positionals()[0];
    const std::filesystem::path target(settings.target);
    settings.name = line.Value("out", (target.parent_path() / target.stem()).string());
    settings.plan.paper =
        WithChartFailures([&] { return Charts::PaperSize::Parse(line.Value("paper")); });
    if (line.Has("patch")) {
        ParsePatch(line.Value("patch", ""), settings.plan);
    }
    if (line.Has("min-de")) {
        settings.plan.minimumDifference = ParseDecimal(line.Value("min-de", ""), "--min-de");
        if (settings.plan.minimumDifference < 0.0 ||
            settings.plan.minimumDifference > ChartStyle::LargestDifference) {
            throw HostError("--min-de runs from 0 to " +
                                FormatCompact(ChartStyle::LargestDifference, 1) + ", not '" +
                                line.Value("min-de", "") + "'",
                            ExitUsage);
        }
    }
    settings.reference = line.Value("reference", "");
    if (line.Has("seed")) {
        settings.plan.spread.seed =
            static_cast<std::uint32_t>(ParseCount(line.Value("seed", ""), "--seed", 0));
    }
    if (!line.Has("force")) {
        try {
            Charts::SheetLimits::Check(settings.plan);
        } catch (const Charts::ChartError& error) {
            throw HostError(std::string(error.what()) + " (--force lays it out all the same)",
                            ExitUsage);
        }
    }
    settings.picture.dpi =
        ParseCount(line.Value("dpi"), "--dpi", static_cast<int>(ChartStyle::LowestDpi));
    settings.picture.depth = ParseCount(line.Value("depth"), "--depth", 8);
    if (line.Has("sheets")) {
        settings.plan.sheets = ParseCount(line.Value("sheets", ""), "--sheets", 1);
        if (settings.plan.sheets > ChartStyle::MostSheets) {
            throw HostError("--sheets runs from 1 to " + std::to_string(ChartStyle::MostSheets) +
                                ", not '" + line.Value("sheets", "") + "'",
                            ExitUsage);
        }
    }
    if (settings.picture.dpi > ChartStyle::HighestDpi) {
        throw HostError("--dpi runs from " + FormatCompact(ChartStyle::LowestDpi, 1) + " to " +
                            FormatCompact(ChartStyle::HighestDpi, 1) + ", not '" +
                            line.Value("dpi", "") + "'",
                        ExitUsage);
    }
    if (settings.picture.depth != 8 && settings.picture.depth != 16) {
        throw HostError("--depth is 8 or 16, not '" + line.Value("depth", "") + "'", ExitUsage);
    }
    return settings;
}

// "A-M", or "A" for a chart of one strip.
std::string StripsText(const ChartLayout& layout) {
    const int strips = layout.Strips();
    return "A" + (strips > 1 ? "-" + ChartLayout::StripName(strips - 1) : std::string());
}

// "300 patches and 4 spacers"
std::string PatchesText(int patches, int spacers) {
    return CountOf(static_cast<std::size_t>(patches), "patch", "patches") +
           (spacers > 0 ? " and " + CountOf(static_cast<std::size_t>(spacers), "spacer", "spacers")
                        : std::string());
}

// The target laid out as the settings ask; a target that does not fit the sheets allowed is
// refused with what the user may change.
Charts::ChartSheets Planned(const Settings& settings, ChartPlanner::Settings& plan,
                            ChartPlanner::Report& report) {
    return WithChartFailures([&] {
        const Charts::Target target = Charts::TargetFile::Read(settings.target);
        if (!settings.reference.empty()) {
            plan.reference = std::make_shared<const Charts::ReferenceColours>(
                Charts::ReferenceColours::Load(settings.reference, target.space));
        }
        try {
            return ChartPlanner::PlanSheets(target, plan, report);
        } catch (const Charts::ChartError& error) {
            if (error.GetKind() != Charts::ChartError::Kind::DoesNotFit || plan.sheets <= 1) {
                throw;
            }
            throw HostError(std::string(error.what()) +
                                "; allow more sheets (--sheets), choose larger paper (--paper) "
                                "or smaller patches (--patch)",
                            ExitUsage);
        }
    });
}

// Lays the target out and writes the layout and the picture of each sheet.
void Lay(const Settings& settings, Console& console) {
    ChartPlanner::Report report;
    // A long layout tells how far it has got (every 1 024 patches), on a terminal only.
    Progress progress(console.err, console.terminal);
    ChartPlanner::Settings plan = settings.plan;
    plan.progress = [&progress](std::size_t placed, std::size_t patches) {
        progress.Show("laying out: " + std::to_string(placed) + " of " +
                      CountOf(patches, "patch", "patches") + " placed");
    };
    const Charts::ChartSheets chart = Planned(settings, plan, report);
    progress.Clear();
    const int sheets = chart.Count();
    const std::string layoutPath = settings.name + ".cgats";
    std::vector<std::string> picturePaths;
    for (int k = 1; k <= sheets; ++k) {
        picturePaths.push_back(LayoutCommand::PicturePath(settings.name, chart.Sheet(k)));
    }
    RefuseToOverwrite(layoutPath, "layout", settings.target, "target", "NAME with --out");
    for (const std::string& picturePath : picturePaths) {
        RefuseToOverwrite(picturePath, "picture", settings.target, "target", "NAME with --out");
    }
    const std::string day = FormatIsoTime(std::time(nullptr)).substr(0, 10);
    InterruptSignals::ThrowIfInterrupted();
    WithChartFailures([&] {
        Charts::ReplaceFile(
            layoutPath, [&](const std::string& path) { Charts::LayoutFile::Write(path, chart); });
        for (int k = 1; k <= sheets; ++k) {
            ChartPicture::Settings picture = settings.picture;
            picture.label = LayoutCommand::Label(chart.Sheet(k), day);
            Charts::ReplaceFile(picturePaths[k - 1], [&](const std::string& path) {
                ChartPicture::Write(path, chart.Sheet(k), picture);
            });
        }
    });

    const ChartLayout& first = chart.Sheet(1);
    const ChartGeometry& g = first.Geometry();
    std::ostream& out = console.Note();
    out << "laid out " << PatchesText(chart.TargetPatches(), chart.Spacers());
    if (sheets == 1) {
        out << " in " << CountOf(static_cast<std::size_t>(first.Strips()), "strip", "strips")
            << " of up to " << g.stripPatches << " on ";
    } else {
        out << " over " << sheets << " sheets of ";
    }
    out << settings.plan.paper.name << " (" << FormatFixed(g.paperWidth, 1) << " x "
        << FormatFixed(g.paperHeight, 1) << " mm), patches " << FormatFixed(g.patchWidth, 1)
        << " x " << FormatFixed(g.patchHeight, 1) << " mm";
    if (sheets > 1) {
        out << ", strips of up to " << g.stripPatches;
    }
    out << "\n";
    if (sheets > 1 || first.Strips() > 1 || first.PatchesInStrip(0) > 1) {
        out << "neighbours differ by at least " << FormatFixed(report.smallestDifference, 1)
            << " dE00 ("
            << (report.fromReference
                    ? "from the reference " + plan.reference->Name() + ", " + plan.reference->Kind()
                : report.fromExpected ? std::string("from the target's expected values")
                                      : std::string("estimated from the device values"))
            << ")\n";
    }
    const std::string dpi = FormatFixed(settings.picture.dpi, 0) + " dpi";
    if (sheets == 1) {
        out << "wrote " << layoutPath << " and " << picturePaths[0] << " (" << dpi << ")\n";
        return;
    }
    out << "wrote " << layoutPath << ", the layout of the " << sheets << " sheets\n";
    for (int k = 1; k <= sheets; ++k) {
        const ChartLayout& sheet = chart.Sheet(k);
        out << "wrote " << picturePaths[k - 1] << " (" << dpi << "): sheet " << k << " of "
            << sheets << ", " << PatchesText(sheet.TargetPatches(), sheet.Spacers()) << " in "
            << CountOf(static_cast<std::size_t>(sheet.Strips()), "strip", "strips") << " "
            << StripsText(sheet) << "\n";
    }
}

} // namespace

LayoutCommand::LayoutCommand()
    : Command(
          {"layout",
           "TARGET [--out NAME] [--paper P] [--patch WxH] [--sheets N] [--min-de DE] [--seed N] "
           "[--reference FILE] [--force] [--dpi N] [--depth 8|16]",
           "lay a target's patches out on a printable chart",
           {{"Lays the patches of a target file (CGATS, for example a .ti1 of a target "
             "generator:\n"
             "SAMPLE_ID and RGB, CMY, CMYK or grey device values) out in strips, one strip per "
             "scan\n"
             "of the table, and writes NAME.cgats, the chart layout that teach and read-chart\n"
             "take, and the picture to print beside it: NAME.png for RGB, CMY (as its RGB\n"
             "complement) and grey targets, NAME.tif (CMYK) for CMYK targets, the device values\n"
             "untouched, with three corner marks, strip letters and a label. Neighbouring\n"
             "patches are ordered to differ by at least the minimum dE00 (from --reference, else\n"
             "the target's expected values, else a generic profile); a spacer patch goes in\n"
             "where no order gets there. Every strip holds a spread of the target's lightness,\n"
             "in an order that --seed fixes. Print the picture at 100 % (no scaling, no colour\n"
             "management).\n"
             "A target that does not fit one sheet of the paper is laid over as few sheets as\n"
             "hold it (at most N with --sheets N; --sheets 1 refuses it), its patches dealt out\n"
             "evenly: NAME.cgats describes every sheet, and each has its picture, NAME-1.png ...\n"
             "NAME-N.png (.tif for CMYK), labelled \"sheet k of N\"; its strips are named from A.\n"
             "q5t prints what it wrote for each sheet.\n",
             {{"out", 1, "NAME", "", "NAME.cgats and the picture (default: the target's name)"},
              {"paper", 1, "P", ChartStyle::DefaultPaper,
               ChartStyle::PaperNames() +
                   " (long side along the\nstrips) or WxH in mm (default {default})"},
              {"patch", 1, "WxH",
               FormatCompact(ChartStyle::DefaultPatch, 1) + "x" +
                   FormatCompact(ChartStyle::DefaultPatch, 1),
               "patch size in mm, along x across (default {default})"},
              {"sheets", 1, "N", "",
               "lay the target over at most N sheets (default: as many as\nit needs)"},
              {"min-de", 1, "DE", FormatCompact(ChartStyle::DefaultDifference, 1),
               "smallest dE00 between neighbours (default {default})"},
              {"reference", 1, "FILE", "",
               "order by the colours of an earlier measurement file (.ti3)\nof this target or "
               "an ICC profile of the printer"},
              {"seed", 1, "N", "1",
               "the shuffle that spreads the colours over the sheet; the same\nseed gives the "
               "same layout (default {default})"},
              {"force", 0, "", "",
               "lay out paper larger than the table's travel or patches smaller\nthan the "
               "instrument reads"},
              {"dpi", 1, "N", FormatCompact(ChartStyle::DefaultDpi, 1),
               "resolution of the picture (default {default})"},
              {"depth", 1, "8|16", "8", "bits per channel of the picture (default {default})"}}}},
           /*choosesTable=*/true,
           /*usesTable=*/false}) {}

std::string LayoutCommand::Label(const ChartLayout& layout, const std::string& day) {
    const int strips = layout.Strips();
    // A long name cut, so that what follows it fits on the paper.
    constexpr std::size_t LongestName = 40;
    const std::string& target = layout.Target();
    const std::string name =
        target.size() > LongestName ? target.substr(0, LongestName - 3) + "..." : target;
    const std::string sheet = layout.SheetCount() > 1
                                  ? " - sheet " + std::to_string(layout.SheetNumber()) + " of " +
                                        std::to_string(layout.SheetCount())
                                  : std::string();
    return "q5t layout " + name + sheet + " - " +
           CountOf(static_cast<std::size_t>(layout.TargetPatches()), "patch", "patches") + ", " +
           CountOf(static_cast<std::size_t>(strips), "strip", "strips") + " " + StripsText(layout) +
           " - " + day + " - print at 100 %, no colour management";
}

std::string LayoutCommand::PicturePath(const std::string& name, const ChartLayout& sheet) {
    return name +
           (sheet.SheetCount() > 1 ? "-" + std::to_string(sheet.SheetNumber()) : std::string()) +
           ChartPicture::Extension(sheet.Space());
}

Command::OfflineAction LayoutCommand::PrepareOffline(const CommandLine& line) const {
    RefuseJson(line);
    const Settings settings = ChosenSettings(line);
    return [settings](Console& console) { Lay(settings, console); };
}

} // namespace Varneth::Tools::q5t
