// SPDX-License-Identifier: MIT
#include "Application.h"
#include "System/HostSystem.h"

#include <clocale>
#include <iostream>

int main(int argc, char** argv) {
    using Varneth::Tools::q5t::HostSystem;
    // The host's locale, as a real host would run; q5t's files must not depend on it.
    std::setlocale(LC_ALL, "");
    Varneth::Tools::q5t::Console console{
        std::cout, std::cerr, HostSystem::IsTerminal(HostSystem::Stream::Error), &std::cin};
    Varneth::Tools::q5t::Application application(
        HostSystem::ExecutableFolder(argc > 0 ? argv[0] : nullptr), console);
    return application.Run(std::vector<std::string>(argv + 1, argv + argc));
}
