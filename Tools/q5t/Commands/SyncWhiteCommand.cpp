// SPDX-License-Identifier: MIT
#include "Commands/SyncWhiteCommand.h"

#include "Failures/ChartFailure.h"
#include "Failures/HostError.h"
#include "Files/StoredWhiteBase.h"
#include "Files/WhiteBaseFile.h"
#include "Output/Numbers.h"

#include <filesystem>

namespace Varneth::Tools::q5t {

using Charts::FirstWavelength;
using Charts::WavelengthStep;

namespace {

// Beside the input, never over an earlier backup: white.txt gives white.previous.txt, then
// white.previous-2.txt, and so on.
std::string DefaultBackup(const std::string& input) {
    const std::filesystem::path path(input);
    const std::filesystem::path folder = path.parent_path();
    const std::string stem = path.stem().string();
    std::filesystem::path candidate = folder / (stem + ".previous.txt");
    std::error_code error;
    for (int n = 2; std::filesystem::exists(candidate, error); ++n) {
        candidate = folder / (stem + ".previous-" + std::to_string(n) + ".txt");
    }
    return candidate.string();
}

std::string Column(const std::string& text, std::size_t width) {
    std::string padded = text;
    padded.resize(std::max(width, text.size() + 2), ' ');
    return padded;
}

void PrintComparison(std::ostream& out, const StoredWhiteBase& stored,
                     const std::vector<double>& values) {
    out << "white base of table " << stored.table << ": stored (" << stored.transferred
        << ") and new\n";
    out << Column("  nm", 8) << Column("stored", 10) << "new\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string old = i < stored.values.size() ? stored.values[i] : "-";
        try {
            old = FormatFixed(ParseDecimal(old, "a stored value"), 4);
        } catch (const HostError&) {
            // Shown as the library gave it.
        }
        out << Column("  " + std::to_string(FirstWavelength + WavelengthStep * int(i)), 8)
            << Column(old, 10) << FormatFixed(values[i], 4) << "\n";
    }
}

} // namespace

SyncWhiteCommand::SyncWhiteCommand()
    : Command({"sync-white",
               "FILE [--force] [--backup FILE | --no-backup]",
               "store a white base in the table",
               {{"Stores a new white base (the table's white reference) in the table's flash "
                 "memory.\n"
                 "FILE holds the 36 reflectance values of the white tile, 380 to 730 nm in 10 nm\n"
                 "steps, as numbers separated by blanks or line ends ('#' starts a comment); a "
                 "CGATS\n"
                 "file is refused. Each value must lie between 0.3 and 1.2, what a white tile can\n"
                 "plausibly reflect (per cent values are refused). The stored and the new white "
                 "base\n"
                 "are shown side by side, and the stored one is saved first, in the same form, so\n"
                 "that it can be put back with sync-white.\n",
                 {{"force", 0, "", "",
                   "store values outside 0.3 to 1.2 all the same, and replace\n"
                   "the --backup FILE when it exists"},
                  {"backup", 1, "FILE", "",
                   "where to save the stored white base (default: beside FILE,\n"
                   "as NAME.previous.txt, never over an earlier one); never FILE\n"
                   "itself"},
                  {"no-backup", 0, "", "", "do not save it"}}}}}) {}

Command::Action SyncWhiteCommand::Prepare(const CommandLine& line) const {
    line.ExpectPositionals(1, "q5t sync-white FILE [--force] [--backup FILE | --no-backup]");
    if (line.Has("backup") && line.Has("no-backup")) {
        throw HostError("--backup and --no-backup exclude each other", ExitUsage);
    }
    const std::string path = line.Positionals()[0];
    const bool force = line.Has("force");
    const bool backup = !line.Has("no-backup");
    const std::string backupPath = line.Value("backup", "");
    return [path, force, backup, backupPath](CommandContext& context) {
        // The backup is never the white base being stored, and takes the place of no file
        // unless told to; both are known before the table is touched.
        if (backup && !backupPath.empty()) {
            RefuseToOverwrite(backupPath, "backup", path, "white base", "--backup FILE");
            std::error_code error;
            if (!force &&
                std::filesystem::exists(std::filesystem::symlink_status(backupPath, error))) {
                throw HostError("'" + backupPath + "' exists already (--force replaces it)",
                                ExitHostFailure);
            }
        }
        // The file is read and checked before the table is touched: a bad file changes
        // nothing.
        const std::vector<double> values = WhiteBaseFile::Read(path);
        const std::string implausible = WhiteBaseFile::Implausibility(values);
        if (!force && !implausible.empty()) {
            throw HostError("'" + path + "': " + implausible +
                                "; nothing stored (--force stores it all the same)",
                            ExitHostFailure);
        }
        std::ostream& out = context.console.out;
        const StoredWhiteBase stored = StoredWhiteBase::Read(context.session);
        PrintComparison(out, stored, values);
        if (backup) {
            const std::string target = backupPath.empty() ? DefaultBackup(path) : backupPath;
            std::vector<std::string> comments = stored.Comments();
            comments.push_back("saved by q5t sync-white before storing " + path);
            WhiteBaseFile::Write(target, stored.values, comments);
            context.console.Note()
                << "previous white base saved to " << target << " (q5t sync-white puts it back)\n";
        }
        context.session.SynchronizeWhitebases(std::vector<float>(values.begin(), values.end()));
        context.console.Note() << "white base: stored in the table\n";
    };
}

} // namespace Varneth::Tools::q5t
