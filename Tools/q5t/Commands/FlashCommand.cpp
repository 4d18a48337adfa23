// SPDX-License-Identifier: MIT
#include "Commands/FlashCommand.h"

#include "Failures/HostError.h"
#include "Files/FlashBlockFile.h"
#include "System/InterruptSignals.h"

#include <filesystem>
#include <istream>

namespace Varneth::Tools::q5t {

namespace {

using Bytes = FlashBlockFile::Bytes;

const char* const Usage = "q5t flash backup FILE [--force] | q5t flash restore FILE [--yes]";

std::string Described(const Bytes& block) {
    const std::string version = FlashBlockFile::Version(block);
    return "configuration block of " + std::to_string(block.size()) + " bytes" +
           (version.empty() ? std::string() : ", version " + version);
}

void Backup(CommandContext& context, const std::string& path, bool force) {
    std::error_code error;
    if (!force && std::filesystem::exists(path, error)) {
        throw HostError("'" + path + "' exists already (--force replaces it)", ExitHostFailure);
    }
    const Bytes block = FlashBlockFile::FromHex(context.session.GetOption("Q5TFlashBlock"));
    const std::string problem = FlashBlockFile::Problem(block);
    if (!problem.empty()) {
        throw HostError("the table's configuration block is not whole: " + problem,
                        ExitTableFailure);
    }
    const std::string table = context.session.GetOption("Q5TSerialNumber");
    FlashBlockFile::Write(path, block);
    context.console.Note() << Described(block) << " of table " << table << " saved to " << path
                           << "\n";
}

// The host's answer to the question; anything but yes, and no answer at all, is a no.
bool Confirmed(CommandContext& context) {
    context.console.out << "Write it into the table's flash memory? [y/N] " << std::flush;
    std::string answer;
    if (context.console.in == nullptr || !std::getline(*context.console.in, answer)) {
        // An interrupt ends the wait for the answer: that is no answer, but a stop.
        InterruptSignals::ThrowIfInterrupted();
        context.console.out << "\n";
        return false;
    }
    return answer == "y" || answer == "Y" || answer == "yes";
}

void Restore(CommandContext& context, const std::string& path, bool yes) {
    // The file is checked before the table is touched.
    const Bytes block = FlashBlockFile::Read(path);
    const std::string problem = FlashBlockFile::Problem(block);
    if (!problem.empty()) {
        throw HostError("'" + path + "' is no configuration block: " + problem +
                            "; nothing written",
                        ExitHostFailure);
    }
    std::ostream& out = context.console.out;
    out << path << ": " << Described(block) << "\n";
    try {
        const Bytes current = FlashBlockFile::FromHex(context.session.GetOption("Q5TFlashBlock"));
        if (current == block) {
            out << "the table holds this very block\n";
        } else {
            out << "the table holds another " << Described(current) << "\n";
        }
    } catch (const CallError& failure) {
        // Putting back a block is what a table that cannot open needs.
        out << "the table's own block cannot be read: " << failure.LastError() << "\n";
    }
    if (!yes && !Confirmed(context)) {
        throw HostError("nothing written: not confirmed (--yes writes without asking)", ExitUsage);
    }
    try {
        context.session.SetOption("Q5TFlashBlock", FlashBlockFile::ToHex(block));
    } catch (const CallError& failure) {
        // The call names the file rather than repeating its 720 hex digits.
        CallError named("Q5_SetOption(\"Q5TFlashBlock\", the block of '" + path + "')",
                        failure.Code(), failure.LastError(), failure.Extended());
        named.SetOptionKey(failure.OptionKey());
        throw named;
    }
    // The library opens the table with its new block at the next call.
    context.session.GetOption("Q5TFlashBlock");
    context.console.Note() << "configuration block written; the table opened with it\n";
}

} // namespace

FlashCommand::FlashCommand()
    : Command({"flash",
               "backup FILE [--force] | restore FILE [--yes]",
               "save the table's configuration block to a file, or put one back",
               {{"backup FILE saves the table's whole configuration block (its settings, white "
                 "base\n"
                 "and calibration record) to FILE, as the bytes the table stores. restore FILE "
                 "checks\n"
                 "that FILE holds one whole block (its size and checksum), shows it beside the\n"
                 "table's, asks, and writes it into the table's flash memory. The library keeps "
                 "such\n"
                 "a file of every table it writes in its state folder (table-SERIAL.block; see "
                 "the\n"
                 "host guide), and restore takes those as well.\n",
                 {{"force", 0, "", "", "backup: replace FILE when it exists"},
                  {"yes", 0, "", "", "restore: write without asking"}}}}}) {}

Command::Action FlashCommand::Prepare(const CommandLine& line) const {
    const auto& args = line.Positionals();
    if (args.size() != 2 || (args[0] != "backup" && args[0] != "restore")) {
        throw HostError(std::string("usage: ") + Usage, ExitUsage);
    }
    const std::string path = args[1];
    if (args[0] == "backup") {
        const bool force = line.Has("force");
        return [path, force](CommandContext& context) { Backup(context, path, force); };
    }
    const bool yes = line.Has("yes");
    return [path, yes](CommandContext& context) { Restore(context, path, yes); };
}

} // namespace Varneth::Tools::q5t
