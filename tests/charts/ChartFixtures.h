// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartSheets.h"

// Two full strips of three patches and a last strip of two, one of them a spacer; the
// patches out of chart order, as the ordering leaves them. With `expected`, every target
// patch has an expected CIELAB colour.
Varneth::Charts::ChartLayout SmallLayout(bool expected = true);

// A chart of two sheets: SmallLayout, then a sheet of a full strip of three and a strip of
// two (8 to 11 and spacer2); the target's order takes the sheets' patches in turns, "1", "8",
// "2", "9", ..., and ends with "5" to "7" of sheet 1.
Varneth::Charts::ChartSheets SmallChart();

// Four strips of five RGB patches and a last strip of three, in chart order, every patch
// clearly apart from its neighbours and expected to print as the simulated printer prints
// it. With `twinInStripD`, D1 and D2 print alike, so that the instrument takes them for one.
Varneth::Charts::ChartLayout PrintedLayout(bool twinInStripD = false);

// The colour the simulated printer prints device values as (CIELAB, D50).
std::array<double, 3> PrintersLab(const std::vector<double>& rgb);
