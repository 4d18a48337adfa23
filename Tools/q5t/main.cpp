#include "Application.h"

#include <clocale>
#include <filesystem>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // The host's locale, as a real host would run; q5t's files must not depend on it.
    std::setlocale(LC_ALL, "");
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        self = std::filesystem::absolute(argv[0], error);
    }
    Varneth::Tools::q5t::Console console{std::cout, std::cerr, isatty(STDERR_FILENO) != 0,
                                         &std::cin};
    Varneth::Tools::q5t::Application application(self.parent_path().string(), console);
    return application.Run(std::vector<std::string>(argv + 1, argv + argc));
}
