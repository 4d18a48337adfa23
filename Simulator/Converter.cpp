// Placeholder until the simulated converter lands.
#include "Converter.h"

namespace q5sim {

Converter::Converter(World&, size_t, SerialPeer&) {}
Converter::~Converter() = default;

} // namespace q5sim
