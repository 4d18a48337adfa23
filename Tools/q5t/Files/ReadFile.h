// SPDX-License-Identifier: MIT
#pragma once
#include <cstddef>
#include <string>

namespace Varneth::Tools::q5t {

/// The bytes of the file at `path`, at most `limit` of them (std::string::npos: all). A read that a
/// signal cuts short (a FIFO or a terminal that has nothing to give yet) fails instead of waiting
/// on, so that an interrupt ends the wait. Throws HostError (ExitHostFailure) "cannot read 'PATH'"
/// when the file cannot be opened or read.
std::string ReadFile(const std::string& path, std::size_t limit);

} // namespace Varneth::Tools::q5t
