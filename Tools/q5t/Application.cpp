#include "Application.h"

#include "CommandLine.h"
#include "HostError.h"
#include "HostLibrary.h"
#include "HostSystem.h"
#include "InterruptSignals.h"
#include "SimulatorOptions.h"
#include "TableCommands.h"
#include "TableSession.h"

#include <filesystem>

namespace Varneth::Tools::q5t {

namespace {

const char* const GlobalHelp =
    "Options for every command:\n"
    "  --library PATH      the driver library to load (default: the simulated-table\n"
    "                      build next to q5t)\n"
    "  --usb               load the real-USB build next to q5t instead\n"
    "  --verbose, -v       on failure, also print the library's extended error information\n"
    "  --help, -h          this help; q5t COMMAND --help for one command\n";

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

int Application::Run(const std::vector<std::string>& args) {
    const InterruptSignals interrupts;
    try {
        const CommandLine line = CommandLine::Parse(args);
        if (line.Command().empty() || line.Command() == "help") {
            PrintOverview();
            return line.WantsHelp() || line.Command() == "help" ? ExitSuccess : ExitUsage;
        }
        if (line.WantsHelp()) {
            PrintCommandHelp(line.Command());
            return TableCommands::Find(line.Command()) ? ExitSuccess : ExitUsage;
        }
        if (line.Has("library") && line.Has("usb")) {
            throw HostError("--library and --usb exclude each other", ExitUsage);
        }
        const TableCommands::Description* description = TableCommands::Find(line.Command());
        if (description != nullptr && !description->usesTable) {
            TableCommands::PrepareOffline(line)(console_);
            InterruptSignals::ThrowIfInterrupted();
            return ExitSuccess;
        }
        TableCommands::Action action = TableCommands::Prepare(line);
        const SimulatorOptions simulated = SimulatorOptions::FromLine(line);

        HostLibrary library(line.Has("library") ? line.Value("library", "")
                                                : DefaultLibrary(line.Has("usb")));
        simulated.Apply(library);
        TableSession session(library);
        CommandContext context{library, session, console_, line};
        try {
            action(context);
            InterruptSignals::ThrowIfInterrupted();
        } catch (const Interrupted& interrupted) {
            // The library's teardown at once: the hold released, the foil off.
            library.SetOption("Reset", "All");
            console_.err << "q5t: " << interrupted.what() << "\n";
            return interrupted.GetExitCode();
        } catch (const CallError& error) {
            console_.err << "q5t: " << error.what() << "\n";
            if (error.InstrumentSdkUnavailable()) {
                console_.err << "q5t: " << HostSystem::InstrumentSdkSearch() << "\n";
            }
            if (line.Has("verbose")) {
                console_.err << "extended error information:\n" << error.Extended() << "\n";
            }
            TellOfFlashRepair(library, console_.err);
            return error.GetExitCode();
        } catch (const HostError&) {
            TellOfFlashRepair(library, console_.err);
            throw;
        }
        TellOfFlashRepair(library, console_.err);
        return ExitSuccess;
    } catch (const HostError& error) {
        console_.err << "q5t: " << error.what() << "\n";
        return error.GetExitCode();
    } catch (const std::exception& error) {
        console_.err << "q5t: " << error.what() << "\n";
        return ExitHostFailure;
    }
}

void Application::PrintOverview() const {
    std::ostream& out = console_.out;
    out << "q5t: drives the scanning table through the q5table library.\n\n"
        << "Usage: q5t [options] COMMAND [arguments]\n\nCommands:\n";
    for (const auto& description : TableCommands::Descriptions()) {
        std::string name = "  " + description.name;
        name.resize(14, ' ');
        out << name << description.summary << "\n";
    }
    out << "\n" << GlobalHelp << SimulatorOptions::Help() << "\n" << ExitHelp;
}

void Application::PrintCommandHelp(const std::string& command) const {
    const TableCommands::Description* description = TableCommands::Find(command);
    if (description == nullptr) {
        console_.err << "q5t: unknown command '" << command << "' (see q5t --help)\n";
        return;
    }
    console_.out << "Usage: q5t " << description->name
                 << (description->usage.empty() ? "" : " " + description->usage) << "\n\n"
                 << description->details << "\n"
                 << GlobalHelp << SimulatorOptions::Help();
}

} // namespace Varneth::Tools::q5t
