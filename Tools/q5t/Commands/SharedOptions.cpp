// SPDX-License-Identifier: MIT
#include "Commands/SharedOptions.h"

#include "CommandLine.h"
#include "Output/Numbers.h"

namespace Varneth::Tools::q5t {

OptionDeclaration SharedOptions::UnitOption(const std::string& help) {
    return {"unit", 1, "mm|in|table", "mm", help};
}

OptionDeclaration SharedOptions::CalibrateOption() {
    return {"calibrate", 0, "", "",
            "calibrate on the white tile first, in the same run (twice\nagain after a failed dirt "
            "check)"};
}

OptionDeclaration SharedOptions::CgatsOption(const std::string& stem) {
    return {"cgats", 1, "FILE", "out/" + stem + ".cgats", "measurement file (default {default})"};
}

OptionDeclaration SharedOptions::PngOption(const std::string& stem) {
    return {"png", 1, "FILE", "out/" + stem + ".png", "picture of the patches (default {default})"};
}

Unit SharedOptions::ChosenUnit(const CommandLine& line) {
    return ParseUnit(line.Value("unit"));
}

ResultFiles SharedOptions::ChosenFiles(const CommandLine& line) {
    return ResultFiles{line.Value("cgats"), line.Value("png")};
}

Point SharedOptions::ParsePoint(const std::string& x, const std::string& y) {
    return Point{ParseDecimal(x, "X"), ParseDecimal(y, "Y")};
}

} // namespace Varneth::Tools::q5t
