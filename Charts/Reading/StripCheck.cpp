// SPDX-License-Identifier: MIT
#include "Charts/Reading/StripCheck.h"

#include "Charts/ChartError.h"
#include "Charts/Files/It8Document.h"
#include "Charts/Model/NumberText.h"

namespace Varneth::Charts {

namespace {

// A strip read off by one patch matches its neighbours' colours this much better at the
// least; a strip that already matches within this many dE00 is never suspect of a shift.
constexpr double ShiftGain = 0.5;
constexpr double ShiftFloor = 3.0;

} // namespace

// Spacers and patches without an expected colour get no entry, and Inspect passes over whatever
// has none. Should an id occur twice, the later patch's colour stands.
std::map<std::string, Colour> StripCheck::FromLayout(const ChartLayout& layout) {
    std::map<std::string, Colour> expected;
    for (const ChartPatch& patch : layout.Patches()) {
        if (!patch.spacer && patch.expected) {
            expected[patch.id] = *patch.expected;
        }
    }
    return expected;
}

// A file without SAMPLE_ID or without colour fields throws before any set is read, so no
// half-filled map comes back.
std::map<std::string, Colour> StripCheck::FromReference(const std::string& path) {
    const It8Document document = It8Document::Load(path);
    const int id = document.FieldIndex("SAMPLE_ID");
    const std::optional<It8Document::ColourFields> colours = document.FindColourFields();
    if (id < 0 || !colours) {
        throw ChartError(ChartError::Kind::BadFile,
                         "'" + path +
                             "' is no reference: it needs SAMPLE_ID and LAB_L/A/B or "
                             "XYZ_X/Y/Z");
    }
    std::map<std::string, Colour> expected;
    for (int set = 0; set < document.SetCount(); ++set) {
        Colour values{};
        for (int i = 0; i < 3; ++i) {
            values[i] = document.Number(set, colours->fields[i]);
        }
        // The map holds CIELAB whichever fields the file has, because Inspect compares by
        // DeltaE00. A repeated SAMPLE_ID keeps its last set.
        expected[document.Value(set, id)] = colours->lab ? values : LabFromXyz(values);
    }
    return expected;
}

std::optional<std::string> StripCheck::Check(const std::vector<const ChartPatch*>& patches,
                                             const std::vector<Colour>& measured) const {
    const std::optional<Finding> finding = Inspect(patches, measured);
    return finding ? std::optional<std::string>(finding->text) : std::nullopt;
}

// Compares the strip as read, then against its neighbours one patch back and one on. No finding
// means either a good match or nothing to compare with.
std::optional<StripCheck::Finding>
StripCheck::Inspect(const std::vector<const ChartPatch*>& patches,
                    const std::vector<Colour>& measured) const {
    // Mean difference of the measured patch i from the expected colour of patch i + shift.
    const auto mean = [&](int shift) -> std::optional<double> {
        double sum = 0.0;
        int count = 0;
        for (std::size_t i = 0; i < measured.size() && i < patches.size(); ++i) {
            // Signed, so that patch 0 with shift -1 gives -1 and is skipped below instead of
            // wrapping to a huge index.
            const long j = static_cast<long>(i) + shift;
            if (j < 0 || j >= static_cast<long>(patches.size())) {
                continue;
            }
            const auto found = expected_.find(patches[j]->id);
            if (patches[j]->spacer || found == expected_.end()) {
                continue;
            }
            sum += DeltaE00(measured[i], found->second);
            ++count;
        }
        // Without a single comparable pair there is no mean, which also avoids dividing by zero.
        return count > 0 ? std::optional<double>(sum / count) : std::nullopt;
    };
    const std::optional<double> straight = mean(0);
    if (!straight) {
        return std::nullopt;
    }
    std::optional<double> shifted;
    // Keeps the better of the two directions; the finding does not say which one it was.
    for (int shift : {-1, 1}) {
        const std::optional<double> other = mean(shift);
        if (other && (!shifted || *other < *shifted)) {
            shifted = other;
        }
    }
    const bool far = *straight > limit_;
    // With a straight mean of 8.0, a shifted 3.5 is suspect (below 4.0) and 4.5 is not; a straight
    // 2.8 never is, however well a shift fits. This holds apart from the limit, so a strip within
    // it can still be reported.
    const bool shift = shifted && *straight > ShiftFloor && *shifted < ShiftGain * *straight;
    if (!far && !shift) {
        return std::nullopt;
    }
    std::string why = "mean dE00 " + FormatFixed(*straight, 1) + " from the expected colours";
    if (far) {
        why += " (limit " + FormatFixed(limit_, 1) + ")";
    }
    if (shift) {
        why += "; shifted by one patch it would be " + FormatFixed(*shifted, 1) +
               ": was the strip read off by a patch, or the sheet moved?";
    }
    // The flag travels beside the text so that a suspected shift can be told from colours that are
    // merely far off.
    return Finding{why, shift};
}

} // namespace Varneth::Charts
