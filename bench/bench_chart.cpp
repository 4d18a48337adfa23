// SPDX-License-Identifier: MIT
// How much of a chart read is the head's motion: q5t reads a layout of 512 patches on the
// simulated table, and the simulated time of the read after the calibration is set against
// the time the head spends moving by the controller's motion model. What is not motion is
// the instrument's scan delay at every strip, the exchanges with the controller and the
// instrument between the scans, and the travel from one strip to the next is motion too.
#include "Application.h"
#include "Charts/Files/LayoutFile.h"
#include "Charts/Planning/ChartPlanner.h"
#include "q5sim.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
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
    return 0;
}
