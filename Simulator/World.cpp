#include "World.h"

#include "Converter.h"
#include "Firmware.h"
#include "InstrumentBank.h"
#include "Surface.h"

#include <stdexcept>

namespace q5sim {

namespace {
std::unique_ptr<World>& Instance() {
    static std::unique_ptr<World> world;
    return world;
}
} // namespace

World& World::Get() {
    auto& world = Instance();
    if (!world)
        world = std::make_unique<World>();
    return *world;
}

void World::Reset() {
    auto& world = Instance();
    world.reset();
    world = std::make_unique<World>();
}

World::World(size_t tableCount) {
    tables_.resize(tableCount);
    for (size_t i = 0; i < tableCount; ++i) {
        tables_[i].firmware = std::make_unique<Firmware>(*this, i);
        tables_[i].converter = std::make_unique<Converter>(*this, i, *tables_[i].firmware);
        tables_[i].surface = std::make_unique<Surface>(*this, i);
    }
    instruments_ = std::make_unique<InstrumentBank>(*this);
    // The documented default: the second instrument sits in the first table's head.
    if (!tables_.empty())
        tables_[0].instrumentInHead = 1;
}

World::~World() = default;

Firmware& World::GetFirmware(size_t table) {
    return *tables_.at(table).firmware;
}
Converter& World::GetConverter(size_t table) {
    return *tables_.at(table).converter;
}
Surface& World::GetSurface(size_t table) {
    return *tables_.at(table).surface;
}

int World::InstrumentInHead(size_t table) const {
    return table < tables_.size() ? tables_[table].instrumentInHead : -1;
}

void World::SetInstrumentInHead(size_t table, int instrument) {
    tables_.at(table).instrumentInHead = instrument;
}

int World::TableOfInstrument(int instrument) const {
    if (instrument < 0)
        return -1;
    for (size_t i = 0; i < tables_.size(); ++i)
        if (tables_[i].instrumentInHead == instrument)
            return static_cast<int>(i);
    return -1;
}

} // namespace q5sim
