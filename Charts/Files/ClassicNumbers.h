// SPDX-License-Identifier: MIT
#pragma once
#include <memory>

namespace Varneth::Charts {

/// Numbers in the classic "C" notation on this thread for the object's lifetime, whatever
/// locale the process runs in. Little CMS formats and parses CGATS numbers with the C
/// library's printf and scanf, which follow the locale: without this a decimal comma would
/// end up in a file, or in the texts read back from one. One implementation per operating
/// system (Posix/, Win32/).
class ClassicNumbers {
public:
    ClassicNumbers();
    ~ClassicNumbers();
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

} // namespace Varneth::Charts
