// SPDX-License-Identifier: MIT
#include "ChartFixtures.h"

#include "q5sim.h"

using namespace Varneth::Charts;

ChartLayout SmallLayout(bool expected) {
    ChartGeometry g;
    g.paperWidth = 100;
    g.paperHeight = 80;
    g.patchWidth = g.patchPitch = 10;
    g.patchHeight = 8;
    g.stripPitch = 11.5;
    g.firstPatch = {20, 15};
    g.strips = 3;
    g.stripPatches = 3;
    g.markSize = 6;
    g.markLine = 0.5;
    g.marks = {ChartPoint{8, 15}, ChartPoint{62, 15}, ChartPoint{8, 38}};
    std::vector<ChartPatch> patches;
    for (int i = 0; i < 8; ++i) {
        ChartPatch patch;
        patch.id = i == 7 ? "spacer1" : std::to_string(i + 1);
        patch.spacer = i == 7;
        // Out of chart order, as the ordering leaves them.
        patch.strip = (7 - i) / 3;
        patch.index = (7 - i) % 3;
        patch.device = {12.5 * i, 100.0 - i, 0.0};
        if (expected && !patch.spacer) {
            patch.expected = std::array<double, 3>{50.0 + i, -3.25, 7.0};
        }
        patches.push_back(patch);
    }
    return ChartLayout(*DeviceSpace::FromColorRep("RGB"), g, patches, "small.ti1");
}

std::array<double, 3> PrintersLab(const std::vector<double>& rgb) {
    float spectrum[36], lab[3];
    q5sim_printer_spectrum(Q5SIM_SPACE_RGB, rgb.data(), spectrum);
    q5sim_spectrum_to_lab(spectrum, lab);
    return {lab[0], lab[1], lab[2]};
}

ChartLayout PrintedLayout(bool twinInStripD) {
    ChartGeometry g;
    g.paperWidth = 100;
    g.paperHeight = 80;
    g.patchWidth = g.patchPitch = 10;
    g.patchHeight = 10;
    g.stripPitch = 12;
    g.firstPatch = {20, 15};
    g.strips = 4;
    g.stripPatches = 5;
    g.markSize = 6;
    g.markLine = 0.6;
    g.marks = {ChartPoint{8, 15}, ChartPoint{72, 15}, ChartPoint{8, 51}};
    const double values[18][3] = {
        {100, 100, 100}, {0, 0, 0},     {100, 0, 0},  {0, 100, 100}, {0, 100, 0},  {100, 0, 100},
        {0, 0, 100},     {100, 100, 0}, {30, 30, 30}, {100, 60, 0},  {0, 50, 100}, {60, 0, 40},
        {60, 100, 60},   {20, 20, 70},  {90, 90, 20}, {10, 60, 30},  {90, 20, 60}, {40, 90, 90}};
    std::vector<ChartPatch> patches;
    for (int i = 0; i < 18; ++i) {
        ChartPatch patch;
        patch.id = std::to_string(i + 1);
        patch.strip = i / 5;
        patch.index = i % 5;
        const int source = twinInStripD && i == 16 ? 15 : i;
        patch.device.assign(values[source], values[source] + 3);
        patch.expected = PrintersLab(patch.device);
        patches.push_back(patch);
    }
    return ChartLayout(*DeviceSpace::FromColorRep("RGB"), g, patches, "printed.ti1");
}

ChartSheets SmallChart() {
    // Sheet 2: a full strip of three and a strip of two, one of them a spacer.
    ChartGeometry g = SmallLayout().Geometry();
    g.strips = 2;
    g.marks[2] = ChartPoint{8, 26.5};
    std::vector<ChartPatch> patches;
    for (int i = 0; i < 5; ++i) {
        ChartPatch patch;
        patch.id = i == 4 ? "spacer2" : std::to_string(i + 8);
        patch.spacer = i == 4;
        patch.strip = i / 3;
        patch.index = i % 3;
        patch.device = {100.0 - 20.0 * i, 10.0 * i, 50.0};
        if (!patch.spacer) {
            patch.expected = std::array<double, 3>{30.0 + 5 * i, 12.5, -4.0};
        }
        patches.push_back(patch);
    }
    const ChartLayout first = SmallLayout();
    const ChartLayout second(first.Space(), g, patches, first.Target());
    return ChartSheets({first, second}, {"1", "8", "2", "9", "3", "10", "4", "11", "5", "6", "7"});
}
