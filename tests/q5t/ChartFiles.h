// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <utility>

// The CGATS file and the picture q5t wrote for the simulated table's whole chart, read back
// with Little CMS and libpng and checked against the chart the simulator laid on the table
// (the simulator's default world, as every q5t run starts from).
class ChartFiles {
public:
    ChartFiles(std::string cgats, std::string png)
        : cgats_(std::move(cgats)), png_(std::move(png)) {}

    // Every patch in order, its name, and its CIELAB and spectrum within a calibrated
    // instrument's tolerance of the chart's.
    void ExpectCgatsMatchesChart() const;

    // Each patch as the sRGB swatch of its CIELAB in the CGATS file, on the grey ground, and
    // nearly the chart's own colour.
    void ExpectPictureShowsThePatches() const;

private:
    std::string cgats_;
    std::string png_;
};
