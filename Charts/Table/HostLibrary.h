// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Table/DriverFunctions.h"
#include "Charts/Table/SharedLibrary.h"

#include <string>

namespace Varneth::Charts {

/// The driver library, loaded by path the way any host loads it, with its 22 functions
/// resolved. Nothing of the driver is linked into the host.
class HostLibrary : public DriverFunctions {
public:
    /// Loads `path` now (SharedLibrary). Throws ChartError (Kind::Driver) with the loader's
    /// text when the file cannot be loaded, or naming the first of the 22 functions it
    /// lacks. The destructor unloads the library, whose teardown closes the table.
    explicit HostLibrary(const std::string& path);

    const std::string& Path() const { return module_.Path(); }

    /// A symbol of the library or of a library it depends on (the simulator's control
    /// functions, for example); null when there is none.
    void* Find(const char* name) const;

private:
    template <class F>
    void Bind(F& slot, const char* name);

    SharedLibrary module_;
};

} // namespace Varneth::Charts
