// SPDX-License-Identifier: MIT
#include "Charts/Planning/ReferenceColours.h"

#include "Charts/ChartError.h"
#include "Charts/Files/It8Document.h"
#include "Charts/Model/NumberText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <lcms2.h>

namespace Varneth::Charts {

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
    throw ChartError(ChartError::Kind::BadFile, "the reference '" + path + "' " + why);
}

// An ICC profile says so at bytes 36 to 39 of its header.
bool IsProfile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char header[40] = {};
    return file.read(header, sizeof header) && std::string(header + 36, 4) == "acsp";
}

// The profile colour space and 16-bit pixel format of a device space.
struct ProfileFormat {
    cmsColorSpaceSignature space;
    cmsUInt32Number pixels;
};

ProfileFormat FormatOf(const DeviceSpace& space) {
    switch (space.kind) {
    case DeviceSpace::Kind::Rgb:
        return {cmsSigRgbData, TYPE_RGB_16};
    case DeviceSpace::Kind::Cmyk:
        return {cmsSigCmykData, TYPE_CMYK_16};
    case DeviceSpace::Kind::Cmy:
        return {cmsSigCmyData, TYPE_CMY_16};
    case DeviceSpace::Kind::GreyInk:
    case DeviceSpace::Kind::GreyLevel:
        return {cmsSigGrayData, TYPE_GRAY_16};
    }
    return {cmsSigRgbData, TYPE_RGB_16};
}

std::string SpaceName(cmsColorSpaceSignature signature) {
    switch (signature) {
    case cmsSigRgbData:
        return "RGB";
    case cmsSigCmykData:
        return "CMYK";
    case cmsSigCmyData:
        return "CMY";
    case cmsSigGrayData:
        return "grey";
    default:
        return "other";
    }
}

std::string SpaceName(const DeviceSpace& space) {
    return space.kind == DeviceSpace::Kind::GreyInk || space.kind == DeviceSpace::Kind::GreyLevel
               ? "grey"
           : space.colorRep == "iRGB" ? "RGB"
                                      : space.colorRep;
}

void CloseProfile(cmsHPROFILE profile) {
    if (profile != nullptr) {
        cmsCloseProfile(profile);
    }
}

} // namespace

ReferenceColours ReferenceColours::Load(const std::string& path, const DeviceSpace& space) {
    ReferenceColours reference;
    reference.name_ = std::filesystem::path(path).filename().string();
    reference.space_ = space;
    if (!std::filesystem::is_regular_file(path)) {
        Refuse(path, "cannot be opened");
    }
    if (IsProfile(path)) {
        const std::unique_ptr<void, void (*)(cmsHPROFILE)> profile(
            cmsOpenProfileFromFile(path.c_str(), "r"), CloseProfile);
        if (!profile) {
            Refuse(path, "is not an ICC profile Little CMS can read");
        }
        const cmsColorSpaceSignature given = cmsGetColorSpace(profile.get());
        if (given != FormatOf(space).space) {
            Refuse(path, "is a profile of " + SpaceName(given) +
                             " device values; the target's are " + SpaceName(space));
        }
        // Little CMS falls back on the perceptual table (AToB0) where the colorimetric one
        // is missing, as a profile of one table only has it.
        const cmsProfileClassSignature kind = cmsGetDeviceClass(profile.get());
        if (kind == cmsSigLinkClass || kind == cmsSigAbstractClass ||
            (!cmsIsIntentSupported(profile.get(), INTENT_RELATIVE_COLORIMETRIC,
                                   LCMS_USED_AS_INPUT) &&
             !cmsIsTag(profile.get(), cmsSigAToB0Tag))) {
            Refuse(path, "has no table from device values to colours");
        }
        const std::unique_ptr<void, void (*)(cmsHPROFILE)> lab(cmsCreateLab4Profile(nullptr),
                                                               CloseProfile);
        cmsHTRANSFORM transform =
            lab ? cmsCreateTransform(profile.get(), FormatOf(space).pixels, lab.get(), TYPE_Lab_DBL,
                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)
                : nullptr;
        if (transform == nullptr) {
            Refuse(path, "gives Little CMS no transform from device values to CIELAB");
        }
        reference.transform_ = std::shared_ptr<void>(transform, cmsDeleteTransform);
        return reference;
    }

    const It8Document document = It8Document::Load(path);
    if (const std::optional<std::string> colorRep = document.Keyword("COLOR_REP")) {
        const std::string device = colorRep->substr(0, colorRep->find('_'));
        const std::optional<DeviceSpace> held = DeviceSpace::FromColorRep(device);
        if (!held || held->kind != space.kind) {
            Refuse(path, "holds " + (held ? SpaceName(*held) : "'" + device + "'") +
                             " device values (COLOR_REP '" + *colorRep + "'); the target's are " +
                             SpaceName(space));
        }
    }
    std::vector<int> deviceFields;
    for (const std::string& field : space.fields) {
        deviceFields.push_back(document.FieldIndex(field));
        if (deviceFields.back() < 0) {
            Refuse(path, "has no field " + field + " for the target's " + SpaceName(space) +
                             " device values");
        }
    }
    const std::optional<It8Document::ColourFields> colours = document.FindColourFields();
    if (!colours) {
        Refuse(path, "has no colours: a measurement file needs LAB_L/A/B or XYZ_X/Y/Z");
    }
    for (int set = 0; set < document.SetCount(); ++set) {
        std::vector<double> device;
        for (int field : deviceFields) {
            device.push_back(document.Number(set, field));
        }
        Colour values{};
        for (int i = 0; i < 3; ++i) {
            values[i] = document.Number(set, colours->fields[i]);
        }
        if (!std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) {
            Refuse(path, "set " + std::to_string(set + 1) + " has a colour that is no number");
        }
        reference.measured_[Key(device)] = colours->lab ? values : LabFromXyz(values);
    }
    if (reference.measured_.empty()) {
        Refuse(path, "holds no measurements");
    }
    return reference;
}

std::string ReferenceColours::Key(const std::vector<double>& device) {
    std::string key;
    for (double value : device) {
        key += FormatFixed(value, 4) + " ";
    }
    return key;
}

std::optional<Colour> ReferenceColours::Lab(const std::vector<double>& device) const {
    if (!transform_) {
        const auto found = measured_.find(Key(device));
        return found != measured_.end() ? std::optional<Colour>(found->second) : std::nullopt;
    }
    cmsUInt16Number in[4] = {0, 0, 0, 0};
    for (std::size_t c = 0; c < device.size() && c < 4; ++c) {
        // A grey profile's 0 is black: K ink is its complement.
        const double level =
            space_.kind == DeviceSpace::Kind::GreyInk ? 100.0 - device[c] : device[c];
        in[c] = static_cast<cmsUInt16Number>(
            std::lround(std::clamp(level, 0.0, 100.0) / 100.0 * 65535.0));
    }
    cmsCIELab out{};
    cmsDoTransform(transform_.get(), in, &out, 1);
    return Colour{out.L, out.a, out.b};
}

std::string ReferenceColours::Kind() const {
    return transform_ ? "an ICC profile" : "a measurement file";
}

} // namespace Varneth::Charts
