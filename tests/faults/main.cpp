// SPDX-License-Identifier: MIT
// `test_faults --matrix` prints the fault matrix, one line per cell, and fails when a cell
// does; without it the executable is an ordinary GoogleTest suite.
#include "../support/TemporaryStateFolder.h"
#include "FaultMatrix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Run by hand or by CTest, the library's copies of configuration blocks stay out of the
    // user's state folder.
    TemporaryStateFolder state;
    if (argc > 1 && std::strcmp(argv[1], "--matrix") == 0) {
        int cells = 0, failed = 0;
        for (const std::string& operation : faults::Operations()) {
            for (const faults::CellResult& cell : faults::RunOperation(operation)) {
                ++cells;
                failed += cell.Passed() ? 0 : 1;
                std::printf("%s\n", faults::Line(cell).c_str());
            }
        }
        std::printf("%d cells, %d failed\n", cells, failed);
        return failed == 0 ? 0 : 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
