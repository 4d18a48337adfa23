#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace q5sim {

class World;
class SerialPeer;

/// The table's USB-serial converter: vendor requests, bulk-out bytes to the peer at the
/// line's baud rate, and bulk-in packets of at most 64 bytes, each led by two status bytes.
class Converter {
public:
    Converter(World& world, size_t tableIndex, SerialPeer& peer);
    ~Converter();
};

} // namespace q5sim
