// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Files/ClassicNumbers.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varneth::Charts {

/// One CGATS file in memory, read and written through Little CMS's IT8 functions: the sheet
/// type, keywords, the fields and the sets of its first table. Every file of the chart library in
/// the CGATS format goes through this class, so numbers are always in the classic notation ('.' as
/// separator) and a file that Little CMS refuses is reported with what it said.
class It8Document {
public:
    /// An empty document of this sheet type ("CGATS.17", "CTI3", ...).
    explicit It8Document(const std::string& sheetType);
    /// Reads `path`. Throws ChartError (Kind::BadFile) naming the file and Little CMS's
    /// reason when it cannot be read or parsed.
    static It8Document Load(const std::string& path);

    ~It8Document();
    It8Document(It8Document&&) noexcept;
    It8Document& operator=(It8Document&&) noexcept;

    const std::string& Path() const { return path_; }
    /// The first line's identifier, without trailing blanks.
    std::string SheetType() const;

    /// The names of the keywords the file gives, in its order.
    std::vector<std::string> Keywords() const;
    /// A keyword's value as text (quotes removed); nothing when the file has no such keyword.
    std::optional<std::string> Keyword(const std::string& name) const;
    /// The keyword's value as a number. Throws ChartError (Kind::BadFile) naming the file
    /// when it is missing or not a number.
    double KeywordNumber(const std::string& name) const;
    /// A keyword with a text value, written in quotes.
    void SetKeyword(const std::string& name, const std::string& text);
    /// A keyword with a number, written as it is given (already formatted).
    void SetKeywordNumber(const std::string& name, const std::string& number);

    std::vector<std::string> Fields() const;
    /// The field's column, or -1 when the file has none of that name.
    int FieldIndex(const std::string& name) const;
    int SetCount() const;
    /// A set's value in a column as text; "" for a value the file leaves out.
    std::string Value(int set, int field) const;
    /// The value as a number. Throws ChartError (Kind::BadFile) naming the file, the set
    /// and the field when it is not a number.
    double Number(int set, int field) const;
    /// The columns of the measured colours: LAB_L/A/B where the file has all three (`lab`
    /// true), else XYZ_X/Y/Z; nothing when it has neither.
    struct ColourFields {
        std::array<int, 3> fields{};
        bool lab = false;
    };
    std::optional<ColourFields> FindColourFields() const;

    /// Declares the fields and the number of sets; the values start empty.
    void SetTable(const std::vector<std::string>& fields, int sets);
    /// A value as it is to appear in the file. Text that the profilers must read as a
    /// string is given in quotes by the caller (Little CMS quotes only text with blanks).
    void SetValue(int set, int field, const std::string& text);

    /// Writes the document to `path`. Throws ChartError (Kind::CannotWrite) when it cannot.
    void Save(const std::string& path) const;

private:
    struct Handle;
    It8Document() = default;
    [[noreturn]] void Fail(const std::string& what) const;

    std::unique_ptr<Handle> handle_;
    std::string path_;
};

} // namespace Varneth::Charts
