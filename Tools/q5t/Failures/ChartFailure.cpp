// SPDX-License-Identifier: MIT
#include "Failures/ChartFailure.h"

#include "Charts/Files/ReplaceFile.h"
#include "System/InterruptSignals.h"

namespace Varneth::Tools::q5t {

using Kind = Charts::ChartError::Kind;

ExitCode ChartExitCode(Kind kind) {
    switch (kind) {
    case Kind::Table:
    case Kind::Placement:
    case Kind::Reading:
        return ExitTableFailure;
    case Kind::Parameter:
    case Kind::Setting:
    case Kind::DoesNotFit:
    case Kind::OutputComplete:
    case Kind::OutputPartial:
    case Kind::OtherInstrument:
    case Kind::Overwrite:
        return ExitUsage;
    case Kind::Interrupted:
        return ExitInterrupted;
    case Kind::BadFile:
    case Kind::Geometry:
    case Kind::CannotWrite:
    case Kind::Driver:
    case Kind::OutputUnusable:
    case Kind::Busy:
    case Kind::Internal:
        break;
    }
    return ExitHostFailure;
}

void ThrowChartFailure(const Charts::ChartError& error) {
    const std::string text = error.what();
    switch (error.GetKind()) {
    case Kind::DoesNotFit:
        throw HostError(text + "; choose larger paper (--paper) or smaller patches (--patch)",
                        ExitUsage);
    case Kind::OutputComplete:
        throw HostError(text + ": --force reads it again over it", ExitUsage);
    case Kind::OutputPartial:
        throw HostError(text + ": --resume reads the rest, --force the whole chart over it",
                        ExitUsage);
    case Kind::OutputUnusable:
        throw HostError(text + "; --force reads the chart over it", ExitHostFailure);
    case Kind::OtherInstrument:
        throw HostError(text + ": --resume --force reads on with this one, the file naming what "
                               "read each strip",
                        ExitUsage);
    case Kind::Busy:
        throw HostError(text + ": wait for it to end, or read into another FILE with --out",
                        ExitHostFailure);
    case Kind::Interrupted: {
        // q5t's session stops with its own Interrupted; the library stops at a request only
        // when a signal came.
        const InterruptSignals::Kind signal = InterruptSignals::Received();
        throw Interrupted(signal == InterruptSignals::Kind::None ? InterruptSignals::Kind::Interrupt
                                                                 : signal);
    }
    default:
        throw HostError(text, ChartExitCode(error.GetKind()));
    }
}

void RefuseToOverwrite(const std::string& out, const std::string& written, const std::string& input,
                       const std::string& read, const std::string& option) {
    try {
        Charts::RefuseToOverwrite(out, written, input, read);
    } catch (const Charts::ChartError& error) {
        throw HostError(std::string(error.what()) + ": choose another " + option, ExitUsage);
    }
}

} // namespace Varneth::Tools::q5t
