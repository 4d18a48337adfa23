// SPDX-License-Identifier: MIT
#pragma once
// What the opaque handles of q5chart.h hold.
#include "Charts/ChartError.h"
#include "Charts/Model/ChartLayout.h"
#include "Charts/Model/ChartPlacement.h"
#include "Charts/Model/ChartSheets.h"
#include "Charts/Table/DriverFunctions.h"
#include "Charts/Table/HostLibrary.h"
#include "Charts/Table/InterruptRequest.h"
#include "q5chart.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The last error of the calls given the context, and its interrupt request.
struct Q5ChartContext {
    Varneth::Charts::InterruptRequest interrupt;
    int code = 0;
    std::string text;
    std::optional<Varneth::Charts::TableCall> call;
};

/// One sheet of a chart (the only one of a chart on one sheet), with the chart it belongs to.
struct Q5ChartLayout {
    explicit Q5ChartLayout(Varneth::Charts::ChartLayout made, std::string file = "");
    /// Sheet `number` (from 1) of `whole`.
    Q5ChartLayout(std::shared_ptr<const Varneth::Charts::ChartSheets> whole, int number,
                  std::string file = "");

    /// Every sheet of the chart, shared by the handles of its sheets.
    const std::shared_ptr<const Varneth::Charts::ChartSheets> chart;
    /// The sheet this handle is.
    const Varneth::Charts::ChartLayout& layout;
    /// The file it was read from ("" for one made from a target): a read never writes it.
    const std::string path;
    /// The teaching patches' locations, for q5chart_layout_teaching_patch.
    std::array<std::string, 3> teaching;
    /// The picture's file name extension, for q5chart_layout_picture_extension.
    std::string extension;
    /// Every patch's location, for q5chart_layout_patch.
    std::vector<std::string> locations;
};

struct Q5ChartPlacement {
    const Varneth::Charts::ChartPlacement placement;
};

struct Q5ChartDriver {
    /// The library loaded by path, or null for the host's own functions.
    std::unique_ptr<Varneth::Charts::HostLibrary> loaded;
    Varneth::Charts::DriverFunctions functions;
};
