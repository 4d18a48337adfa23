// SPDX-License-Identifier: MIT
// q5chart.h: layouts made from a target, read, written and drawn.
#include "Charts/CApi/CallGuard.h"
#include "Charts/Files/LayoutFile.h"
#include "Charts/Files/ReplaceFile.h"
#include "Charts/Files/TargetFile.h"
#include "Charts/Model/NumberText.h"
#include "Charts/Model/SheetCode.h"
#include "Charts/Pictures/ChartPicture.h"
#include "Charts/Planning/ChartPlanner.h"

#include <memory>
#include <optional>

using Varneth::Charts::ChartError;
using Varneth::Charts::ChartPicture;
using Varneth::Charts::ChartPlanner;
using Varneth::Charts::ChartSheets;
using Varneth::Charts::ChartStyle;
using Varneth::Charts::FormatCompact;
using namespace Varneth::Charts::CApi;

namespace {

void RequireRange(double value, double low, double high, const char* what) {
    // Written so that a NaN is refused too.
    if (!(value >= low && value <= high)) {
        throw ChartError(ChartError::Kind::Setting,
                         std::string(what) + " runs from " + FormatCompact(low, 1) + " to " +
                             FormatCompact(high, 1) + ", not " + FormatCompact(value, 2));
    }
}

ChartPlanner::Settings PlanSettings(const Q5ChartLayoutSettings& given) {
    RequireSize(given, "the layout settings");
    ChartPlanner::Settings plan;
    if (given.paper != nullptr) {
        plan.paper = Varneth::Charts::PaperSize::Parse(given.paper);
    }
    RequireRange(given.patchWidth, ChartStyle::SmallestPatch, ChartStyle::LargestPatch,
                 "the patch width (mm)");
    RequireRange(given.patchHeight, ChartStyle::SmallestPatch, ChartStyle::LargestPatch,
                 "the patch height (mm)");
    RequireRange(given.minimumDifference, 0.0, ChartStyle::LargestDifference,
                 "the minimum difference (dE00)");
    plan.patchWidth = given.patchWidth;
    plan.patchHeight = given.patchHeight;
    plan.minimumDifference = given.minimumDifference;
    return plan;
}

} // namespace

extern "C" {

Q5CHART_API void Q5CHART_CALL q5chart_layout_settings_default(Q5ChartLayoutSettings* settings) {
    if (settings == nullptr) {
        return;
    }
    const ChartPlanner::Settings plan;
    settings->size = sizeof(Q5ChartLayoutSettings);
    settings->paper = ChartStyle::DefaultPaper;
    settings->patchWidth = plan.patchWidth;
    settings->patchHeight = plan.patchHeight;
    settings->minimumDifference = plan.minimumDifference;
}

Q5CHART_API Q5ChartLayout* Q5CHART_CALL q5chart_layout_make(Q5ChartContext* context,
                                                            const char* target,
                                                            const Q5ChartLayoutSettings* settings) {
    // The chart of one sheet, as PlanSheets lays it when kept to one.
    return q5chart_layout_make_sheets(context, target, settings, 1);
}

Q5CHART_API Q5ChartLayout* Q5CHART_CALL q5chart_layout_read(Q5ChartContext* context,
                                                            const char* path) {
    Q5ChartLayout* read = nullptr;
    Guarded(context, [&] {
        Require(path, "the layout file");
        read = new Q5ChartLayout(Varneth::Charts::LayoutFile::Read(path), path);
    });
    return read;
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_write(Q5ChartContext* context,
                                                  const Q5ChartLayout* layout, const char* path) {
    return Guarded(context, [&] {
        Require(layout, "the layout");
        Require(path, "the layout file");
        Varneth::Charts::ReplaceFile(path, [&](const std::string& aside) {
            Varneth::Charts::LayoutFile::Write(aside, *layout->chart);
        });
    });
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_write_picture(Q5ChartContext* context,
                                                          const Q5ChartLayout* layout,
                                                          const char* path, double dpi, int depth,
                                                          const char* label) {
    return Guarded(context, [&] {
        Require(layout, "the layout");
        Require(path, "the picture file");
        RequireRange(dpi, ChartStyle::LowestDpi, ChartStyle::HighestDpi, "the resolution (dpi)");
        if (depth != 8 && depth != 16) {
            throw ChartError(ChartError::Kind::Setting,
                             "the depth is 8 or 16 bits, not " + std::to_string(depth));
        }
        ChartPicture::Settings picture;
        picture.dpi = dpi;
        picture.depth = depth;
        picture.label = label != nullptr ? label : "";
        Varneth::Charts::ReplaceFile(path, [&](const std::string& aside) {
            ChartPicture::Write(aside, layout->layout, picture);
        });
    });
}

Q5CHART_API const char* Q5CHART_CALL q5chart_layout_picture_extension(const Q5ChartLayout* layout) {
    if (layout == nullptr) {
        return "";
    }
    return layout->extension.c_str();
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_strips(const Q5ChartLayout* layout) {
    return layout == nullptr ? -1 : layout->layout.Strips();
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_strip_patches(const Q5ChartLayout* layout, int strip) {
    if (layout == nullptr || strip < 0 || strip >= layout->layout.Strips()) {
        return -1;
    }
    return layout->layout.PatchesInStrip(strip);
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_target_patches(const Q5ChartLayout* layout) {
    return layout == nullptr ? -1 : layout->layout.TargetPatches();
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_spacers(const Q5ChartLayout* layout) {
    return layout == nullptr ? -1 : layout->layout.Spacers();
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_teaching_patch(const Q5ChartLayout* layout, int index,
                                                           const char** location, double* x,
                                                           double* y) {
    if (layout == nullptr || index < 0 || index > 2) {
        return Q5CHART_ERROR_PARAMETER;
    }
    const auto patches = layout->layout.TeachingPatches();
    const Varneth::Charts::ChartPoint centre = layout->layout.Centre(*patches[index]);
    Put(location, layout->teaching[index].c_str());
    Put(x, centre.x);
    Put(y, centre.y);
    return Q5CHART_OK;
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_sheet(const Q5ChartLayout* layout, double* paperWidth,
                                                  double* paperHeight, double* patchWidth,
                                                  double* patchHeight, const char** colorRep) {
    if (layout == nullptr) {
        return Q5CHART_ERROR_PARAMETER;
    }
    const Varneth::Charts::ChartGeometry& g = layout->layout.Geometry();
    Put(paperWidth, g.paperWidth);
    Put(paperHeight, g.paperHeight);
    Put(patchWidth, g.patchWidth);
    Put(patchHeight, g.patchHeight);
    Put(colorRep, layout->layout.Space().colorRep.c_str());
    return Q5CHART_OK;
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_patches(const Q5ChartLayout* layout) {
    return layout == nullptr ? -1 : static_cast<int>(layout->layout.Patches().size());
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_patch(const Q5ChartLayout* layout, int index,
                                                  const char** id, const char** location, double* x,
                                                  double* y, double values[4], int* spacer) {
    if (layout == nullptr || index < 0 || index >= q5chart_layout_patches(layout)) {
        return Q5CHART_ERROR_PARAMETER;
    }
    const Varneth::Charts::ChartPatch& patch = layout->layout.Patches()[index];
    const Varneth::Charts::ChartPoint centre = layout->layout.Centre(patch);
    Put(id, patch.id.c_str());
    Put(location, layout->locations[index].c_str());
    Put(x, centre.x);
    Put(y, centre.y);
    if (values != nullptr) {
        for (std::size_t channel = 0; channel < 4; ++channel) {
            values[channel] = channel < patch.device.size() ? patch.device[channel] : 0.0;
        }
    }
    Put(spacer, patch.spacer ? 1 : 0);
    return Q5CHART_OK;
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_mark(const Q5ChartLayout* layout, int index, double* x,
                                                 double* y, double* size, double* line) {
    if (layout == nullptr || index < 0 || index > 2) {
        return Q5CHART_ERROR_PARAMETER;
    }
    const Varneth::Charts::ChartGeometry& g = layout->layout.Geometry();
    Put(x, g.marks[index].x);
    Put(y, g.marks[index].y);
    Put(size, g.markSize);
    Put(line, g.markLine);
    return Q5CHART_OK;
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_code_patches(const Q5ChartLayout* layout) {
    return layout == nullptr
               ? 0
               : static_cast<int>(Varneth::Charts::SheetCode::Patches(layout->layout).size());
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_code_patch(const Q5ChartLayout* layout, int index,
                                                       double* x, double* y, double values[4]) {
    if (layout == nullptr || index < 0 || index >= q5chart_layout_code_patches(layout)) {
        return Q5CHART_ERROR_PARAMETER;
    }
    const Varneth::Charts::SheetCode::Patch patch =
        Varneth::Charts::SheetCode::Patches(layout->layout)[static_cast<std::size_t>(index)];
    Put(x, patch.centre.x);
    Put(y, patch.centre.y);
    if (values != nullptr) {
        for (std::size_t channel = 0; channel < 4; ++channel) {
            values[channel] = channel < patch.device.size() ? patch.device[channel] : 0.0;
        }
    }
    return Q5CHART_OK;
}

Q5CHART_API void Q5CHART_CALL q5chart_layout_free(Q5ChartLayout* layout) {
    delete layout;
}

Q5CHART_API Q5ChartLayout* Q5CHART_CALL
q5chart_layout_make_sheets(Q5ChartContext* context, const char* target,
                           const Q5ChartLayoutSettings* settings, int sheets) {
    Q5ChartLayout* made = nullptr;
    Guarded(context, [&] {
        Require(target, "the target file");
        Q5ChartLayoutSettings defaults;
        q5chart_layout_settings_default(&defaults);
        ChartPlanner::Settings plan = PlanSettings(settings != nullptr ? *settings : defaults);
        if (sheets < 0 || sheets > ChartStyle::MostSheets) {
            throw ChartError(ChartError::Kind::Setting,
                             "the sheets run from 0 (as many as it takes) to " +
                                 std::to_string(ChartStyle::MostSheets) + ", not " +
                                 std::to_string(sheets));
        }
        plan.sheets = sheets;
        ChartPlanner::Report report;
        made = new Q5ChartLayout(std::make_shared<const ChartSheets>(ChartPlanner::PlanSheets(
                                     Varneth::Charts::TargetFile::Read(target), plan, report)),
                                 1);
    });
    return made;
}

Q5CHART_API Q5ChartLayout* Q5CHART_CALL q5chart_layout_read_sheets(Q5ChartContext* context,
                                                                   const char* path) {
    Q5ChartLayout* read = nullptr;
    Guarded(context, [&] {
        Require(path, "the layout file");
        read = new Q5ChartLayout(
            std::make_shared<const ChartSheets>(Varneth::Charts::LayoutFile::ReadSheets(path)), 1,
            path);
    });
    return read;
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_sheet_count(const Q5ChartLayout* layout) {
    return layout == nullptr ? -1 : layout->chart->Count();
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_sheet_number(const Q5ChartLayout* layout) {
    return layout == nullptr ? -1 : layout->layout.SheetNumber();
}

Q5CHART_API Q5ChartLayout* Q5CHART_CALL q5chart_layout_for_sheet(Q5ChartContext* context,
                                                                 const Q5ChartLayout* layout,
                                                                 int sheet) {
    Q5ChartLayout* view = nullptr;
    Guarded(context, [&] {
        Require(layout, "the layout");
        if (sheet < 1 || sheet > layout->chart->Count()) {
            throw ChartError(ChartError::Kind::Parameter,
                             "the chart has no sheet " + std::to_string(sheet) +
                                 " (its sheets are 1 to " + std::to_string(layout->chart->Count()) +
                                 ")");
        }
        view = new Q5ChartLayout(layout->chart, sheet, layout->path);
    });
    return view;
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_find_patch(const Q5ChartLayout* layout, const char* id,
                                                       int* sheet, int* strip, int* index) {
    if (layout == nullptr || id == nullptr) {
        return Q5CHART_ERROR_PARAMETER;
    }
    const std::optional<ChartSheets::Where> where = layout->chart->Find(id);
    if (!where) {
        return Q5CHART_ERROR_PARAMETER;
    }
    const Varneth::Charts::ChartPatch& patch = layout->chart->Patch(*where);
    Put(sheet, where->sheet);
    Put(strip, patch.strip);
    Put(index, patch.index);
    return Q5CHART_OK;
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_chart_patches(const Q5ChartLayout* layout) {
    return layout == nullptr ? -1 : layout->chart->TargetPatches();
}

Q5CHART_API int Q5CHART_CALL q5chart_layout_chart_patch(const Q5ChartLayout* layout, int index,
                                                        const char** id, int* sheet) {
    if (layout == nullptr || index < 0 || index >= layout->chart->TargetPatches()) {
        return Q5CHART_ERROR_PARAMETER;
    }
    const ChartSheets::Where& where = layout->chart->TargetOrder()[index];
    Put(id, layout->chart->Patch(where).id.c_str());
    Put(sheet, where.sheet);
    return Q5CHART_OK;
}

} // extern "C"
