// SPDX-License-Identifier: MIT
#include "ResultFiles.h"

#include "ReplaceFile.h"
#include "SwatchPicture.h"

namespace Varneth::Tools::q5t {

void ResultFiles::CheckWritable() const {
    CheckReplaceable(cgats);
    CheckReplaceable(png);
}

void ResultFiles::Write(const CgatsHeader& header,
                        const std::vector<MeasuredPatch>& patches) const {
    ReplaceFile(cgats, [&](const std::string& path) { CgatsFile::Write(path, header, patches); });
    ReplaceFile(png, SwatchPicture::Encode(patches));
}

} // namespace Varneth::Tools::q5t
