// SPDX-License-Identifier: MIT
#include "World.h"

#include "Converter.h"
#include "Firmware.h"
#include "HostProcess.h"
#include "InstrumentBank.h"
#include "StateKeeper.h"
#include "Surface.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace q5sim {

namespace {
// The world of the process and what keeps it (Q5SIM_STATE) for the next process.
struct Holder {
    // Declared first, so that it outlives the world: the folder stays held until the
    // world has been kept.
    StateKeeper keeper;
    std::unique_ptr<World> world;
    // Frames the process's controllers have received, and the one that kills it (0: none).
    uint64_t frames = 0;
    uint64_t killAt = KillAt();
    ~Holder() {
        if (world)
            keeper.KeepAtEnd(*world);
    }

    static uint64_t KillAt() {
        const char* text = std::getenv("Q5SIM_KILL_AT_COMMAND");
        if (!text || !*text)
            return 0;
        char* end = nullptr;
        const unsigned long long n = std::strtoull(text, &end, 10);
        return *end == '\0' ? n : 0;
    }
};

// At namespace scope, so that its destruction is registered when the library is loaded:
// at exit it runs after the library's own function-local statics, whose destructors close
// the table through the simulated link when a host ends without closing the library.
Holder theWorld;

std::unique_ptr<World>& Instance() {
    return theWorld.world;
}
} // namespace

World& World::Get() {
    auto& world = Instance();
    if (!world)
        world = theWorld.keeper.Start();
    return *world;
}

void World::Reset() {
    Reset(1);
}

void World::Reset(size_t tableCount) {
    auto& world = Instance();
    world.reset();
    world = std::make_unique<World>(tableCount < 1 ? 1 : tableCount);
    theWorld.keeper.Adopt(*world);
}

bool World::KeepNow(std::string& error) {
    return theWorld.keeper.KeepNow(Get(), error);
}

void World::CommandArrived() {
    if (this == Instance().get() && ++theWorld.frames == theWorld.killAt)
        HostProcess::Kill();
}

void World::ControllerChanged() {
    if (this == Instance().get())
        theWorld.keeper.KeepChanged(*this);
}

World::World(size_t tableCount) {
    tables_.resize(tableCount);
    for (size_t i = 0; i < tableCount; ++i) {
        // The surface first: the firmware's factory block holds the tile's white base.
        tables_[i].surface = std::make_unique<Surface>(*this, i);
        tables_[i].firmware = std::make_unique<Firmware>(*this, i);
        tables_[i].converter = std::make_unique<Converter>(*this, i, *tables_[i].firmware);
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
const Firmware& World::GetFirmware(size_t table) const {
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
    Table& target = tables_.at(table);
    // One instrument, one head.
    if (instrument >= 0)
        for (Table& other : tables_)
            if (other.instrumentInHead == instrument)
                other.instrumentInHead = -1;
    target.instrumentInHead = instrument < 0 ? -1 : instrument;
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
