// SPDX-License-Identifier: MIT
#include "Q5tFixture.h"

#include "Application.h"
#include "Output/Numbers.h"
#include "q5sim.h"
#include "q5table.h"

#include <dlfcn.h>
#include <sstream>

using Varneth::Tools::q5t::Application;
using Varneth::Tools::q5t::Console;
using Varneth::Tools::q5t::FormatFixed;

void Q5tFixture::SetUp() {
    ResetLibrary();
    q5sim_reset();
}

void Q5tFixture::TearDown() {
    ResetLibrary();
}

void Q5tFixture::ResetLibrary() {
    void* handle = dlopen(SimulatedLibrary().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr) {
        return;
    }
    auto setOption = reinterpret_cast<decltype(&Q5_SetOption)>(dlsym(handle, "Q5_SetOption"));
    ASSERT_NE(setOption, nullptr);
    setOption("Reset", "All");
    dlclose(handle);
}

Q5tFixture::Outcome Q5tFixture::Run(const std::vector<std::string>& args, bool terminal,
                                    const std::string& input) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(input);
    Application application(Q5T_BIN_DIR, Console{out, err, terminal, &in});
    Outcome outcome;
    outcome.exitCode = application.Run(args);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

ProcessResult Q5tFixture::RunQ5t(std::vector<std::string> args) {
    args.insert(args.begin(), Q5tExecutable());
    return RunProcess(args);
}

nlohmann::json Q5tFixture::ParseJson(const std::string& text) {
    try {
        nlohmann::json json = nlohmann::json::parse(text);
        EXPECT_TRUE(json.is_object()) << text;
        return json;
    } catch (const nlohmann::json::exception& error) {
        ADD_FAILURE() << "not JSON (" << error.what() << "):\n" << text;
        return nlohmann::json::object();
    }
}

std::pair<double, double> Q5tFixture::Home() {
    const Outcome homed = Run({"home"});
    EXPECT_EQ(homed.exitCode, 0) << homed.err;
    std::pair<double, double> home;
    EXPECT_EQ(q5sim_head_position(0, &home.first, &home.second), 0);
    return home;
}

std::vector<std::string> Q5tFixture::ChartArguments() {
    std::vector<std::string> args;
    const int columns = q5sim_chart_columns(0);
    for (int row = 0; row < q5sim_chart_rows(0); ++row) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        q5sim_chart_patch_centre(0, row, 0, &x1, &y1);
        q5sim_chart_patch_centre(0, row, columns - 1, &x2, &y2);
        for (double value : {x1, y1, x2, y2}) {
            args.push_back(FormatFixed(value, 3));
        }
        args.push_back(std::to_string(columns));
    }
    return args;
}
