// SPDX-License-Identifier: MIT
#include "Application.h"

#include "Charts/Table/HostLibrary.h"
#include "CommandLine.h"
#include "Commands/CommandTable.h"
#include "Commands/GlobalOptions.h"
#include "Failures/FailureHints.h"
#include "Failures/FailureText.h"
#include "Failures/HostError.h"
#include "Output/Json.h"
#include "System/InterruptSignals.h"
#include "Table/RunSettings.h"
#include "Table/SimulatorOptions.h"
#include "Table/TableSession.h"

#include <filesystem>

namespace Varneth::Tools::q5t {

namespace {

const char* const ExitHelp = "Exit codes: 0 success, 1 the table or the library failed (or "
                             "patches did not match),\n2 bad command line, 3 the library or a "
                             "file could not be used,\n130 interrupted (SIGINT, Ctrl-C), 143 "
                             "terminated (SIGTERM): the call running\nthen ends, the hold is "
                             "released, the foil switched off, and what was read is kept.\n";

// An opening during the command found the table's configuration block missing or damaged
// and put back the library's copy of it, or could not: the user must hear of either.
void TellOfFlashRepair(HostLibrary& library, std::ostream& err) {
    const std::string repair = library.GetOption("Q5TFlashRepair");
    if (!repair.empty()) {
        err << "q5t: " << repair << "\n";
    }
}

} // namespace

const char* Application::Version() {
#ifdef Q5T_VERSION
    return Q5T_VERSION;
#else
    return "unknown";
#endif
}

std::string Application::DefaultLibrary(bool usb) const {
    // Where the build puts the libraries, then where the installation does: there the
    // simulated build has a folder of its own so that its instrument SDK never stands in
    // for the vendor's. Both relative to q5t's folder (Tools/q5t/CMakeLists.txt).
    const std::filesystem::path here(executableDir_);
    const std::filesystem::path candidates[] = {
        here / (usb ? Q5T_BUILT_USB_LIBRARY : Q5T_BUILT_SIM_LIBRARY),
        here / (usb ? Q5T_INSTALLED_USB_LIBRARY : Q5T_INSTALLED_SIM_LIBRARY)};
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::exists(candidate, error)) {
            return candidate.lexically_normal().string();
        }
    }
    return candidates[0].lexically_normal().string();
}

std::string Application::ChosenLibrary(const CommandLine& line) const {
    if (line.Has("library") && line.Has("usb")) {
        throw HostError("--library and --usb exclude each other", ExitUsage);
    }
    return line.Has("library") ? line.Value("library", "") : DefaultLibrary(line.Has("usb"));
}

int Application::Run(const std::vector<std::string>& args) {
    const InterruptSignals interrupts;
    Console console = console_;
    try {
        CommandLine line = CommandLine::Parse(args);
        const Command* command = CommandTable::Find(line.Command());
        if (command != nullptr) {
            line.AcceptFor(*command);
        }
        console.quiet = line.Has("quiet");
        console.terminal = console_.terminal && !console.quiet;
        if (line.Has("version")) {
            return PrintVersion(line, console);
        }
        if (line.Command() == "help" && !line.Positionals().empty()) {
            const std::string& name = line.Positionals()[0];
            return PrintCommandHelp(CommandTable::Find(name), name, console) ? ExitSuccess
                                                                             : ExitUsage;
        }
        if (line.Command().empty() || line.Command() == "help") {
            PrintOverview(console);
            return line.WantsHelp() || line.Command() == "help" ? ExitSuccess : ExitUsage;
        }
        if (line.WantsHelp()) {
            return PrintCommandHelp(command, line.Command(), console) ? ExitSuccess : ExitUsage;
        }
        if (command != nullptr && !command->Spec().usesTable) {
            command->PrepareOffline(line)(console);
            InterruptSignals::ThrowIfInterrupted();
            return ExitSuccess;
        }
        return RunOnTable(command, line, console);
    } catch (const std::exception& error) {
        if (InterruptSignals::Received() != InterruptSignals::Kind::None) {
            const Interrupted interrupted(InterruptSignals::Received());
            console.err << "q5t: " << interrupted.what() << "\n";
            return interrupted.GetExitCode();
        }
        const auto* host = dynamic_cast<const HostError*>(&error);
        console.err << "q5t: " << error.what() << "\n";
        return host != nullptr ? host->GetExitCode() : ExitHostFailure;
    }
}

int Application::RunOnTable(const Command* command, const CommandLine& line,
                            Console& console) const {
    const std::string path = ChosenLibrary(line);
    const RunSettings settings = RunSettings::FromLine(line);
    if (command == nullptr) {
        throw HostError("unknown command '" + line.Command() + "' (see q5t --help)", ExitUsage);
    }
    const Command::Action action = command->Prepare(line);
    const SimulatorOptions simulated = SimulatorOptions::FromLine(line);

    HostLibrary library(path);
    settings.ResetWorld(library);
    simulated.Apply(library);
    TableSession session(library);
    CommandContext context{library, session, console, line};
    const auto stop = [&](const Interrupted& interrupted) {
        // The library's teardown at once: the hold released, the foil off.
        library.SetOption("Reset", "All");
        console.err << "q5t: " << interrupted.what() << "\n";
        return interrupted.GetExitCode();
    };
    try {
        settings.Apply(library, session, command->Spec().choosesTable);
        action(context);
        InterruptSignals::ThrowIfInterrupted();
    } catch (const Interrupted& interrupted) {
        return stop(interrupted);
    } catch (const CallError& error) {
        ReportFailure(error, context);
        TellOfFlashRepair(library, console.err);
        return error.GetExitCode();
    } catch (const std::exception&) {
        // A wait that the interrupt cut short (a question, a file that is a FIFO) fails
        // as a read that came to nothing: what stopped it was the interrupt.
        if (InterruptSignals::Received() != InterruptSignals::Kind::None) {
            return stop(Interrupted(InterruptSignals::Received()));
        }
        TellOfFlashRepair(library, console.err);
        throw;
    }
    TellOfFlashRepair(library, console.err);
    return ExitSuccess;
}

void Application::ReportFailure(const CallError& error, CommandContext& context) const {
    std::ostream& err = context.console.err;
    const bool verbose = context.line.Has("verbose");
    err << "q5t: " << (verbose ? std::string(error.what()) : FailureText::Summary(error)) << "\n";
    Unit unit = Unit::Millimetre;
    try {
        unit = ParseUnit(context.line.Value("unit", "mm"));
    } catch (const HostError&) {
        // The commands that take --unit refused a bad one before anything ran.
    }
    for (const std::string& hint :
         FailureHints(context.library, context.session).For(error, unit)) {
        err << "q5t: " << hint << "\n";
    }
    if (verbose) {
        err << "extended error information:\n" << error.Extended() << "\n";
    }
}

int Application::PrintVersion(const CommandLine& line, const Console& console) const {
    const std::string path = ChosenLibrary(line);
    HostLibrary library(path);
    TableSession session(library);
    const std::string version = session.Version();
    if (line.WantsJson()) {
        Json json = Json::Object();
        json.Set("q5t", Json::String(Version()))
            .Set("library_version", Json::String(version))
            .Set("library", Json::String(library.Path()));
        console.out << json.Text() << "\n";
    } else {
        console.out << "q5t " << Version() << "\n"
                    << "library: " << version << "\n"
                    << "library file: " << library.Path() << "\n";
    }
    return ExitSuccess;
}

void Application::PrintOverview(const Console& console) const {
    std::ostream& out = console.out;
    out << "q5t: drives the scanning table through the q5table library.\n\n"
        << "Usage: q5t [options] COMMAND [arguments]\n\nCommands:\n";
    for (const Command* command : CommandTable::All()) {
        std::string name = "  " + command->Name();
        name.resize(14, ' ');
        out << name << command->Spec().summary << "\n";
    }
    out << "\n" << GlobalOptions::Help() << "\n" << ExitHelp;
}

bool Application::PrintCommandHelp(const Command* command, const std::string& name,
                                   const Console& console) const {
    if (command == nullptr) {
        console.err << "q5t: unknown command '" << name << "' (see q5t --help)\n";
        return false;
    }
    const CommandSpec& spec = command->Spec();
    console.out << "Usage: q5t " << spec.name << (spec.usage.empty() ? "" : " " + spec.usage)
                << "\n\n"
                << command->Details() << "\n"
                << GlobalOptions::Help();
    return true;
}

} // namespace Varneth::Tools::q5t
