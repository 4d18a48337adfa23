// SPDX-License-Identifier: MIT
#include "Files/ResultFiles.h"

#include "Charts/Files/ReplaceFile.h"
#include "Charts/Pictures/SwatchPicture.h"
#include "Failures/ChartFailure.h"

namespace Varneth::Tools::q5t {

void ResultFiles::CheckWritable() const {
    WithChartFailures([this] {
        Charts::CheckReplaceable(cgats);
        Charts::CheckReplaceable(png);
    });
}

void ResultFiles::Write(const CgatsHeader& header,
                        const std::vector<Charts::MeasuredPatch>& patches) const {
    WithChartFailures([&] {
        Charts::ReplaceFile(cgats, [&](const std::string& path) {
            Charts::CgatsFile::Write(path, header, patches);
        });
        Charts::ReplaceFile(png, Charts::SwatchPicture::Encode(patches));
    });
}

} // namespace Varneth::Tools::q5t
