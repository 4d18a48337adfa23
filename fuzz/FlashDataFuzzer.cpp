// SPDX-License-Identifier: MIT
// The configuration block as the table's flash holds it, in a buffer of exactly its length:
// parsing stays inside the bytes, a parsed block dumps back to its own bytes, and a block
// whose checksum was renewed passes the check after a round trip through its byte form.
#include "Flash/q5TableFlashData.h"
#include "q5TableExceptions.h"
#include "support/FuzzUsb.h"

#include <cstdint>
#include <cstring>
#include <vector>

using q5fuzz::Require;
using Varneth::DeviceDriver::Q5T::q5TableFlashData;

namespace {

bool IsBlockFailure(const std::exception& e) {
    return dynamic_cast<const EEPromException*>(&e) != nullptr &&
           (std::strcmp(e.what(), "Too less flash data.") == 0 ||
            std::strcmp(e.what(), "Invalid flash size.") == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const q5TableFlashData::Bytes bytes(data, data + size);
    try {
        q5TableFlashData block(bytes);
        uint32_t s = 0;
        std::memcpy(&s, bytes.data(), sizeof s);
        Require(s >= 16 && s <= 8192 && s <= size, "a block outside its size rules parsed");

        const q5TableFlashData::Bytes dumped = block.Dump(true);
        Require(dumped.size() == 8 + 4 * ((s - 8) / 4), "dump length is not the block's words");
        if (s % 4 == 0)
            Require(std::memcmp(dumped.data(), bytes.data(), dumped.size()) == 0,
                    "a whole-word block does not dump to its own bytes");

        q5TableFlashData again(dumped);
        Require(again.Dump(true) == dumped, "parse and dump are not a round trip");
        Require(again.GetPropertyKeys() == block.GetPropertyKeys(), "round trip changed the ids");

        bool valid = true;
        try {
            block.CheckChecksum();
        } catch (const EEPromException& e) {
            Require(std::strcmp(e.what(), "Checksum error in flash.") == 0, "checksum text");
            valid = false;
        }
        Require(valid == (block.CalculateChecksum() ==
                          static_cast<uint32_t>(block.GetProperty(4000).AsLong())),
                "checksum check disagrees with the checksum");

        block.UpdateChecksum();
        Require(block.GetPropertyKeys().back() == 4000, "checksum is not the last entry");
        block.CheckChecksum();
        q5TableFlashData renewed(block.Dump(true));
        renewed.CheckChecksum();
    } catch (const std::exception& e) {
        Require(IsBlockFailure(e), e.what());
    }
    return 0;
}
