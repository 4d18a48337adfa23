// SPDX-License-Identifier: MIT
#pragma once
// The fault matrix: cells of (operation, fault), each run from a fresh library and world.
#include <string>
#include <vector>

namespace faults {

struct Outcome {
    int code = 0;
    std::string lastError = "no error";
};

struct CellResult {
    std::string operation;
    std::string fault;
    Outcome expected;
    Outcome got;
    double elapsedMs = 0;
    double limitMs = 0;
    bool recovered = false;
    std::string recoveryError;
    bool Passed() const {
        return got.code == expected.code && got.lastError == expected.lastError &&
               elapsedMs <= limitMs && recovered;
    }
};

/// The operations, in matrix order.
std::vector<std::string> Operations();
/// Every cell of one operation.
std::vector<CellResult> RunOperation(const std::string& operation);
/// One line of the printed matrix.
std::string Line(const CellResult& cell);

} // namespace faults
