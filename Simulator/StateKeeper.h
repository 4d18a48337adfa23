// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace q5sim {

class StateLock;
class World;

/// When a process keeps its simulated world in the folder Q5SIM_STATE names (WorldState
/// says what is kept and how), and its hold on that folder: the simulated table's state
/// belongs to one process at a time, as the real table's USB interface does.
///
/// - The process that builds its world from the folder (Start) holds the folder
///   (StateLock) until the simulator is unloaded. A second process on the same folder
///   meanwhile finds every table's converter claimed: opening the table fails as a busy
///   device does, naming the folder and the holder; that process works in the default
///   world and keeps nothing, for as long as it runs.
/// - What a controller keeps (flash, RAM buffer, the head, its settings) is on disk once a
///   command has changed it, before the command's answer reaches the host (KeepChanged):
///   a process killed at any point leaves the table as its last command left it. The rest
///   of the world (instruments, chart, dirt) is written with it, and when the simulator is
///   unloaded (KeepAtEnd, after the library's teardown has closed the table).
/// - A process whose world was not built from the folder (q5sim_reset first, or the
///   variable set afterwards) writes it while it holds the folder for that write, and not
///   while another process holds it.
/// - A state file that cannot be read is reported on stderr and left as it is: that
///   process starts from the default world and keeps nothing.
///
/// Not thread-safe: called on the threads that drive the world, which take turns.
class StateKeeper {
public:
    StateKeeper();
    ~StateKeeper();
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;

    /// The world a process starts with.
    std::unique_ptr<World> Start();
    /// A world that takes the place of the process's world (a reset): its converters are
    /// claimed when another process holds the folder.
    void Adopt(World& world);
    /// Keeps `world` now; false, with the reason, without a folder, when another process
    /// holds it, when its state could not be read at the start, or when writing fails.
    bool KeepNow(World& world, std::string& error);
    /// After a controller's command: keeps `world` when what a controller keeps has
    /// changed since it was last kept. A failure is reported on stderr (once until a write
    /// succeeds again).
    void KeepChanged(World& world);
    /// When the simulator is unloaded; a failure is reported on stderr.
    void KeepAtEnd(World& world);

private:
    bool Write(World& world, const std::string& folder, std::string& error);
    /// What the controllers keep, for telling whether a command changed it.
    void Remember(const World& world);
    bool Changed(const World& world) const;

    std::unique_ptr<StateLock> lock_;
    std::string heldFolder_;
    // The folder this process must not write, and why.
    std::string refusedFolder_;
    std::string refusal_;
    // Set when the refusal is another process's hold: the converters are claimed.
    bool heldElsewhere_ = false;
    std::string controllers_;
    std::vector<std::vector<uint8_t>> memory_;
    bool reported_ = false;
};

} // namespace q5sim
