// SPDX-License-Identifier: MIT
#pragma once
#include "SimClock.h"
#include "TableGeometry.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace q5sim {

class Converter;
class Firmware;
class InstrumentBank;
class Surface;

/// The simulated world, shared by the simulated table (inside libq5table_sim) and the
/// simulated instrument SDK (libostrel): the clock, the tables (each a converter in front of
/// its controller firmware, and the surface under its head), the instruments, and which
/// instrument sits in which table's head. Created on first use in its documented default.
class World {
public:
    static World& Get();
    /// Rebuilds everything in the documented default state.
    static void Reset();
    /// The documented default, but with `tableCount` tables (at least one); the instrument
    /// in the head is that of the default, in the first table.
    static void Reset(size_t tableCount);

    explicit World(size_t tableCount = 1);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    SimClock& Clock() { return clock_; }
    size_t TableCount() const { return tables_.size(); }
    Firmware& GetFirmware(size_t table);
    const Firmware& GetFirmware(size_t table) const;
    Converter& GetConverter(size_t table);
    Surface& GetSurface(size_t table);
    InstrumentBank& Instruments() { return *instruments_; }

    /// Which instrument (index into the bank) sits in the head of `table`; -1 for none.
    int InstrumentInHead(size_t table) const;
    void SetInstrumentInHead(size_t table, int instrument);
    /// The table whose head carries `instrument`; -1 for none.
    int TableOfInstrument(int instrument) const;

    // --- the process's world and its host (StateKeeper) --------------------------------
    /// Keeps the process's world now (q5sim_state_save); false, with the reason, when it
    /// cannot be kept.
    static bool KeepNow(std::string& error);
    /// A controller has received a whole command frame. With Q5SIM_KILL_AT_COMMAND=n the
    /// process is killed here, as its n-th frame arrives, before the controller carries it
    /// out: a host that died at that point of its work, for tests across processes.
    void CommandArrived();
    /// Something a controller keeps may have changed (a command was carried out, the head
    /// was pushed by hand): with Q5SIM_STATE the process's world is on disk when this
    /// returns, if it did change.
    void ControllerChanged();

private:
    struct Table {
        std::unique_ptr<Surface> surface;
        std::unique_ptr<Firmware> firmware;
        std::unique_ptr<Converter> converter;
        int instrumentInHead = -1;
    };

    SimClock clock_;
    std::vector<Table> tables_;
    std::unique_ptr<InstrumentBank> instruments_;
};

} // namespace q5sim
