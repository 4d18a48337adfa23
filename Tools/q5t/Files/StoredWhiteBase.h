// SPDX-License-Identifier: MIT
#pragma once
#include "Table/TableSession.h"

#include <string>
#include <vector>

namespace Varneth::Tools::q5t {

/// The white base stored in the table, as the library prints it, and what is known about
/// it: what `q5t white show` prints and `q5t sync-white` saves before it stores another.
struct StoredWhiteBase {
    std::vector<std::string> values; ///< the library's texts, 380 to 730 nm
    std::string table;               ///< the table's serial number
    std::string transferred;         ///< "transferred 2026-11-20T10:35:00Z", "never transferred"

    /// Throws CallError when the library cannot say.
    static StoredWhiteBase Read(TableSession& session);
    /// The comment lines of its file: the table, when it was transferred.
    std::vector<std::string> Comments() const;
};

} // namespace Varneth::Tools::q5t
