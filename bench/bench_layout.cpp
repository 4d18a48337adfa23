// SPDX-License-Identifier: MIT
// How the planner's time grows with the target: random RGB targets of 1 000 and 10 000
// patches laid out on a sheet that holds them, the best of a few runs of each. The closing
// figure is the ratio of the two times: near 10 when the time grows as the patches do.
#include "Charts/Planning/ChartPlanner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

using namespace Varneth::Charts;

namespace {

Target RandomTarget(int count) {
    Target target;
    target.path = "random.ti1";
    target.space = *DeviceSpace::FromColorRep("RGB");
    std::mt19937 random(static_cast<unsigned>(count));
    for (int i = 0; i < count; ++i) {
        TargetPatch patch;
        patch.id = std::to_string(i + 1);
        patch.device = {double(random() % 101), double(random() % 101), double(random() % 101)};
        target.patches.push_back(patch);
    }
    return target;
}

// The shortest of `runs` layouts of the target, in seconds.
double LayoutSeconds(const Target& target, int runs) {
    ChartPlanner::Settings settings;
    settings.paper = PaperSize::Parse("1500x1500");
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        ChartPlanner::Report report;
        const auto start = std::chrono::steady_clock::now();
        const ChartLayout layout = ChartPlanner::Plan(target, settings, report);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        if (run == 0) {
            std::printf("%zu patches: %d spacers, neighbours at least %.2f dE00 apart\n",
                        target.patches.size(), layout.Spacers(), report.smallestDifference);
        }
    }
    return best;
}

} // namespace

int main() {
    const double small = LayoutSeconds(RandomTarget(1000), 5);
    const double large = LayoutSeconds(RandomTarget(10000), 3);
    std::printf("layout of 1000 patches: %.4f s\n", small);
    std::printf("layout of 10000 patches: %.4f s\n", large);
    std::printf("layout time 10000/1000 patches: %.2f\n", large / small);
    return 0;
}
