#pragma once
#include <memory>

namespace Varneth::Tools::q5t {

/// While it lives, the C library formats and reads numbers in this thread with the classic
/// "C" locale's decimal point, whatever locale the process has set. Little CMS formats and
/// re-formats numbers with printf and scanf, which follow the process's locale: a decimal
/// comma would end up in the file, or in the texts read back from it. One implementation per
/// operating system (Posix/, Win32/); where the C runtime has no locale per thread, the
/// process's numbers change for that time. If the system refuses, nothing is changed.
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

} // namespace Varneth::Tools::q5t
