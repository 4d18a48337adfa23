// SPDX-License-Identifier: MIT
#pragma once
#include "Commands/OptionDeclaration.h"
#include "Files/ResultFiles.h"
#include "Table/TableSession.h"

#include <string>

namespace Varneth::Tools::q5t {

class CommandLine;

/// The options and arguments that several commands take alike, declared and read the same
/// way in each of them.
class SharedOptions {
public:
    /// --unit mm|in|table, default mm, with the command's own help line.
    static OptionDeclaration UnitOption(const std::string& help);
    /// --calibrate: calibrate on the white tile first.
    static OptionDeclaration CalibrateOption();
    /// --cgats FILE and --png FILE, the result files, by default out/STEM.cgats and
    /// out/STEM.png.
    static OptionDeclaration CgatsOption(const std::string& stem);
    static OptionDeclaration PngOption(const std::string& stem);

    /// The unit of --unit; throws HostError (ExitUsage) for an unknown one.
    static Unit ChosenUnit(const CommandLine& line);
    /// The files of --cgats and --png.
    static ResultFiles ChosenFiles(const CommandLine& line);
    /// A position from two arguments; throws HostError (ExitUsage) naming X or Y.
    static Point ParsePoint(const std::string& x, const std::string& y);
};

} // namespace Varneth::Tools::q5t
