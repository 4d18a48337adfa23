// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <string>

namespace q5sim {

class StateArchive;
class World;

/// A simulated world kept from one process to the next, as a real table keeps its state
/// while it stays powered. With Q5SIM_STATE naming a folder, the world a process builds on
/// first use is the one the last process left there, and the world a process leaves is
/// kept there when the simulator is unloaded (at the latest when the process ends
/// normally), after the library's teardown has closed the table. Without the variable
/// every process starts from the documented default world.
///
/// Kept: the clock; per table its controller (flash, RAM buffer, mode, flags, counters,
/// motor settings, the head where its last move ends), the converter's serial number,
/// which instrument sits in the head, the tile's dirt and the chart (of rows, or the
/// printed sheet and where it lies); per instrument what it is (serial number, presence,
/// integration time, placement factor, modes, white reference, free sample, noise and its
/// draws) and its calibration. Not kept: what the host set in the instrument SDK (options,
/// corrections, samples), answers still on their way, injected faults, real time.
///
/// The file (FileName in the folder) is written aside and renamed, so that it is always
/// whole. A file that cannot be read is reported on stderr and left as it is: the process
/// then starts from the default world and keeps nothing.
class WorldState {
public:
    static constexpr const char* Variable = "Q5SIM_STATE";
    static constexpr const char* FileName = "world.q5sim";

    /// The folder Q5SIM_STATE names; empty when it is unset or empty.
    static std::string Folder();

    /// The world a process starts with.
    static std::unique_ptr<World> Start();
    /// Keeps `world` in the folder, unless there is none or its state could not be read at
    /// the start. Failures are reported on stderr.
    static void Keep(World& world);
    /// Keeps `world` now; false, with the reason, without a folder or when writing fails.
    static bool KeepNow(World& world, std::string& error);

    /// The world kept in `folder`. Null when there is none (`error` empty) or when it
    /// cannot be read (`error` says why).
    static std::unique_ptr<World> Load(const std::string& folder, std::string& error);
    static bool Save(World& world, const std::string& folder, std::string& error);

    static void ToArchive(World& world, StateArchive& archive);
    /// Null, with the reason, for an archive that does not describe a world.
    static std::unique_ptr<World> FromArchive(const StateArchive& archive, std::string& error);
};

} // namespace q5sim
