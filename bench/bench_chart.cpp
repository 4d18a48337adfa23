// SPDX-License-Identifier: MIT
// How much of a chart read is the head's motion: q5t reads a layout of 512 patches on the
// simulated table (and then a chart of 1617 over five sheets), and the simulated time of the read
// after the calibration is set against the time the head spends moving by the controller's motion
// model. What is not motion is the instrument's scan delay at every strip, the exchanges with the
// controller and the instrument between the scans, and the travel from one strip to the next is
// motion too.
#include "Application.h"
#include "Charts/Files/LayoutFile.h"
#include "Charts/Planning/ChartPlanner.h"
#include "q5sim.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

using namespace Varneth::Charts;
using namespace Varneth::Tools::q5t;

namespace {

// q5t's progress, with a note of the simulated clock and the motion when a text appears.
// With `then`, the clock again when that text appears after the first.
class Stopwatch : public std::stringbuf {
public:
    explicit Stopwatch(std::string text, std::string then = "")
        : text_(std::move(text)), then_(std::move(then)) {}
    bool Started() const { return started_; }
    uint64_t StartUs() const { return startUs_; }
    uint64_t StartMotionUs() const { return startMotionUs_; }
    uint64_t ThenUs() const { return thenUs_; }

protected:
    int sync() override {
        if (!started_ && str().find(text_) != std::string::npos) {
            started_ = true;
            startUs_ = q5sim_now_us();
            q5sim_firmware_motion_us(0, &startMotionUs_);
        } else if (started_ && thenUs_ == 0 && !then_.empty() &&
                   str().find(then_) != std::string::npos) {
            thenUs_ = q5sim_now_us();
        }
        return 0;
    }

private:
    std::string text_;
    std::string then_;
    bool started_ = false;
    uint64_t startUs_ = 0;
    uint64_t startMotionUs_ = 0;
    uint64_t thenUs_ = 0;
};

// A cube of 8 x 8 x 8 RGB values, without expected colours.
Target GridTarget() {
    Target target;
    target.path = "grid.ti1";
    target.space = *DeviceSpace::FromColorRep("RGB");
    for (int r = 0; r < 8; ++r) {
        for (int g = 0; g < 8; ++g) {
            for (int b = 0; b < 8; ++b) {
                TargetPatch patch;
                patch.id = std::to_string(target.patches.size() + 1);
                patch.device = {r * 100.0 / 7, g * 100.0 / 7, b * 100.0 / 7};
                target.patches.push_back(patch);
            }
        }
    }
    return target;
}

int Run(const std::string& binDir, std::ostream& err, const std::vector<std::string>& args) {
    std::ostringstream out;
    Application application(binDir, Console{out, err, true});
    const int code = application.Run(args);
    if (code != 0) {
        std::cerr << "q5t";
        for (const std::string& arg : args) {
            std::cerr << " " << arg;
        }
        std::cerr << " failed (" << code << ")\n";
    }
    return code;
}

// The simulated seconds of a read-chart run after its first calibration, and the head's
// motion in them; nothing when it failed.
std::optional<std::pair<double, double>> TimedRead(const std::string& binDir,
                                                   const std::vector<std::string>& args) {
    Stopwatch stopwatch("calibrated\n");
    std::ostream progress(&stopwatch);
    if (Run(binDir, progress, args) != 0 || !stopwatch.Started()) {
        std::cerr << stopwatch.str() << "\n";
        return std::nullopt;
    }
    uint64_t endMotionUs = 0;
    q5sim_firmware_motion_us(0, &endMotionUs);
    return std::pair{double(q5sim_now_us() - stopwatch.StartUs()) / 1e6,
                     double(endMotionUs - stopwatch.StartMotionUs()) / 1e6};
}

// A CMYK target of 1617 patches, steps of a 12-step cube, laid over five sheets of A4 and
// read two sheets side by side at a time (the last alone), each run taught from the
// simulator first: the time per patch and against the motion.
int FiveSheets(const std::string& binDir, const std::string& folder) {
    Target target;
    target.path = "cmyk.ti1";
    target.space = *DeviceSpace::FromColorRep("CMYK");
    for (int i = 0; static_cast<int>(target.patches.size()) < 1617; ++i) {
        TargetPatch patch;
        patch.id = std::to_string(i + 1);
        patch.device = {(i % 12) * 100.0 / 11, (i / 12 % 12) * 100.0 / 11,
                        (i / 144 % 12) * 100.0 / 11, (i % 7) * 100.0 / 6};
        target.patches.push_back(patch);
    }
    ChartPlanner::Settings settings;
    settings.paper = PaperSize::Parse("A4");
    ChartPlanner::Report report;
    const ChartSheets chart = ChartPlanner::PlanSheets(target, settings, report);
    const std::string layoutPath = folder + "/cmyk.cgats";
    LayoutFile::Write(layoutPath, chart);
    std::ostringstream quiet;
    double time = 0.0, motion = 0.0;
    for (int first = 1; first <= chart.Count(); first += 2) {
        std::vector<std::string> lay = {"--sim-chart", layoutPath};
        std::string sheets, placements;
        for (int sheet = first; sheet <= std::min(first + 1, chart.Count()); ++sheet) {
            const std::string k = std::to_string(sheet);
            lay.insert(lay.end(),
                       {"--sim-sheet", k + (sheet == first ? "@20,30,0.5" : "@330,30,-0.5")});
            sheets += (sheets.empty() ? "" : ",") + k;
            placements += (placements.empty() ? "" : ",") + folder + "/cmyk-" + k + ".placement";
        }
        lay.push_back("home");
        if (Run(binDir, quiet, lay) != 0) {
            return 1;
        }
        for (std::size_t at = 0; at <= sheets.size(); at = sheets.find(',', at) + 1) {
            const std::string k = sheets.substr(at, sheets.find(',', at) - at);
            if (Run(binDir, quiet,
                    {"teach", "--layout", layoutPath, "--sheet", k, "--from-simulator"}) != 0) {
                return 1;
            }
            if (sheets.find(',', at) == std::string::npos) {
                break;
            }
        }
        const auto timed = TimedRead(binDir, {"read-chart", "--layout", layoutPath, "--sheet",
                                              sheets, "--placement", placements});
        if (!timed) {
            return 1;
        }
        time += timed->first;
        motion += timed->second;
    }
    std::printf("five sheets, %d patches over %d sheets of A4\n", chart.TargetPatches(),
                chart.Count());
    std::printf("five sheets, time per patch (after calibration): %.3f s\n",
                time / chart.TargetPatches());
    std::printf("five sheets, chart time/motion time: %.3f\n", time / motion);
    return 0;
}

} // namespace

int main() {
    const std::string binDir = Q5T_BIN_DIR;
    std::string folder = (std::filesystem::temp_directory_path() / "bench-chart-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string layoutPath = folder + "/grid.cgats";
    ChartPlanner::Settings settings;
    settings.paper = PaperSize::Parse("A3");
    ChartPlanner::Report report;
    const ChartLayout layout = ChartPlanner::Plan(GridTarget(), settings, report);
    LayoutFile::Write(layoutPath, layout);

    q5sim_reset();
    std::ostringstream quiet;
    const std::string placement = folder + "/grid.placement";
    // From the calibration to the first strip: the sheet check by its code strip.
    Stopwatch stopwatch("calibrated\n", "reading strip A");
    std::ostream progress(&stopwatch);
    int code = Run(binDir, quiet,
                   {"--sim-chart", layoutPath, "--sim-placement", "60,40,0.5", "teach", "--layout",
                    layoutPath, "--from-simulator", "--out", placement});
    if (code == 0) {
        code = Run(binDir, progress,
                   {"read-chart", "--layout", layoutPath, "--placement", placement, "--out",
                    folder + "/grid.ti3"});
    }
    const uint64_t endUs = q5sim_now_us();
    uint64_t endMotionUs = 0;
    q5sim_firmware_motion_us(0, &endMotionUs);
    std::filesystem::remove_all(folder);
    if (code != 0 || !stopwatch.Started()) {
        std::cerr << stopwatch.str() << "\n";
        return 1;
    }
    const double chart = double(endUs - stopwatch.StartUs()) / 1e6;
    const double motion = double(endMotionUs - stopwatch.StartMotionUs()) / 1e6;
    std::printf("chart: %d patches (%d spacers) in %d strips of up to %d, %.0f x %.0f mm patches\n",
                layout.TargetPatches(), layout.Spacers(), layout.Strips(),
                layout.Geometry().stripPatches, layout.Geometry().patchWidth,
                layout.Geometry().patchHeight);
    std::printf("chart time (after calibration): %.2f s\n", chart);
    std::printf("motion time: %.2f s\n", motion);
    std::printf("chart time/motion time: %.3f\n", chart / motion);
    if (stopwatch.ThenUs() != 0) {
        const double check = double(stopwatch.ThenUs() - stopwatch.StartUs()) / 1e6;
        std::printf("sheet check (code strip, before strip A): %.2f s, %.1f %% of the chart time\n",
                    check, 100.0 * check / chart);
    }

    // A fresh folder of its own for the chart of several sheets.
    folder = (std::filesystem::temp_directory_path() / "bench-chart-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    q5sim_reset();
    code = FiveSheets(binDir, folder);
    std::filesystem::remove_all(folder);
    return code;
}
