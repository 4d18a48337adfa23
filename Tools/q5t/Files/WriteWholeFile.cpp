// SPDX-License-Identifier: MIT
#include "Files/WriteWholeFile.h"

#include "Failures/HostError.h"
#include "Utilities/Files/ReplacementFile.h"

#include <system_error>

namespace Varneth::Tools::q5t {

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    try {
        Utilities::Files::ReplacementFile::Replace(path, bytes);
    } catch (const std::system_error&) {
        throw HostError("cannot write '" + path + "'", ExitHostFailure);
    }
}

} // namespace Varneth::Tools::q5t
