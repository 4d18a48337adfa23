// SPDX-License-Identifier: MIT
#include "Charts/Files/LayoutFile.h"

#include "Charts/ChartError.h"
#include "Charts/Files/It8Document.h"
#include "Charts/Files/TargetFile.h"
#include "Charts/Model/NumberText.h"

#include <cmath>
#include <ctime>

namespace Varneth::Charts {

namespace {

const char* const LabFields[3] = {"LAB_L", "LAB_A", "LAB_B"};

// Millimetres are written to a thousandth, device values as precisely as targets give them.
std::string Millimetres(double value) {
    return FormatFixed(value, 3);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

struct Reader {
    const It8Document& document;

    [[noreturn]] void Refuse(const std::string& why) const {
        throw ChartError(ChartError::Kind::BadFile,
                         "'" + document.Path() + "' is not a usable chart layout: " + why);
    }
    double Number(const char* keyword) const { return document.KeywordNumber(keyword); }
    int Count(const char* keyword) const {
        const double value = Number(keyword);
        if (value != std::floor(value) || value < 0 || value > 1e6) {
            Refuse(std::string(keyword) + " must be a whole number");
        }
        return static_cast<int>(value);
    }
    ChartPoint Point(const std::string& prefix) const {
        return ChartPoint{Number((prefix + "_X").c_str()), Number((prefix + "_Y").c_str())};
    }
    int Field(const std::string& name) const {
        const int field = document.FieldIndex(name);
        if (field < 0) {
            Refuse("it has no field " + name);
        }
        return field;
    }
};

} // namespace

void LayoutFile::Write(const std::string& path, const ChartLayout& layout) {
    const ChartGeometry& g = layout.Geometry();
    It8Document document(SheetType);
    document.SetKeyword("ORIGINATOR", "q5t layout");
    document.SetKeyword("DESCRIPTOR",
                        "Chart layout" +
                            (layout.Target().empty() ? std::string() : " of " + layout.Target()));
    document.SetKeyword("CREATED", FormatIsoTime(std::time(nullptr)));
    if (!layout.Target().empty()) {
        document.SetKeyword("TARGET", layout.Target());
    }
    document.SetKeyword("COLOR_REP", layout.Space().colorRep);
    // For the measurement file: a layout is all that reading takes.
    for (const auto& [keyword, value] : layout.TargetKeywordValues()) {
        document.SetKeyword(keyword, value);
    }
    const std::pair<const char*, double> lengths[] = {
        {"PAPER_WIDTH", g.paperWidth},
        {"PAPER_HEIGHT", g.paperHeight},
        {"PATCH_WIDTH", g.patchWidth},
        {"PATCH_HEIGHT", g.patchHeight},
        {"PATCH_PITCH", g.patchPitch},
        {"STRIP_PITCH", g.stripPitch},
        {"FIRST_PATCH_X", g.firstPatch.x},
        {"FIRST_PATCH_Y", g.firstPatch.y},
        {"LAST_PATCH_X", layout.LastCentre().x},
        {"LAST_PATCH_Y", layout.LastCentre().y},
        {"MARK_SIZE", g.markSize},
        {"MARK_LINE", g.markLine},
    };
    for (const auto& [keyword, value] : lengths) {
        document.SetKeywordNumber(keyword, Millimetres(value));
    }
    document.SetKeywordNumber("STRIPS", std::to_string(g.strips));
    document.SetKeywordNumber("STRIP_PATCHES", std::to_string(g.stripPatches));
    for (std::size_t i = 0; i < g.marks.size(); ++i) {
        const std::string prefix = "MARK_" + std::to_string(i + 1);
        document.SetKeywordNumber(prefix + "_X", Millimetres(g.marks[i].x));
        document.SetKeywordNumber(prefix + "_Y", Millimetres(g.marks[i].y));
    }
    if (layout.HasCodeStrip()) {
        // Where it lies and what it says follow from the rest of the layout.
        document.SetKeyword("SHEET_CODE", "yes");
    }

    bool expected = false;
    for (const ChartPatch& patch : layout.Patches()) {
        expected = expected || patch.expected.has_value();
    }
    std::vector<std::string> fields = {"SAMPLE_ID", "SAMPLE_LOC", "SPACER"};
    fields.insert(fields.end(), layout.Space().fields.begin(), layout.Space().fields.end());
    if (expected) {
        fields.insert(fields.end(), std::begin(LabFields), std::end(LabFields));
    }
    const auto& patches = layout.Patches();
    document.SetTable(fields, static_cast<int>(patches.size()));
    const int deviceField = 3;
    const int labField = deviceField + static_cast<int>(layout.Space().Channels());
    for (std::size_t set = 0; set < patches.size(); ++set) {
        const ChartPatch& patch = patches[set];
        const int row = static_cast<int>(set);
        document.SetValue(row, 0, Quoted(patch.id));
        document.SetValue(row, 1, Quoted(patch.Location()));
        document.SetValue(row, 2, patch.spacer ? "1" : "0");
        for (std::size_t c = 0; c < patch.device.size(); ++c) {
            document.SetValue(row, deviceField + static_cast<int>(c),
                              FormatFixed(patch.device[c], 5));
        }
        if (expected) {
            // A patch without an expected colour in a chart where others have one.
            for (int i = 0; i < 3; ++i) {
                document.SetValue(row, labField + i,
                                  patch.expected ? FormatFixed((*patch.expected)[i], 4) : "-1");
            }
        }
    }
    document.Save(path);
}

ChartLayout LayoutFile::Read(const std::string& path) {
    const It8Document document = It8Document::Load(path);
    const Reader reader{document};
    if (document.SheetType() != SheetType) {
        throw ChartError(ChartError::Kind::BadFile,
                         "'" + path + "' is not a chart layout (its CGATS type is '" +
                             document.SheetType() + "', a layout's is '" + SheetType +
                             "'): make one from the target with q5t layout");
    }
    const std::optional<std::string> colorRep = document.Keyword("COLOR_REP");
    if (!colorRep) {
        reader.Refuse("the keyword COLOR_REP is missing");
    }
    const std::optional<DeviceSpace> space = DeviceSpace::FromColorRep(*colorRep);
    if (!space) {
        reader.Refuse("the device space '" + *colorRep + "' is not one q5t prints");
    }

    ChartGeometry g;
    g.paperWidth = reader.Number("PAPER_WIDTH");
    g.paperHeight = reader.Number("PAPER_HEIGHT");
    g.patchWidth = reader.Number("PATCH_WIDTH");
    g.patchHeight = reader.Number("PATCH_HEIGHT");
    g.patchPitch = reader.Number("PATCH_PITCH");
    g.stripPitch = reader.Number("STRIP_PITCH");
    g.firstPatch = reader.Point("FIRST_PATCH");
    g.strips = reader.Count("STRIPS");
    g.stripPatches = reader.Count("STRIP_PATCHES");
    g.markSize = reader.Number("MARK_SIZE");
    g.markLine = reader.Number("MARK_LINE");
    for (std::size_t i = 0; i < g.marks.size(); ++i) {
        g.marks[i] = reader.Point("MARK_" + std::to_string(i + 1));
    }

    // Every strip but the last is full and the last holds at least one patch: counts that the
    // sets cannot fill are refused before anything is made for them.
    const long long sets = document.SetCount();
    if (g.strips >= 1 && g.stripPatches >= 1 &&
        (sets > static_cast<long long>(g.strips) * g.stripPatches ||
         sets <= static_cast<long long>(g.strips - 1) * g.stripPatches)) {
        reader.Refuse("STRIPS " + std::to_string(g.strips) + " of STRIP_PATCHES " +
                      std::to_string(g.stripPatches) + " do not fit its " +
                      CountOf(static_cast<std::size_t>(sets), "patch", "patches"));
    }

    const int idField = reader.Field("SAMPLE_ID");
    const int locationField = reader.Field("SAMPLE_LOC");
    const int spacerField = document.FieldIndex("SPACER");
    std::vector<int> deviceFields;
    for (const std::string& name : space->fields) {
        deviceFields.push_back(reader.Field(name));
    }
    int labFields[3];
    for (int i = 0; i < 3; ++i) {
        labFields[i] = document.FieldIndex(LabFields[i]);
    }
    const bool expected = labFields[0] >= 0 && labFields[1] >= 0 && labFields[2] >= 0;

    std::vector<ChartPatch> patches;
    for (int set = 0; set < document.SetCount(); ++set) {
        ChartPatch patch;
        patch.id = document.Value(set, idField);
        const std::string location = document.Value(set, locationField);
        if (!ChartLayout::ParseLocation(location, patch.strip, patch.index)) {
            reader.Refuse("set " + std::to_string(set + 1) + " has the SAMPLE_LOC '" + location +
                          "', not strip letters and a patch number such as A1");
        }
        if (spacerField >= 0) {
            const std::string spacer = document.Value(set, spacerField);
            if (spacer != "0" && spacer != "1") {
                reader.Refuse("set " + std::to_string(set + 1) + " has SPACER '" + spacer +
                              "' (0 or 1)");
            }
            patch.spacer = spacer == "1";
        }
        for (int field : deviceFields) {
            patch.device.push_back(document.Number(set, field));
        }
        if (expected) {
            std::array<double, 3> lab{};
            for (int i = 0; i < 3; ++i) {
                lab[i] = document.Number(set, labFields[i]);
            }
            if (lab[0] >= 0.0) {
                patch.expected = lab;
            }
        }
        patches.push_back(std::move(patch));
    }

    TargetKeywords targetKeywords = TargetFile::KeywordsForProfilers(document);
    try {
        ChartLayout layout(*space, g, std::move(patches),
                           document.Keyword("TARGET").value_or(std::string()),
                           std::move(targetKeywords));
        // A layout made before sheets carried code strips has none.
        const std::optional<std::string> code = document.Keyword("SHEET_CODE");
        if (code && *code != "yes" && *code != "no") {
            reader.Refuse("SHEET_CODE is '" + *code + "' (yes or no)");
        }
        layout.SetCodeStrip(code && *code == "yes");
        const ChartPoint last = reader.Point("LAST_PATCH");
        const ChartPoint derived = layout.LastCentre();
        if (std::fabs(last.x - derived.x) > 0.01 || std::fabs(last.y - derived.y) > 0.01) {
            reader.Refuse(
                "LAST_PATCH_X/Y (" + FormatFixed(last.x, 3) + ", " + FormatFixed(last.y, 3) +
                ") is not where the geometry puts " +
                layout.At(g.strips - 1, layout.PatchesInStrip(g.strips - 1) - 1).Location() + " (" +
                FormatFixed(derived.x, 3) + ", " + FormatFixed(derived.y, 3) + ")");
        }
        return layout;
    } catch (const ChartError& error) {
        if (std::string(error.what()).rfind("'" + path + "'", 0) == 0) {
            throw;
        }
        reader.Refuse(error.what());
    }
}

} // namespace Varneth::Charts
