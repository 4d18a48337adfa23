// SPDX-License-Identifier: MIT
#pragma once
#include "Utilities/Tools/SmartPointer.h"

#include <string>

namespace Varneth::Utilities::Tools {

/// A dynamically loaded library: loaded at construction, unloaded at destruction.
class LibraryLoader {
public:
    /// The platform half: one implementation per operating system, linked in.
    class Impl {
    public:
        virtual ~Impl();
        virtual std::string GetLibraryPath() const = 0;
        virtual void* doResolve(const std::string& name) = 0;
        /// Empty name: logic error "empty library name!"; otherwise the platform's loader,
        /// which loads at once (location 0 to 4, all searching alike).
        static SmartPointer<Impl> NewInstance(const std::string& name, int location);
    };

    LibraryLoader(const std::string& name, int location);
    virtual ~LibraryLoader();
    /// The symbol's address, null when absent.
    void* Resolve(const std::string& name);
    virtual std::string GetLibraryPath() const;

    /// The platform's file name of a library: "lib<base>.so" here, "<base>.dll" on Windows.
    static std::string PlatformFileName(const std::string& baseName);

private:
    SmartPointer<Impl> impl_;
};

} // namespace Varneth::Utilities::Tools
