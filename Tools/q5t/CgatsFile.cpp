#include "CgatsFile.h"

#include "ClassicNumbers.h"
#include "HostError.h"
#include "HostSystem.h"
#include "Numbers.h"
#include "Utilities/Tools/LexicalCast.h"

#include <ctime>
#include <lcms2.h>
#include <memory>

namespace Varneth::Tools::q5t {

using Varneth::Utilities::Tools::ClassicStringStream;

namespace {

struct It8Free {
    void operator()(void* handle) const { cmsIT8Free(handle); }
};
using It8Handle = std::unique_ptr<void, It8Free>;

const char* const LabFields[3] = {"LAB_L", "LAB_A", "LAB_B"};

std::string SpectralField(int band) {
    return "SPECTRAL_" + std::to_string(FirstWavelength + band * WavelengthStep);
}

std::string NowIso8601() {
    std::time_t now = std::time(nullptr);
    const std::tm utc = HostSystem::UtcTime(now);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

double ParseNumber(const char* text, const std::string& path) {
    ClassicStringStream stream(text ? text : "");
    double value = 0.0;
    stream >> value;
    if (stream.fail() || !stream.eof()) {
        throw HostError("'" + path + "': '" + (text ? text : "") + "' is not a number",
                        ExitHostFailure);
    }
    return value;
}

} // namespace

void CgatsFile::Write(const std::string& path, const CgatsHeader& header,
                      const std::vector<MeasuredPatch>& patches) {
    ClassicNumbers classic;
    It8Handle it8(cmsIT8Alloc(nullptr));
    void* h = it8.get();
    const int fields = 2 + 3 + SpectralBands;
    bool ok = cmsIT8SetSheetType(h, "CGATS.17") &&
              cmsIT8SetPropertyStr(h, "ORIGINATOR", header.originator.c_str()) &&
              cmsIT8SetPropertyStr(h, "CREATED", NowIso8601().c_str());
    if (ok && !header.descriptor.empty()) {
        ok = cmsIT8SetPropertyStr(h, "DESCRIPTOR", header.descriptor.c_str());
    }
    if (ok && !header.instrumentation.empty()) {
        ok = cmsIT8SetPropertyStr(h, "INSTRUMENTATION", header.instrumentation.c_str());
    }
    ok = ok && cmsIT8SetPropertyStr(h, "MEASUREMENT_SOURCE", "Illumination=D50 ObserverAngle=2") &&
         cmsIT8SetPropertyDbl(h, "NUMBER_OF_FIELDS", fields) &&
         cmsIT8SetDataFormat(h, 0, "SAMPLE_ID") && cmsIT8SetDataFormat(h, 1, "SAMPLE_NAME");
    for (int i = 0; ok && i < 3; ++i) {
        ok = cmsIT8SetDataFormat(h, 2 + i, LabFields[i]);
    }
    for (int band = 0; ok && band < SpectralBands; ++band) {
        ok = cmsIT8SetDataFormat(h, 5 + band, SpectralField(band).c_str());
    }
    ok = ok && cmsIT8SetPropertyDbl(h, "NUMBER_OF_SETS", static_cast<double>(patches.size()));
    for (std::size_t set = 0; ok && set < patches.size(); ++set) {
        const MeasuredPatch& patch = patches[set];
        const int row = static_cast<int>(set);
        ok = cmsIT8SetDataRowCol(h, row, 0, std::to_string(set + 1).c_str()) &&
             cmsIT8SetDataRowCol(h, row, 1, patch.name.c_str());
        for (int i = 0; ok && i < 3; ++i) {
            ok = cmsIT8SetDataRowCol(h, row, 2 + i, FormatFixed(patch.lab[i], 4).c_str());
        }
        for (int band = 0; ok && band < SpectralBands; ++band) {
            ok =
                cmsIT8SetDataRowCol(h, row, 5 + band, FormatFixed(patch.spectrum[band], 6).c_str());
        }
    }
    if (!ok || !cmsIT8SaveToFile(h, path.c_str())) {
        throw HostError("cannot write the measurement file '" + path + "'", ExitHostFailure);
    }
}

std::vector<MeasuredPatch> CgatsFile::Read(const std::string& path) {
    ClassicNumbers classic;
    It8Handle it8(cmsIT8LoadFromFile(nullptr, path.c_str()));
    if (!it8) {
        throw HostError("cannot read '" + path + "' as a CGATS file", ExitHostFailure);
    }
    void* h = it8.get();
    const int nameField = cmsIT8FindDataFormat(h, "SAMPLE_NAME");
    const int idField = cmsIT8FindDataFormat(h, "SAMPLE_ID");
    if (nameField < 0 && idField < 0) {
        throw HostError("'" + path + "' has neither SAMPLE_NAME nor SAMPLE_ID", ExitHostFailure);
    }
    int labFields[3];
    for (int i = 0; i < 3; ++i) {
        labFields[i] = cmsIT8FindDataFormat(h, LabFields[i]);
    }
    const int sets = static_cast<int>(cmsIT8GetPropertyDbl(h, "NUMBER_OF_SETS"));
    std::vector<MeasuredPatch> patches;
    for (int set = 0; set < sets; ++set) {
        MeasuredPatch patch;
        const char* name = cmsIT8GetDataRowCol(h, set, nameField >= 0 ? nameField : idField);
        patch.name = name ? name : "";
        patch.column = set;
        for (int i = 0; i < 3; ++i) {
            if (labFields[i] >= 0) {
                patch.lab[i] = ParseNumber(cmsIT8GetDataRowCol(h, set, labFields[i]), path);
            }
        }
        for (int band = 0; band < SpectralBands; ++band) {
            const int field = cmsIT8FindDataFormat(h, SpectralField(band).c_str());
            if (field >= 0) {
                patch.spectrum[band] = ParseNumber(cmsIT8GetDataRowCol(h, set, field), path);
            }
        }
        patches.push_back(patch);
    }
    return patches;
}

bool CgatsFile::HasSpectra(const std::string& path) {
    ClassicNumbers classic;
    It8Handle it8(cmsIT8LoadFromFile(nullptr, path.c_str()));
    if (!it8) {
        return false;
    }
    for (int band = 0; band < SpectralBands; ++band) {
        if (cmsIT8FindDataFormat(it8.get(), SpectralField(band).c_str()) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace Varneth::Tools::q5t
