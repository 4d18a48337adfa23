// SPDX-License-Identifier: MIT
#include "Charts/Model/SheetCode.h"

#include "Charts/Model/ChartStyle.h"
#include "Charts/Model/NumberText.h"

#include <cmath>
#include <string>

namespace Varneth::Charts {

namespace {

constexpr int PayloadBits = SheetCode::SheetBits + SheetCode::CheckBits + SheetCode::SumBits;
constexpr std::uint64_t FnvOffset = 1469598103934665603ull;
constexpr std::uint64_t FnvPrime = 1099511628211ull;
// Lengths that should agree, given in millimetres with a few decimals.
constexpr double Slack = 0.001;

class Hash {
public:
    void Add(const std::string& text) {
        for (unsigned char c : text) {
            value_ = (value_ ^ c) * FnvPrime;
        }
        // A separator, so that "ab" "c" and "a" "bc" differ.
        value_ = (value_ ^ 0x1Fu) * FnvPrime;
    }
    void Add(double number, int decimals) { Add(FormatFixed(number, decimals)); }
    std::uint32_t Folded() const {
        const std::uint64_t v = value_;
        return static_cast<std::uint32_t>((v ^ (v >> 16) ^ (v >> 32) ^ (v >> 48)) &
                                          ((1u << SheetCode::CheckBits) - 1u));
    }

private:
    std::uint64_t value_ = FnvOffset;
};

int Base(const DeviceSpace& space) {
    return static_cast<int>(SheetCode::Symbols(space).size()) - 1;
}

int Digits(const DeviceSpace& space) {
    const int base = Base(space);
    int digits = 0;
    for (std::uint64_t reach = 1; reach < (std::uint64_t{1} << PayloadBits); reach *= base) {
        ++digits;
    }
    return digits;
}

// The check of the sheet's number and the chart's check.
std::uint32_t Sum(std::uint32_t sheetBits, std::uint32_t check) {
    std::uint32_t v = (sheetBits * 0x9E37u) ^ (check * 0x85EBu) ^ 0x2Bu;
    v ^= v >> 7;
    v *= 0xC2B3u;
    v ^= v >> 11;
    return v & ((1u << SheetCode::SumBits) - 1u);
}

// The symbol `digit` among the symbols other than `before` (in index order).
int Following(int before, int digit) {
    return digit < before ? digit : digit + 1;
}

// The symbol that ends a code after `before`: the first that is neither paper nor it.
int Ending(int before) {
    return before == 1 ? 2 : 1;
}

} // namespace

std::vector<std::vector<double>> SheetCode::Symbols(const DeviceSpace& space) {
    switch (space.kind) {
    case DeviceSpace::Kind::Rgb:
        return {{100, 100, 100}, {0, 0, 0}, {0, 100, 100}, {100, 0, 100}, {100, 100, 0}};
    case DeviceSpace::Kind::Cmy:
        return {{0, 0, 0}, {100, 100, 100}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}};
    case DeviceSpace::Kind::Cmyk:
        return {{0, 0, 0, 0}, {0, 0, 0, 100}, {100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}};
    case DeviceSpace::Kind::GreyInk:
        return {{0}, {100}, {30}, {60}};
    case DeviceSpace::Kind::GreyLevel:
        return {{100}, {0}, {70}, {40}};
    }
    return {};
}

int SheetCode::Length(const DeviceSpace& space) {
    return Digits(space) + 2;
}

ChartPoint SheetCode::Row(const ChartGeometry& g, int strips) {
    return ChartPoint{g.firstPatch.x, g.firstPatch.y + strips * g.stripPitch};
}

bool SheetCode::Fits(const ChartGeometry& g, int strips, const DeviceSpace& space) {
    const ChartPoint first = Row(g, strips);
    return Length(space) <= g.stripPatches &&
           first.y + g.patchHeight / 2 <= g.paperHeight - ChartStyle::CodeMargin + Slack;
}

std::uint32_t SheetCode::LayoutCheck(const ChartLayout& layout) {
    Hash hash;
    hash.Add(layout.Target());
    hash.Add(layout.Space().colorRep);
    const ChartGeometry& g = layout.Geometry();
    for (double value : {g.paperWidth, g.paperHeight, g.patchWidth, g.patchHeight, g.patchPitch,
                         g.stripPitch, g.firstPatch.x, g.firstPatch.y}) {
        hash.Add(value, 3);
    }
    hash.Add(std::to_string(g.strips) + "x" + std::to_string(g.stripPatches));
    for (const ChartPatch& patch : layout.Patches()) {
        hash.Add(patch.id);
        hash.Add(patch.Location() + (patch.spacer ? "s" : ""));
        for (double value : patch.device) {
            hash.Add(value, 5);
        }
    }
    return hash.Folded();
}

std::uint32_t SheetCode::ChartCheck(const std::vector<const ChartLayout*>& sheets) {
    Hash hash;
    for (const ChartLayout* sheet : sheets) {
        hash.Add(std::to_string(LayoutCheck(*sheet)));
    }
    return hash.Folded();
}

std::uint32_t SheetCode::CheckOf(const ChartLayout& layout) {
    return layout.Sheet().chartCheck ? *layout.Sheet().chartCheck : LayoutCheck(layout);
}

std::vector<int> SheetCode::Encode(const DeviceSpace& space, int sheet, std::uint32_t check) {
    const std::uint32_t sheetBits =
        static_cast<std::uint32_t>(sheet - 1) & ((1u << SheetBits) - 1u);
    check &= (1u << CheckBits) - 1u;
    std::uint64_t payload = sheetBits | (std::uint64_t{check} << SheetBits) |
                            (std::uint64_t{Sum(sheetBits, check)} << (SheetBits + CheckBits));
    const int base = Base(space);
    const int digits = Digits(space);
    std::vector<int> values(static_cast<std::size_t>(digits));
    for (int i = digits - 1; i >= 0; --i) {
        values[static_cast<std::size_t>(i)] = static_cast<int>(payload % base);
        payload /= base;
    }
    std::vector<int> symbols = {1};
    for (int digit : values) {
        symbols.push_back(Following(symbols.back(), digit));
    }
    symbols.push_back(Ending(symbols.back()));
    return symbols;
}

std::optional<SheetCode::Content> SheetCode::Decode(const DeviceSpace& space,
                                                    const std::vector<int>& symbols) {
    const int base = Base(space);
    const int digits = Digits(space);
    if (static_cast<int>(symbols.size()) != digits + 2 || symbols.front() != 1) {
        return std::nullopt;
    }
    std::uint64_t payload = 0;
    for (int i = 1; i <= digits; ++i) {
        const int before = symbols[static_cast<std::size_t>(i - 1)];
        const int symbol = symbols[static_cast<std::size_t>(i)];
        if (symbol < 0 || symbol > base || symbol == before) {
            return std::nullopt;
        }
        payload =
            payload * base + static_cast<std::uint64_t>(symbol < before ? symbol : symbol - 1);
    }
    if (symbols.back() != Ending(symbols[static_cast<std::size_t>(digits)]) ||
        payload >= (std::uint64_t{1} << PayloadBits)) {
        return std::nullopt;
    }
    const auto sheetBits = static_cast<std::uint32_t>(payload & ((1u << SheetBits) - 1u));
    const auto check =
        static_cast<std::uint32_t>((payload >> SheetBits) & ((1u << CheckBits) - 1u));
    const auto sum = static_cast<std::uint32_t>(payload >> (SheetBits + CheckBits));
    if (sum != Sum(sheetBits, check)) {
        return std::nullopt;
    }
    return Content{static_cast<int>(sheetBits) + 1, check};
}

std::vector<SheetCode::Patch> SheetCode::Patches(const ChartLayout& layout) {
    std::vector<Patch> patches;
    if (!layout.HasCodeStrip()) {
        return patches;
    }
    const std::vector<std::vector<double>> symbols = Symbols(layout.Space());
    const ChartPoint first = Row(layout.Geometry(), layout.Strips());
    const std::vector<int> code = Encode(layout.Space(), layout.SheetNumber(), CheckOf(layout));
    for (std::size_t i = 0; i < code.size(); ++i) {
        patches.push_back(Patch{
            ChartPoint{first.x + static_cast<double>(i) * layout.Geometry().patchPitch, first.y},
            symbols[static_cast<std::size_t>(code[i])]});
    }
    return patches;
}

ScanLine SheetCode::Scan(const ChartLayout& layout) {
    const ChartGeometry& g = layout.Geometry();
    const ChartPoint first = Row(g, layout.Strips());
    const int length = Length(layout.Space());
    const ChartPoint last{first.x + (length - 1) * g.patchPitch, first.y};
    return ScanLine::Along(first, last, ChartPoint{1.0, 0.0}, g.patchWidth);
}

} // namespace Varneth::Charts
