// SPDX-License-Identifier: MIT
#include "Files/ReadFile.h"

#include "Failures/HostError.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace Varneth::Tools::q5t {

std::string ReadFile(const std::string& path, std::size_t limit) {
    // C's streams, not C++'s: libstdc++'s file streams read again after EINTR, and the
    // wait would outlast the interrupt.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        throw HostError("cannot read '" + path + "'", ExitHostFailure);
    }
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < limit) {
        const std::size_t wanted = std::min(sizeof buffer, limit - bytes.size());
        const std::size_t got = std::fread(buffer, 1, wanted, file.get());
        bytes.append(buffer, got);
        if (got < wanted) {
            break;
        }
    }
    if (std::ferror(file.get())) {
        throw HostError("cannot read '" + path + "'", ExitHostFailure);
    }
    return bytes;
}

} // namespace Varneth::Tools::q5t
