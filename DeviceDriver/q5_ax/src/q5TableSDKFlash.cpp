// SPDX-License-Identifier: MIT
// The option "Q5TFlashBlock": the table's whole configuration block as text, read from the
// table or written to it (to put back a copy taken earlier).
#include "Flash/q5TableFlashBlockCheck.h"
#include "Flash/q5TableFlashDataHandle.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/HexStringHelper.h"
#include "q5TableExceptions.h"
#include "q5TableSDK.h"

namespace Varneth::DeviceDriver::Q5T {

using Communication::q5TableComManager;
using Utilities::Exceptions::ResourceException;
using Utilities::Tools::HexStringHelper;
using Utilities::Tools::SmartPointer;

namespace {

// The block from its text, checked as the table's opening would check it: one the table
// could not open with would leave it closed for good, and the copy on the host with it. The
// host's text is not echoed (it may be kilobytes long).
q5TableFlashData BlockFromText(const std::string& text) {
    Q5_OPERATION("Varneth::DeviceDriver::Q5T::q5TableSDK::Q5_SetOption");
    if (text.empty() || text.size() % 2 != 0 ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw ResourceException("Invalid configuration block: not two hex digits per byte.",
                                Q5_HERE());
    try {
        q5TableFlashData block =
            q5TableFlashBlockCheck::Whole(HexStringHelper::ByteBlockFromHexString(text));
        q5TableFlashBlockCheck::Openable(block);
        return block;
    } catch (const EEPromException& e) {
        throw ResourceException(std::string("Invalid configuration block: ") + e.what(), Q5_HERE());
    }
}

} // namespace

std::string q5TableSDK::GetFlashBlock() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableSDK::GetFlashBlock")
    return HexStringHelper::ToHexString(Table()->GetFlashData().Dump(true));
    Q5_CATCH()
}

// Part of Q5_SetOption, whose name its failures carry. A table whose block is damaged
// cannot be opened, so the block goes to the table over a link of its own, with the table
// closed; the next call opens it with the new block.
void q5TableSDK::SetFlashBlock(const std::string& value) {
    q5TableFlashData block = BlockFromText(value);
    const uint16_t index = table_.IsNull() ? 0 : table_->GetTableIndex();
    table_ = nullptr;
    SmartPointer<q5TableComManager> connection(new q5TableComManager(index));
    q5TableFlashDataHandle handle(connection);
    handle.WriteToFlash(block);
}

} // namespace Varneth::DeviceDriver::Q5T
