// SPDX-License-Identifier: MIT
#include "StateKeeper.h"

#include "Converter.h"
#include "Firmware.h"
#include "StateArchive.h"
#include "StateLock.h"
#include "World.h"
#include "WorldState.h"

#include <cstdio>
#include <exception>

namespace q5sim {

namespace {

void Report(const std::string& text) {
    std::fprintf(stderr, "q5sim: %s\n", text.c_str());
    std::fflush(stderr);
}

std::string HeldBy(const std::string& folder, const std::string& holder) {
    return "the simulated table in " + folder + " is held by " + holder;
}

// Every controller's state but its memory, which is compared as it is.
std::string Controllers(const World& world) {
    StateArchive archive;
    for (size_t t = 0; t < world.TableCount(); ++t)
        world.GetFirmware(t).SaveControllerState(archive, std::to_string(t) + ".");
    return archive.Text();
}

} // namespace

StateKeeper::StateKeeper() = default;

StateKeeper::~StateKeeper() = default;

std::unique_ptr<World> StateKeeper::Start() {
    const std::string folder = WorldState::Folder();
    if (folder.empty())
        return std::make_unique<World>();
    std::string holder, error;
    lock_ = StateLock::Take(folder, holder, error);
    if (!lock_) {
        refusedFolder_ = folder;
        if (holder.empty()) {
            refusal_ = error;
            Report(error + "; starting from the default world and keeping nothing");
            return std::make_unique<World>();
        }
        refusal_ = HeldBy(folder, holder);
        heldElsewhere_ = true;
        auto world = std::make_unique<World>();
        Adopt(*world);
        return world;
    }
    heldFolder_ = folder;
    std::unique_ptr<World> world = WorldState::Load(folder, error);
    if (!world) {
        if (!error.empty()) {
            refusedFolder_ = folder;
            refusal_ = "the state in " + folder + " could not be read at the start";
            Report(error + "; starting from the default world and keeping nothing, so that "
                           "the file stays as it is");
        }
        world = std::make_unique<World>();
    }
    Remember(*world);
    return world;
}

void StateKeeper::Adopt(World& world) {
    if (!heldElsewhere_)
        return;
    for (size_t t = 0; t < world.TableCount(); ++t)
        world.GetConverter(t).SetHolder(refusal_);
}

bool StateKeeper::Write(World& world, const std::string& folder, std::string& error) {
    if (folder == refusedFolder_) {
        error = refusal_;
        return false;
    }
    std::unique_ptr<StateLock> forThisWrite;
    if (folder != heldFolder_) {
        std::string holder;
        forThisWrite = StateLock::Take(folder, holder, error);
        if (!forThisWrite) {
            if (!holder.empty())
                error = HeldBy(folder, holder);
            return false;
        }
    }
    if (!WorldState::Save(world, folder, error))
        return false;
    Remember(world);
    return true;
}

bool StateKeeper::KeepNow(World& world, std::string& error) {
    const std::string folder = WorldState::Folder();
    if (folder.empty()) {
        error = std::string(WorldState::Variable) + " names no folder";
        return false;
    }
    return Write(world, folder, error);
}

void StateKeeper::KeepChanged(World& world) {
    const std::string folder = WorldState::Folder();
    if (folder.empty() || folder == refusedFolder_ || !Changed(world))
        return;
    std::string error;
    if (Write(world, folder, error)) {
        reported_ = false;
    } else if (!reported_) {
        reported_ = true;
        Report("the simulated world is not kept: " + error);
    }
}

void StateKeeper::KeepAtEnd(World& world) {
    const std::string folder = WorldState::Folder();
    std::string error;
    try {
        if (!folder.empty() && folder != refusedFolder_ && !Write(world, folder, error))
            Report("the simulated world is not kept: " + error);
    } catch (const std::exception& e) {
        // Called while the simulator is unloaded: nothing may leave it.
        Report(std::string("the simulated world is not kept: ") + e.what());
    }
}

void StateKeeper::Remember(const World& world) {
    controllers_ = Controllers(world);
    memory_.clear();
    for (size_t t = 0; t < world.TableCount(); ++t) {
        memory_.push_back(world.GetFirmware(t).Flash());
        memory_.push_back(world.GetFirmware(t).Ram());
    }
}

bool StateKeeper::Changed(const World& world) const {
    if (memory_.size() != 2 * world.TableCount())
        return true;
    for (size_t t = 0; t < world.TableCount(); ++t)
        if (world.GetFirmware(t).Flash() != memory_[2 * t] ||
            world.GetFirmware(t).Ram() != memory_[2 * t + 1])
            return true;
    return Controllers(world) != controllers_;
}

} // namespace q5sim
