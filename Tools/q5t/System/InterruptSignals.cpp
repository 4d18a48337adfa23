// SPDX-License-Identifier: MIT
#include "System/InterruptSignals.h"

namespace Varneth::Tools::q5t {

namespace {

std::string Describe(InterruptSignals::Kind kind) {
    return kind == InterruptSignals::Kind::Terminate ? "terminated (SIGTERM)"
                                                     : "interrupted (SIGINT)";
}

} // namespace

Interrupted::Interrupted(InterruptSignals::Kind kind)
    : HostError(Describe(kind),
                kind == InterruptSignals::Kind::Terminate ? ExitTerminated : ExitInterrupted),
      kind_(kind) {}

void InterruptSignals::ThrowIfInterrupted() {
    const Kind kind = Received();
    if (kind != Kind::None) {
        throw Interrupted(kind);
    }
}

} // namespace Varneth::Tools::q5t
