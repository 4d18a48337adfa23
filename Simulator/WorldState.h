// SPDX-License-Identifier: MIT
#pragma once
#include <memory>
#include <string>

namespace q5sim {

class StateArchive;
class World;

/// A simulated world as a state file: what is kept of it, and how it is written and read.
/// StateKeeper decides when a process keeps its world.
///
/// Kept: the clock; per table its controller (flash, RAM buffer, mode, flags, counters,
/// motor settings, the head where its last move ends), the converter's serial number,
/// which instrument sits in the head, the tile's dirt and the chart (of rows, or the
/// printed sheets and where each lies); per instrument what it is (serial number, presence,
/// integration time, placement factor, modes, white reference, free sample, noise and its
/// draws) and its calibration. Not kept: what the host set in the instrument SDK (options,
/// corrections, samples), answers still on their way, injected faults, real time.
///
/// Each structure's values are one table of keys (StateTable) that the saving and the
/// loading both walk; the file is StateArchive's text, "q5sim-state 1".
class WorldState {
public:
    static constexpr const char* Variable = "Q5SIM_STATE";
    static constexpr const char* FileName = "world.q5sim";

    /// The folder Q5SIM_STATE names; empty when it is unset or empty.
    static std::string Folder();
    /// Makes `folder` (only its owner may enter it) when it does not exist; false, with the
    /// reason, when it cannot be made.
    static bool MakeFolder(const std::string& folder, std::string& error);

    /// The world kept in `folder`. Null when there is none (`error` empty) or when it
    /// cannot be read (`error` says why, naming the file and the key at fault).
    static std::unique_ptr<World> Load(const std::string& folder, std::string& error);
    /// Writes the whole file anew beside the old one (a unique name, never through a link,
    /// synced) and renames it over the old one, so that the file is always whole, whenever
    /// the process ends. False, with the reason, when it cannot be written.
    static bool Save(World& world, const std::string& folder, std::string& error);

    static void ToArchive(World& world, StateArchive& archive);
    /// Null, with the reason, for an archive that does not describe a world.
    static std::unique_ptr<World> FromArchive(const StateArchive& archive, std::string& error);
};

} // namespace q5sim
