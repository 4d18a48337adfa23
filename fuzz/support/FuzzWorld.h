// SPDX-License-Identifier: MIT
#pragma once
// The surroundings of the targets that drive the exported C interface: a state folder of
// their own, and the library and the simulated world brought back to their starting point
// between inputs, so that every input runs alone.

namespace q5fuzz {

/// Points the library's state folder at a fresh temporary folder of this process (removed
/// at exit) and keeps the simulated table's state in memory only: an input must never read
/// what an earlier input, another process or the user left behind.
void UsePrivateStateFolder();

/// Removes everything the library saved in the state folder.
void EmptyStateFolder();
/// The library saved something in the state folder.
bool StateFolderHoldsAnything();

/// The library as freshly loaded (Reset "All"), the simulated world in its documented
/// default and the state folder empty.
void StartOver();

} // namespace q5fuzz
