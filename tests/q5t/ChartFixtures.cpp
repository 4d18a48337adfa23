#include "ChartFixtures.h"

using namespace Varneth::Tools::q5t;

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
