// SPDX-License-Identifier: MIT
#include "Charts/Files/TargetFile.h"

#include "Charts/ChartError.h"
#include "Charts/Files/It8Document.h"
#include "Charts/Files/LayoutFile.h"
#include "Charts/Model/NumberText.h"
#include "Utilities/Tools/LexicalCast.h"

#include <set>

namespace Varneth::Charts {

using Varneth::Utilities::Tools::ClassicStringStream;

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
    throw ChartError(ChartError::Kind::BadFile, "'" + path + "': " + why);
}

// Targets without COLOR_REP still name their device fields.
std::optional<DeviceSpace> SpaceOfFields(const It8Document& document) {
    for (const char* colorRep : {"RGB", "CMYK", "CMY", "K", "W"}) {
        const std::optional<DeviceSpace> space = DeviceSpace::FromColorRep(colorRep);
        if (document.FieldIndex(space->fields.front()) >= 0) {
            return space;
        }
    }
    return std::nullopt;
}

std::optional<Colour> WhitePoint(const It8Document& document) {
    const std::optional<std::string> text = document.Keyword("APPROX_WHITE_POINT");
    if (!text) {
        return std::nullopt;
    }
    ClassicStringStream stream(*text);
    Colour white{};
    stream >> white[0] >> white[1] >> white[2];
    if (stream.fail() || !(white[1] > 0.0)) {
        return std::nullopt;
    }
    return white;
}

std::vector<int> Fields(const It8Document& document, const char* const (&names)[3]) {
    std::vector<int> fields;
    for (const char* name : names) {
        const int field = document.FieldIndex(name);
        if (field < 0) {
            return {};
        }
        fields.push_back(field);
    }
    return fields;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

bool TargetFile::ForProfilers(const std::string& keyword) {
    if (keyword == "STRIP_PATCHES") {
        return false;
    }
    return keyword == "APPROX_WHITE_POINT" || EndsWith(keyword, "_INK_LIMIT") ||
           EndsWith(keyword, "_PATCHES") || EndsWith(keyword, "_STEPS");
}

TargetKeywords TargetFile::KeywordsForProfilers(const It8Document& document) {
    TargetKeywords keywords;
    for (const std::string& keyword : document.Keywords()) {
        if (ForProfilers(keyword)) {
            keywords.emplace_back(keyword, document.Keyword(keyword).value_or(""));
        }
    }
    return keywords;
}

Target TargetFile::Read(const std::string& path) {
    const It8Document document = It8Document::Load(path);
    if (document.SheetType() == LayoutFile::SheetType) {
        // Its spacers would be laid out as patches of the target.
        Refuse(path, "this is a chart layout, not a target: lay out the target it was made from" +
                         (document.Keyword("TARGET") ? " ('" + *document.Keyword("TARGET") + "')"
                                                     : std::string()));
    }
    Target target;
    target.path = path;
    const std::optional<std::string> colorRep = document.Keyword("COLOR_REP");
    std::optional<DeviceSpace> space =
        colorRep ? DeviceSpace::FromColorRep(*colorRep) : SpaceOfFields(document);
    if (!space) {
        Refuse(path, colorRep ? "the device space '" + *colorRep +
                                    "' is not one q5t can lay out (RGB, iRGB, CMYK, CMY, K, W)"
                              : "no device fields (RGB_R..., CMYK_C..., CMY_C..., GRAY_K or "
                                "GRAY_W)");
    }
    target.space = *space;
    target.keywords = KeywordsForProfilers(document);

    const int idField = document.FieldIndex("SAMPLE_ID");
    if (idField < 0) {
        Refuse(path, "no SAMPLE_ID field");
    }
    std::vector<int> deviceFields;
    for (const std::string& name : target.space.fields) {
        const int field = document.FieldIndex(name);
        if (field < 0) {
            Refuse(path, "COLOR_REP is " + target.space.colorRep + " but the field " + name +
                             " is missing");
        }
        deviceFields.push_back(field);
    }
    static const char* const XyzNames[3] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
    static const char* const LabNames[3] = {"LAB_L", "LAB_A", "LAB_B"};
    const std::vector<int> labFields = Fields(document, LabNames);
    const std::vector<int> xyzFields =
        labFields.empty() ? Fields(document, XyzNames) : std::vector<int>();
    const Colour white = WhitePoint(document).value_or(Colour{96.42, 100.0, 82.49});

    std::set<std::string> ids;
    const int sets = document.SetCount();
    for (int set = 0; set < sets; ++set) {
        TargetPatch patch;
        patch.id = document.Value(set, idField);
        if (patch.id.empty() || !ids.insert(patch.id).second) {
            Refuse(path,
                   "set " + std::to_string(set + 1) +
                       (patch.id.empty() ? " has no SAMPLE_ID"
                                         : ": the SAMPLE_ID '" + patch.id + "' is given twice"));
        }
        for (std::size_t c = 0; c < deviceFields.size(); ++c) {
            const double value = document.Number(set, deviceFields[c]);
            if (!(value >= 0.0 && value <= 100.0)) {
                Refuse(path, "patch " + patch.id + ": " + target.space.fields[c] + " is " +
                                 FormatFixed(value, 4) + "; device values run from 0 to 100");
            }
            patch.device.push_back(value);
        }
        const std::vector<int>& expected = labFields.empty() ? xyzFields : labFields;
        if (!expected.empty()) {
            Colour values{};
            for (int i = 0; i < 3; ++i) {
                values[i] = document.Number(set, expected[i]);
            }
            patch.expected = labFields.empty() ? LabFromXyz(values, white) : values;
        }
        target.patches.push_back(std::move(patch));
    }
    if (target.patches.empty()) {
        Refuse(path, "the target has no patches");
    }
    return target;
}

} // namespace Varneth::Charts
