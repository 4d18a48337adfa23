// SPDX-License-Identifier: MIT
#include "Charts/Files/LayoutFile.h"

#include "Charts/ChartError.h"
#include "Charts/Files/It8Document.h"
#include "Charts/Files/TargetFile.h"
#include "Charts/Model/ChartStyle.h"
#include "Charts/Model/NumberText.h"

#include <cmath>
#include <ctime>
#include <initializer_list>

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

namespace {

// The keywords of every layout file, one sheet or several: what made it, of which target, the
// device space and the target's keywords for profilers.
It8Document Begun(const ChartLayout& layout) {
    It8Document document(LayoutFile::SheetType);
    document.SetKeyword("ORIGINATOR", "q5t layout");
    document.SetKeyword("DESCRIPTOR",
                        "Chart layout" +
                            (layout.Target().empty() ? std::string() : " of " + layout.Target()));
    document.SetKeyword("CREATED", FormatIsoTime(std::time(nullptr)));
    if (!layout.Target().empty()) {
        document.SetKeyword("TARGET", layout.Target());
    }
    document.SetKeyword("COLOR_REP", layout.Space().colorRep);
    for (const auto& [keyword, value] : layout.OrderKeywords()) {
        document.SetKeyword(keyword, value);
    }
    // For the measurement file: a layout is all that reading takes.
    for (const auto& [keyword, value] : layout.TargetKeywordValues()) {
        document.SetKeyword(keyword, value);
    }
    return document;
}

void SetLengths(It8Document& document,
                std::initializer_list<std::pair<std::string, double>> lengths) {
    for (const auto& [keyword, value] : lengths) {
        document.SetKeywordNumber(keyword, Millimetres(value));
    }
}

// SHEET_CODE "yes" for sheets that carry a code strip: where it lies and what it says follow
// from the rest of the layout.
void SetCodeStrip(It8Document& document, const ChartLayout& sheet) {
    if (sheet.HasCodeStrip()) {
        document.SetKeyword("SHEET_CODE", "yes");
    }
}

// The lengths of the sheet's geometry; `last`, the centre of the last patch, where the file
// has one sheet.
void SetGeometry(It8Document& document, const ChartGeometry& g,
                 const std::optional<ChartPoint>& last) {
    SetLengths(document, {{"PAPER_WIDTH", g.paperWidth},
                          {"PAPER_HEIGHT", g.paperHeight},
                          {"PATCH_WIDTH", g.patchWidth},
                          {"PATCH_HEIGHT", g.patchHeight},
                          {"PATCH_PITCH", g.patchPitch},
                          {"STRIP_PITCH", g.stripPitch},
                          {"FIRST_PATCH_X", g.firstPatch.x},
                          {"FIRST_PATCH_Y", g.firstPatch.y}});
    if (last) {
        SetLengths(document, {{"LAST_PATCH_X", last->x}, {"LAST_PATCH_Y", last->y}});
    }
    SetLengths(document, {{"MARK_SIZE", g.markSize}, {"MARK_LINE", g.markLine}});
}

void SetMarks(It8Document& document, const ChartGeometry& g, const std::string& prefix) {
    for (std::size_t i = 0; i < g.marks.size(); ++i) {
        const std::string mark = prefix + "MARK_" + std::to_string(i + 1);
        document.SetKeywordNumber(mark + "_X", Millimetres(g.marks[i].x));
        document.SetKeywordNumber(mark + "_Y", Millimetres(g.marks[i].y));
    }
}

// One printed patch of the table, and the sheet it lies on (0 where the file has one sheet).
struct Row {
    const ChartPatch* patch = nullptr;
    int sheet = 0;
};

// The table: SAMPLE_ID, SAMPLE_LOC, SHEET when the chart has several, SPACER, the device
// fields and LAB_* when any patch has an expected colour.
void SetPatches(It8Document& document, const DeviceSpace& space, const std::vector<Row>& rows,
                bool sheets) {
    bool expected = false;
    for (const Row& row : rows) {
        expected = expected || row.patch->expected.has_value();
    }
    std::vector<std::string> fields = {"SAMPLE_ID", "SAMPLE_LOC"};
    if (sheets) {
        fields.emplace_back("SHEET");
    }
    fields.emplace_back("SPACER");
    const int spacerField = static_cast<int>(fields.size()) - 1;
    const int deviceField = spacerField + 1;
    fields.insert(fields.end(), space.fields.begin(), space.fields.end());
    if (expected) {
        fields.insert(fields.end(), std::begin(LabFields), std::end(LabFields));
    }
    document.SetTable(fields, static_cast<int>(rows.size()));
    const int labField = deviceField + static_cast<int>(space.Channels());
    for (std::size_t set = 0; set < rows.size(); ++set) {
        const ChartPatch& patch = *rows[set].patch;
        const int row = static_cast<int>(set);
        document.SetValue(row, 0, Quoted(patch.id));
        document.SetValue(row, 1, Quoted(patch.Location()));
        if (sheets) {
            document.SetValue(row, 2, std::to_string(rows[set].sheet));
        }
        document.SetValue(row, spacerField, patch.spacer ? "1" : "0");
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
}

It8Document LoadLayout(const std::string& path) {
    It8Document document = It8Document::Load(path);
    if (document.SheetType() != LayoutFile::SheetType) {
        throw ChartError(ChartError::Kind::BadFile,
                         "'" + path + "' is not a chart layout (its CGATS type is '" +
                             document.SheetType() + "', a layout's is '" + LayoutFile::SheetType +
                             "'): make one from the target with q5t layout");
    }
    return document;
}

// The sheets the file's SHEETS keyword gives; 1 without it.
int SheetCount(const Reader& reader) {
    if (!reader.document.Keyword("SHEETS")) {
        return 1;
    }
    const int sheets = reader.Count("SHEETS");
    if (sheets < 1 || sheets > ChartStyle::MostSheets) {
        reader.Refuse("SHEETS must be from 1 to " + std::to_string(ChartStyle::MostSheets) +
                      ", not " + std::to_string(sheets));
    }
    return sheets;
}

// What a layout file of one sheet or several holds for each sheet alike.
struct Shared {
    DeviceSpace space;
    ChartGeometry geometry; ///< without the strips and the marks, which are each sheet's
    TargetKeywords targetKeywords;
    std::string target;
    TargetKeywords orderKeywords; ///< how the patches were ordered, when the file says
    bool codeStrip = false;       ///< every sheet carries a code strip (SHEET_CODE)
};

Shared ReadShared(const Reader& reader) {
    const It8Document& document = reader.document;
    const std::optional<std::string> colorRep = document.Keyword("COLOR_REP");
    if (!colorRep) {
        reader.Refuse("the keyword COLOR_REP is missing");
    }
    const std::optional<DeviceSpace> space = DeviceSpace::FromColorRep(*colorRep);
    if (!space) {
        reader.Refuse("the device space '" + *colorRep + "' is not one q5t prints");
    }
    Shared shared{*space, {}, {}, document.Keyword("TARGET").value_or(std::string()), {}, false};
    ChartGeometry& g = shared.geometry;
    g.paperWidth = reader.Number("PAPER_WIDTH");
    g.paperHeight = reader.Number("PAPER_HEIGHT");
    g.patchWidth = reader.Number("PATCH_WIDTH");
    g.patchHeight = reader.Number("PATCH_HEIGHT");
    g.patchPitch = reader.Number("PATCH_PITCH");
    g.stripPitch = reader.Number("STRIP_PITCH");
    g.firstPatch = reader.Point("FIRST_PATCH");
    g.stripPatches = reader.Count("STRIP_PATCHES");
    g.markSize = reader.Number("MARK_SIZE");
    g.markLine = reader.Number("MARK_LINE");
    shared.targetKeywords = TargetFile::KeywordsForProfilers(document);
    // A layout made before sheets carried code strips has none.
    const std::optional<std::string> code = document.Keyword("SHEET_CODE");
    if (code && *code != "yes" && *code != "no") {
        reader.Refuse("SHEET_CODE is '" + *code + "' (yes or no)");
    }
    shared.codeStrip = code && *code == "yes";
    for (const char* keyword : LayoutFile::OrderKeywords) {
        if (const std::optional<std::string> value = document.Keyword(keyword)) {
            shared.orderKeywords.emplace_back(keyword, *value);
        }
    }
    return shared;
}

// The strips and marks of one sheet, from the keywords that begin with `prefix` ("" for a
// file of one sheet, "SHEET_2_" for the second of several).
ChartGeometry SheetGeometry(const Reader& reader, ChartGeometry g, const std::string& prefix) {
    g.strips = reader.Count((prefix + "STRIPS").c_str());
    for (std::size_t i = 0; i < g.marks.size(); ++i) {
        g.marks[i] = reader.Point(prefix + "MARK_" + std::to_string(i + 1));
    }
    return g;
}

// Every strip but the last is full and the last holds at least one patch: counts that the
// sets cannot fill are refused before anything is made for them.
void RequireStripsFit(const Reader& reader, const ChartGeometry& g, long long sets,
                      const std::string& prefix) {
    if (g.strips >= 1 && g.stripPatches >= 1 &&
        (sets > static_cast<long long>(g.strips) * g.stripPatches ||
         sets <= static_cast<long long>(g.strips - 1) * g.stripPatches)) {
        reader.Refuse(prefix + "STRIPS " + std::to_string(g.strips) + " of STRIP_PATCHES " +
                      std::to_string(g.stripPatches) + " do not fit its " +
                      CountOf(static_cast<std::size_t>(sets), "patch", "patches"));
    }
}

// The columns of the patches' table.
struct Columns {
    int id = -1;
    int location = -1;
    int sheet = -1;
    int spacer = -1;
    std::vector<int> device;
    int lab[3] = {-1, -1, -1};
    bool expected = false;
};

Columns ReadColumns(const Reader& reader, const DeviceSpace& space, bool sheets) {
    const It8Document& document = reader.document;
    Columns columns;
    columns.id = reader.Field("SAMPLE_ID");
    columns.location = reader.Field("SAMPLE_LOC");
    columns.sheet = sheets ? reader.Field("SHEET") : -1;
    columns.spacer = document.FieldIndex("SPACER");
    for (const std::string& name : space.fields) {
        columns.device.push_back(reader.Field(name));
    }
    for (int i = 0; i < 3; ++i) {
        columns.lab[i] = document.FieldIndex(LabFields[i]);
    }
    columns.expected = columns.lab[0] >= 0 && columns.lab[1] >= 0 && columns.lab[2] >= 0;
    return columns;
}

ChartPatch ReadPatch(const Reader& reader, const Columns& columns, int set) {
    const It8Document& document = reader.document;
    ChartPatch patch;
    patch.id = document.Value(set, columns.id);
    const std::string location = document.Value(set, columns.location);
    if (!ChartLayout::ParseLocation(location, patch.strip, patch.index)) {
        reader.Refuse("set " + std::to_string(set + 1) + " has the SAMPLE_LOC '" + location +
                      "', not strip letters and a patch number such as A1");
    }
    if (columns.spacer >= 0) {
        const std::string spacer = document.Value(set, columns.spacer);
        if (spacer != "0" && spacer != "1") {
            reader.Refuse("set " + std::to_string(set + 1) + " has SPACER '" + spacer +
                          "' (0 or 1)");
        }
        patch.spacer = spacer == "1";
    }
    for (int field : columns.device) {
        patch.device.push_back(document.Number(set, field));
    }
    if (columns.expected) {
        std::array<double, 3> lab{};
        for (int i = 0; i < 3; ++i) {
            lab[i] = document.Number(set, columns.lab[i]);
        }
        if (lab[0] >= 0.0) {
            patch.expected = lab;
        }
    }
    return patch;
}

// The layout of one sheet, checked against the last patch the file gives for it.
ChartLayout MakeSheet(const Reader& reader, const Shared& shared, const ChartGeometry& g,
                      std::vector<ChartPatch> patches, const std::string& prefix) {
    ChartLayout layout(shared.space, g, std::move(patches), shared.target, shared.targetKeywords);
    layout.SetOrderKeywords(shared.orderKeywords);
    layout.SetCodeStrip(shared.codeStrip);
    const ChartPoint last = reader.Point(prefix + "LAST_PATCH");
    const ChartPoint derived = layout.LastCentre();
    if (std::fabs(last.x - derived.x) > 0.01 || std::fabs(last.y - derived.y) > 0.01) {
        reader.Refuse(prefix + "LAST_PATCH_X/Y (" + FormatFixed(last.x, 3) + ", " +
                      FormatFixed(last.y, 3) + ") is not where the geometry puts " +
                      layout.At(g.strips - 1, layout.PatchesInStrip(g.strips - 1) - 1).Location() +
                      " (" + FormatFixed(derived.x, 3) + ", " + FormatFixed(derived.y, 3) + ")");
    }
    return layout;
}

// Runs `read`, giving a refusal of the model the file's name.
template <typename Read>
auto NamingTheFile(const Reader& reader, Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const ChartError& error) {
        if (std::string(error.what()).rfind("'" + reader.document.Path() + "'", 0) == 0) {
            throw;
        }
        reader.Refuse(error.what());
    }
}

ChartLayout ReadOneSheet(const Reader& reader) {
    const It8Document& document = reader.document;
    const Shared shared = ReadShared(reader);
    const ChartGeometry g = SheetGeometry(reader, shared.geometry, "");
    RequireStripsFit(reader, g, document.SetCount(), "");
    const Columns columns = ReadColumns(reader, shared.space, false);
    std::vector<ChartPatch> patches;
    for (int set = 0; set < document.SetCount(); ++set) {
        patches.push_back(ReadPatch(reader, columns, set));
    }
    return NamingTheFile(reader,
                         [&] { return MakeSheet(reader, shared, g, std::move(patches), ""); });
}

ChartSheets ReadSeveralSheets(const Reader& reader, int count) {
    const It8Document& document = reader.document;
    const Shared shared = ReadShared(reader);
    const Columns columns = ReadColumns(reader, shared.space, true);
    // Each sheet's patches: the target's in the file's order, which is the target's, then
    // the spacers.
    std::vector<std::vector<ChartPatch>> patches(static_cast<std::size_t>(count));
    std::vector<std::vector<ChartPatch>> spacers(static_cast<std::size_t>(count));
    std::vector<std::string> order;
    for (int set = 0; set < document.SetCount(); ++set) {
        const std::string sheetText = document.Value(set, columns.sheet);
        const std::optional<double> sheet = ParseNumber(sheetText);
        if (!sheet || *sheet != std::floor(*sheet) || *sheet < 1 || *sheet > count) {
            reader.Refuse("set " + std::to_string(set + 1) + " has SHEET '" + sheetText +
                          "'; its sheets are 1 to " + std::to_string(count));
        }
        ChartPatch patch = ReadPatch(reader, columns, set);
        const std::size_t index = static_cast<std::size_t>(*sheet) - 1;
        if (!patch.spacer) {
            order.push_back(patch.id);
        }
        (patch.spacer ? spacers : patches)[index].push_back(std::move(patch));
    }
    std::vector<ChartLayout> sheets;
    for (int number = 1; number <= count; ++number) {
        std::vector<ChartPatch>& sheet = patches[number - 1];
        sheet.insert(sheet.end(), spacers[number - 1].begin(), spacers[number - 1].end());
        const std::string prefix = "SHEET_" + std::to_string(number) + "_";
        if (sheet.empty()) {
            reader.Refuse("no set lies on sheet " + std::to_string(number) + " of " +
                          std::to_string(count));
        }
        const ChartGeometry g = SheetGeometry(reader, shared.geometry, prefix);
        RequireStripsFit(reader, g, static_cast<long long>(sheet.size()), prefix);
        sheets.push_back(NamingTheFile(
            reader, [&] { return MakeSheet(reader, shared, g, std::move(sheet), prefix); }));
    }
    return NamingTheFile(reader, [&] { return ChartSheets(std::move(sheets), std::move(order)); });
}

} // namespace

void LayoutFile::Write(const std::string& path, const ChartLayout& layout) {
    if (layout.SheetCount() > 1) {
        throw ChartError(
            ChartError::Kind::Geometry,
            "sheet " + std::to_string(layout.SheetNumber()) + " of " +
                std::to_string(layout.SheetCount()) +
                " is written with the other sheets of its chart, into one layout file");
    }
    const ChartGeometry& g = layout.Geometry();
    It8Document document = Begun(layout);
    SetGeometry(document, g, layout.LastCentre());
    document.SetKeywordNumber("STRIPS", std::to_string(g.strips));
    document.SetKeywordNumber("STRIP_PATCHES", std::to_string(g.stripPatches));
    SetMarks(document, g, "");
    SetCodeStrip(document, layout);
    std::vector<Row> rows;
    for (const ChartPatch& patch : layout.Patches()) {
        rows.push_back(Row{&patch, 0});
    }
    SetPatches(document, layout.Space(), rows, false);
    document.Save(path);
}

void LayoutFile::Write(const std::string& path, const ChartSheets& chart) {
    if (chart.Count() == 1) {
        Write(path, chart.Sheet(1));
        return;
    }
    const ChartLayout& first = chart.Sheet(1);
    const ChartGeometry& g = first.Geometry();
    It8Document document = Begun(first);
    SetGeometry(document, g, std::nullopt);
    document.SetKeywordNumber("STRIP_PATCHES", std::to_string(g.stripPatches));
    document.SetKeywordNumber("SHEETS", std::to_string(chart.Count()));
    for (const ChartLayout& sheet : chart.Sheets()) {
        const std::string prefix = "SHEET_" + std::to_string(sheet.SheetNumber()) + "_";
        document.SetKeywordNumber(prefix + "STRIPS", std::to_string(sheet.Strips()));
        SetLengths(document, {{prefix + "LAST_PATCH_X", sheet.LastCentre().x},
                              {prefix + "LAST_PATCH_Y", sheet.LastCentre().y}});
        SetMarks(document, sheet.Geometry(), prefix);
    }
    SetCodeStrip(document, first);
    // The target's patches in the target's order, then each sheet's spacers.
    std::vector<Row> rows;
    for (const ChartSheets::Where& where : chart.TargetOrder()) {
        rows.push_back(Row{&chart.Patch(where), where.sheet});
    }
    for (const ChartLayout& sheet : chart.Sheets()) {
        for (const ChartPatch& patch : sheet.Patches()) {
            if (patch.spacer) {
                rows.push_back(Row{&patch, sheet.SheetNumber()});
            }
        }
    }
    SetPatches(document, chart.Space(), rows, true);
    document.Save(path);
}

ChartLayout LayoutFile::Read(const std::string& path) {
    const It8Document document = LoadLayout(path);
    const Reader reader{document};
    const int sheets = SheetCount(reader);
    if (sheets == 1) {
        return document.Keyword("SHEET_1_STRIPS") ? ReadSeveralSheets(reader, 1).Sheet(1)
                                                  : ReadOneSheet(reader);
    }
    throw ChartError(ChartError::Kind::BadFile,
                     "'" + path + "' lays its chart over " + std::to_string(sheets) +
                         " sheets: choose the sheet to use (1 to " + std::to_string(sheets) + ")");
}

ChartSheets LayoutFile::ReadSheets(const std::string& path) {
    const It8Document document = LoadLayout(path);
    const Reader reader{document};
    const int sheets = SheetCount(reader);
    if (sheets == 1 && !document.Keyword("SHEET_1_STRIPS")) {
        return ChartSheets(ReadOneSheet(reader));
    }
    return ReadSeveralSheets(reader, sheets);
}

} // namespace Varneth::Charts
