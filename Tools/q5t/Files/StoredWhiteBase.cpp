// SPDX-License-Identifier: MIT
#include "Files/StoredWhiteBase.h"

#include "Output/Numbers.h"

#include <ctime>
#include <sstream>

namespace Varneth::Tools::q5t {

namespace {

// Seconds since 1970 as the library reports them; the block's default (-1) and other values
// before 1970 mean it was never transferred.
std::string TransferTimeText(const std::string& seconds) {
    long long value = -1;
    std::istringstream(seconds) >> value;
    if (value <= 0) {
        return "never transferred";
    }
    return "transferred " + FormatIsoTime(static_cast<std::time_t>(value));
}

} // namespace

StoredWhiteBase StoredWhiteBase::Read(TableSession& session) {
    StoredWhiteBase stored;
    std::istringstream values(session.GetOption("Q5TFlash_3000"));
    std::string value;
    while (values >> value) {
        stored.values.push_back(value);
    }
    stored.table = session.GetOption("Q5TSerialNumber");
    stored.transferred = TransferTimeText(session.GetOption("Q5TLastWhiteBaseTransferTime"));
    return stored;
}

std::vector<std::string> StoredWhiteBase::Comments() const {
    return {"white base of table " + table, transferred};
}

} // namespace Varneth::Tools::q5t
