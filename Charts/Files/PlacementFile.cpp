// SPDX-License-Identifier: MIT
#include "Charts/Files/PlacementFile.h"

#include "Charts/ChartError.h"
#include "Charts/Files/It8Document.h"
#include "Charts/Model/NumberText.h"

#include <ctime>
#include <filesystem>

namespace Varneth::Charts {

void PlacementFile::Write(const std::string& path, const ChartPlacement& placement,
                          const ChartLayout& layout, const std::string& layoutPath) {
    It8Document document(SheetType);
    document.SetKeyword("ORIGINATOR", "q5t teach");
    document.SetKeyword("DESCRIPTOR", "Where the chart lies on the table");
    document.SetKeyword("CREATED", FormatIsoTime(std::time(nullptr)));
    document.SetKeyword("LAYOUT", std::filesystem::path(layoutPath).filename().string());
    const Point origin = placement.Origin();
    document.SetKeywordNumber("ORIGIN_X", FormatFixed(origin.x, 3));
    document.SetKeywordNumber("ORIGIN_Y", FormatFixed(origin.y, 3));
    document.SetKeywordNumber("ROTATION", FormatFixed(placement.RotationDegrees(), 4));
    document.SetKeywordNumber("SCALE_ALONG", FormatFixed(placement.ScaleAlong(), 5));
    document.SetKeywordNumber("SCALE_ACROSS", FormatFixed(placement.ScaleAcross(), 5));
    const auto patches = layout.TeachingPatches();
    document.SetTable({"SAMPLE_LOC", "TABLE_X", "TABLE_Y"}, 3);
    for (int i = 0; i < 3; ++i) {
        document.SetValue(i, 0, "\"" + patches[i]->Location() + "\"");
        document.SetValue(i, 1, FormatFixed(placement.Taught()[i].x, 3));
        document.SetValue(i, 2, FormatFixed(placement.Taught()[i].y, 3));
    }
    document.Save(path);
}

ChartPlacement PlacementFile::Read(const std::string& path, const ChartLayout& layout) {
    const It8Document document = It8Document::Load(path);
    if (document.SheetType() != SheetType) {
        throw ChartError(ChartError::Kind::BadFile,
                         "'" + path + "' is not a placement (its CGATS type is '" +
                             document.SheetType() + "'): make one with q5t teach");
    }
    const int location = document.FieldIndex("SAMPLE_LOC");
    const int x = document.FieldIndex("TABLE_X");
    const int y = document.FieldIndex("TABLE_Y");
    if (location < 0 || x < 0 || y < 0 || document.SetCount() != 3) {
        throw ChartError(ChartError::Kind::BadFile,
                         "'" + path +
                             "' is not a usable placement: it needs three sets of "
                             "SAMPLE_LOC, TABLE_X and TABLE_Y");
    }
    const auto patches = layout.TeachingPatches();
    std::array<Point, 3> taught{};
    for (int i = 0; i < 3; ++i) {
        if (document.Value(i, location) != patches[i]->Location()) {
            throw ChartError(ChartError::Kind::BadFile,
                             "'" + path + "' was taught at " + document.Value(i, location) +
                                 " where this layout's teaching patch is " +
                                 patches[i]->Location() + ": teach this layout again");
        }
        taught[i] = Point{document.Number(i, x), document.Number(i, y)};
    }
    return ChartPlacement::FromTaught(layout, taught);
}

} // namespace Varneth::Charts
