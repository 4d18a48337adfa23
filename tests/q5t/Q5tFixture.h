// SPDX-License-Identifier: MIT
#pragma once
#include "../support/TemporaryStateFolder.h"
#include "Subprocess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Runs q5t's command lines in this process, on the simulated table of a freshly reset
// world, so that the test can lay scenarios and faults through the q5sim API and look at
// the world afterwards.
class Q5tFixture : public ::testing::Test {
protected:
    struct Outcome {
        int exitCode = -1;
        std::string out;
        std::string err;
    };

    void SetUp() override;
    void TearDown() override;

    // q5t with `args`, loading its default library (the simulated-table build beside it);
    // `input` answers its questions.
    Outcome Run(const std::vector<std::string>& args, bool terminal = false,
                const std::string& input = "");
    // The q5t executable with `args`, as a process of its own (its own simulated world).
    static ProcessResult RunQ5t(std::vector<std::string> args);
    // The JSON object a --json command printed; fails the test when it is none.
    static nlohmann::json ParseJson(const std::string& text);

    // Puts the library back into its freshly loaded state if something still holds it.
    static void ResetLibrary();
    static std::string SimulatedLibrary() {
        return std::string(Q5T_LIB_DIR) + "/libq5table_sim.so";
    }
    static std::string Q5tExecutable() { return std::string(Q5T_BIN_DIR) + "/q5t"; }

    // The chart rows of the simulated table as read-chart arguments, in millimetres.
    static std::vector<std::string> ChartArguments();

    // Homes the head with q5t and returns where the world has it then, in millimetres.
    std::pair<double, double> Home();

    TemporaryFolder folder_;
    // Where the library keeps its copies of the table's configuration block.
    TemporaryStateFolder stateFolder_;
};
