// Placeholder until the simulated instruments land.
#include "InstrumentBank.h"

namespace q5sim {

InstrumentBank::InstrumentBank(World&) {}
InstrumentBank::~InstrumentBank() = default;

} // namespace q5sim
