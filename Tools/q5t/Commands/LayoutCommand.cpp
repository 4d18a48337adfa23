// SPDX-License-Identifier: MIT
#include "Commands/LayoutCommand.h"

#include "Charts/Files/LayoutFile.h"
#include "Charts/Files/ReplaceFile.h"
#include "Charts/Files/TargetFile.h"
#include "Charts/Pictures/ChartPicture.h"
#include "Charts/Planning/ChartPlanner.h"
#include "Failures/ChartFailure.h"
#include "Failures/HostError.h"
#include "Output/Numbers.h"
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
    std::string name; ///< NAME of NAME.cgats and the picture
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
Charts::ChartSheets Planned(const Settings& settings, ChartPlanner::Report& report) {
    return WithChartFailures([&] {
        const Charts::Target target = Charts::TargetFile::Read(settings.target);
        try {
            return ChartPlanner::PlanSheets(target, settings.plan, report);
        } catch (const Charts::ChartError& error) {
            if (error.GetKind() != Charts::ChartError::Kind::DoesNotFit ||
                settings.plan.sheets <= 1) {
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
    const Charts::ChartSheets chart = Planned(settings, report);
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
            << (report.fromExpected ? "from the target's expected values"
                                    : "estimated from the device values")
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
           "TARGET [--out NAME] [--paper P] [--patch WxH] [--sheets N] [--min-de DE] [--dpi N] "
           "[--depth 8|16]",
           "lay a target's patches out on a printable chart",
           {{"Lays the patches of a target file (CGATS, for example a .ti1 of a target "
             "generator:\n"
             "SAMPLE_ID and RGB, CMYK or grey device values) out in strips, one strip per scan\n"
             "of the table, and writes NAME.cgats, the chart layout that teach and read-chart\n"
             "take, and the picture to print beside it: NAME.png for RGB and grey targets,\n"
             "NAME.tif (CMYK) for CMYK targets, the device values untouched, with three corner\n"
             "marks, strip letters and a label. Neighbouring patches are ordered to differ by "
             "at\n"
             "least the minimum dE00 (from the target's expected values, else from a generic\n"
             "profile); a spacer patch goes in where no order gets there. Print the picture at\n"
             "100 % (no scaling, no colour management).\n"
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
