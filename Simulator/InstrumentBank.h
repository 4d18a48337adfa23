#pragma once

namespace q5sim {

class World;

/// The instruments known to the simulated instrument SDK and their state.
class InstrumentBank {
public:
    explicit InstrumentBank(World& world);
    ~InstrumentBank();
};

} // namespace q5sim
