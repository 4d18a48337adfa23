// SPDX-License-Identifier: MIT
#include "Charts/Files/CgatsFile.h"

#include "Charts/ChartError.h"
#include "Charts/Files/It8Document.h"
#include "Charts/Model/NumberText.h"

namespace Varneth::Charts {

namespace {

const char* const LabFields[3] = {"LAB_L", "LAB_A", "LAB_B"};

std::string SpectralField(int band) {
    return "SPECTRAL_" + std::to_string(FirstWavelength + band * WavelengthStep);
}

} // namespace

void CgatsFile::Write(const std::string& path, const CgatsHeader& header,
                      const std::vector<MeasuredPatch>& patches) {
    It8Document document("CGATS.17");
    document.SetKeyword("ORIGINATOR", header.originator);
    document.SetKeyword("CREATED", FormatIsoTime(std::time(nullptr)));
    if (!header.descriptor.empty()) {
        document.SetKeyword("DESCRIPTOR", header.descriptor);
    }
    if (!header.instrumentation.empty()) {
        document.SetKeyword("INSTRUMENTATION", header.instrumentation);
    }
    document.SetKeyword("MEASUREMENT_SOURCE", "Illumination=D50 ObserverAngle=2");
    std::vector<std::string> fields = {"SAMPLE_ID", "SAMPLE_NAME"};
    fields.insert(fields.end(), std::begin(LabFields), std::end(LabFields));
    for (int band = 0; band < SpectralBands; ++band) {
        fields.push_back(SpectralField(band));
    }
    document.SetTable(fields, static_cast<int>(patches.size()));
    for (std::size_t set = 0; set < patches.size(); ++set) {
        const MeasuredPatch& patch = patches[set];
        const int row = static_cast<int>(set);
        document.SetValue(row, 0, std::to_string(set + 1));
        document.SetValue(row, 1, patch.name);
        for (int i = 0; i < 3; ++i) {
            document.SetValue(row, 2 + i, FormatFixed(patch.lab[i], 4));
        }
        for (int band = 0; band < SpectralBands; ++band) {
            document.SetValue(row, 5 + band, FormatFixed(patch.spectrum[band], 6));
        }
    }
    document.Save(path);
}

std::vector<MeasuredPatch> CgatsFile::Read(const std::string& path) {
    const It8Document document = It8Document::Load(path);
    const int nameField = document.FieldIndex("SAMPLE_NAME");
    const int idField = document.FieldIndex("SAMPLE_ID");
    if (nameField < 0 && idField < 0) {
        throw ChartError(ChartError::Kind::BadFile,
                         "'" + path + "' has neither SAMPLE_NAME nor SAMPLE_ID");
    }
    int labFields[3];
    for (int i = 0; i < 3; ++i) {
        labFields[i] = document.FieldIndex(LabFields[i]);
    }
    int spectralFields[SpectralBands];
    for (int band = 0; band < SpectralBands; ++band) {
        spectralFields[band] = document.FieldIndex(SpectralField(band));
    }
    std::vector<MeasuredPatch> patches;
    for (int set = 0; set < document.SetCount(); ++set) {
        MeasuredPatch patch;
        patch.name = document.Value(set, nameField >= 0 ? nameField : idField);
        patch.column = set;
        for (int i = 0; i < 3; ++i) {
            if (labFields[i] >= 0) {
                patch.lab[i] = document.Number(set, labFields[i]);
            }
        }
        for (int band = 0; band < SpectralBands; ++band) {
            if (spectralFields[band] >= 0) {
                patch.spectrum[band] = document.Number(set, spectralFields[band]);
            }
        }
        patches.push_back(patch);
    }
    return patches;
}

bool CgatsFile::HasSpectra(const std::string& path) {
    try {
        const It8Document document = It8Document::Load(path);
        for (int band = 0; band < SpectralBands; ++band) {
            if (document.FieldIndex(SpectralField(band)) < 0) {
                return false;
            }
        }
        return true;
    } catch (const ChartError&) {
        return false;
    }
}

} // namespace Varneth::Charts
