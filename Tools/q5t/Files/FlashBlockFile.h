// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

/// The table's configuration block as a file: the block's own bytes, as the table stores
/// them and as the library keeps its copy of each table's block in its state folder
/// (`table-SERIAL.block`), so that either kind of file can be put back. A whole block
/// starts with its length (4 bytes, least significant first; 16 to 8192) and ends with a
/// checksum that makes the sum of its value bytes and the checksum 0.
class FlashBlockFile {
public:
    using Bytes = std::vector<uint8_t>;

    /// Empty when `bytes` are exactly one whole block; otherwise what is wrong with them.
    static std::string Problem(const Bytes& bytes);
    /// The file's bytes (no more than a block can hold, and one byte more to tell a file
    /// that is too long). Throws HostError (ExitHostFailure) when it cannot be read.
    static Bytes Read(const std::string& path);
    /// Writes the bytes whole (WriteWholeFile), so that `path` is never half written and
    /// nothing planted beside it is followed. Throws HostError (ExitHostFailure) when it
    /// cannot.
    static void Write(const std::string& path, const Bytes& bytes);
    /// The block as the library's option "Q5TFlashBlock" holds it: two hex digits a byte.
    static std::string ToHex(const Bytes& bytes);
    /// Throws HostError (ExitTableFailure) for text that is not two hex digits a byte.
    static Bytes FromHex(const std::string& text);
    /// The version label the block carries ("V2.1"), or "" when it holds none.
    static std::string Version(const Bytes& bytes);
};

} // namespace Varneth::Tools::q5t
