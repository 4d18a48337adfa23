// SPDX-License-Identifier: MIT
#include "Charts/Files/It8Document.h"

#include "Charts/ChartError.h"
#include "Utilities/Tools/LexicalCast.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <lcms2.h>

namespace Varneth::Charts {

using Varneth::Utilities::Tools::ClassicStringStream;

namespace {

// Little CMS reports why it refused a file through its context's error handler.
void KeepLastError(cmsContext context, cmsUInt32Number, const char* text) {
    auto* last = static_cast<std::string*>(cmsGetContextUserData(context));
    if (last != nullptr && text != nullptr) {
        *last = text;
    }
}

} // namespace

struct It8Document::Handle {
    std::string lastError;
    cmsContext context = nullptr;
    cmsHANDLE it8 = nullptr;

    Handle() {
        context = cmsCreateContext(nullptr, &lastError);
        if (context != nullptr) {
            cmsSetLogErrorHandlerTHR(context, KeepLastError);
        }
    }
    ~Handle() {
        if (it8 != nullptr) {
            cmsIT8Free(it8);
        }
        if (context != nullptr) {
            cmsDeleteContext(context);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

It8Document::It8Document(const std::string& sheetType) : handle_(std::make_unique<Handle>()) {
    handle_->it8 = cmsIT8Alloc(handle_->context);
    if (handle_->it8 == nullptr || !cmsIT8SetSheetType(handle_->it8, sheetType.c_str())) {
        Fail("cannot create a CGATS document");
    }
}

It8Document It8Document::Load(const std::string& path) {
    It8Document document;
    document.handle_ = std::make_unique<Handle>();
    document.path_ = path;
    // Little CMS tells nothing of a file it cannot open: say why here.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw ChartError(ChartError::Kind::BadFile, "cannot read '" + path + "': it is a folder");
    }
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
    } else {
        throw ChartError(ChartError::Kind::BadFile,
                         "cannot open '" + path + "': " + std::strerror(errno));
    }
    ClassicNumbers classic;
    document.handle_->it8 = cmsIT8LoadFromFile(document.handle_->context, path.c_str());
    if (document.handle_->it8 == nullptr) {
        const std::string& why = document.handle_->lastError;
        throw ChartError(ChartError::Kind::BadFile, "cannot read '" + path + "' as a CGATS file" +
                                                        (why.empty() ? "" : ": ") + why);
    }
    return document;
}

It8Document::~It8Document() = default;
It8Document::It8Document(It8Document&&) noexcept = default;
It8Document& It8Document::operator=(It8Document&&) noexcept = default;

void It8Document::Fail(const std::string& what) const {
    const std::string& why = handle_ ? handle_->lastError : std::string();
    throw ChartError(ChartError::Kind::BadFile, (path_.empty() ? "" : "'" + path_ + "': ") + what +
                                                    (why.empty() ? "" : " (" + why + ")"));
}

std::string It8Document::SheetType() const {
    std::string type = cmsIT8GetSheetType(handle_->it8);
    const std::size_t end = type.find_last_not_of(" \t\r");
    return end == std::string::npos ? std::string() : type.substr(0, end + 1);
}

std::vector<std::string> It8Document::Keywords() const {
    char** names = nullptr;
    const cmsUInt32Number count = cmsIT8EnumProperties(handle_->it8, &names);
    std::vector<std::string> keywords;
    for (cmsUInt32Number i = 0; i < count && names != nullptr; ++i) {
        keywords.emplace_back(names[i]);
    }
    return keywords;
}

std::optional<std::string> It8Document::Keyword(const std::string& name) const {
    const char* value = cmsIT8GetProperty(handle_->it8, name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

double It8Document::KeywordNumber(const std::string& name) const {
    const std::optional<std::string> text = Keyword(name);
    if (!text) {
        Fail("the keyword " + name + " is missing");
    }
    ClassicStringStream stream(*text);
    double value = 0.0;
    stream >> value;
    if (text->empty() || stream.fail() || !stream.eof()) {
        Fail("the keyword " + name + " must be a number, not '" + *text + "'");
    }
    return value;
}

void It8Document::SetKeyword(const std::string& name, const std::string& text) {
    if (!cmsIT8SetPropertyStr(handle_->it8, name.c_str(), text.c_str())) {
        Fail("cannot set the keyword " + name);
    }
}

void It8Document::SetKeywordNumber(const std::string& name, const std::string& number) {
    if (!cmsIT8SetPropertyUncooked(handle_->it8, name.c_str(), number.c_str())) {
        Fail("cannot set the keyword " + name);
    }
}

std::vector<std::string> It8Document::Fields() const {
    char** names = nullptr;
    const int count = cmsIT8EnumDataFormat(handle_->it8, &names);
    std::vector<std::string> fields;
    for (int i = 0; i < count && names != nullptr; ++i) {
        fields.emplace_back(names[i] != nullptr ? names[i] : "");
    }
    return fields;
}

std::optional<It8Document::ColourFields> It8Document::FindColourFields() const {
    for (const bool lab : {true, false}) {
        ColourFields found;
        found.lab = lab;
        const char* const names[2][3] = {{"XYZ_X", "XYZ_Y", "XYZ_Z"}, {"LAB_L", "LAB_A", "LAB_B"}};
        bool all = true;
        for (int i = 0; i < 3; ++i) {
            found.fields[i] = FieldIndex(names[lab ? 1 : 0][i]);
            all = all && found.fields[i] >= 0;
        }
        if (all) {
            return found;
        }
    }
    return std::nullopt;
}

int It8Document::FieldIndex(const std::string& name) const {
    return cmsIT8FindDataFormat(handle_->it8, name.c_str());
}

int It8Document::SetCount() const {
    const char* sets = cmsIT8GetProperty(handle_->it8, "NUMBER_OF_SETS");
    return sets == nullptr ? 0
                           : static_cast<int>(cmsIT8GetPropertyDbl(handle_->it8, "NUMBER_OF_SETS"));
}

std::string It8Document::Value(int set, int field) const {
    const char* value = cmsIT8GetDataRowCol(handle_->it8, set, field);
    return value == nullptr ? std::string() : std::string(value);
}

double It8Document::Number(int set, int field) const {
    const std::string text = Value(set, field);
    ClassicStringStream stream(text);
    double value = 0.0;
    stream >> value;
    if (text.empty() || stream.fail() || !stream.eof()) {
        const std::vector<std::string> fields = Fields();
        const std::string name =
            field >= 0 && field < static_cast<int>(fields.size()) ? fields[field] : "?";
        Fail("set " + std::to_string(set + 1) + ": " + name + " must be a number, not '" + text +
             "'");
    }
    return value;
}

void It8Document::SetTable(const std::vector<std::string>& fields, int sets) {
    cmsHANDLE h = handle_->it8;
    bool ok = cmsIT8SetPropertyDbl(h, "NUMBER_OF_FIELDS", static_cast<double>(fields.size()));
    for (std::size_t i = 0; ok && i < fields.size(); ++i) {
        ok = cmsIT8SetDataFormat(h, static_cast<int>(i), fields[i].c_str());
    }
    ok = ok && cmsIT8SetPropertyDbl(h, "NUMBER_OF_SETS", static_cast<double>(sets));
    if (!ok) {
        Fail("cannot lay out the table of a CGATS document");
    }
}

void It8Document::SetValue(int set, int field, const std::string& text) {
    if (!cmsIT8SetDataRowCol(handle_->it8, set, field, text.c_str())) {
        Fail("cannot set a value of set " + std::to_string(set + 1));
    }
}

void It8Document::Save(const std::string& path) const {
    ClassicNumbers classic;
    if (!cmsIT8SaveToFile(handle_->it8, path.c_str())) {
        throw ChartError(ChartError::Kind::CannotWrite, "cannot write '" + path + "'");
    }
}

} // namespace Varneth::Charts
