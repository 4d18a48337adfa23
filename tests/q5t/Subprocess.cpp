// SPDX-License-Identifier: MIT
#include "Subprocess.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

StartedProcess::StartedProcess(const std::vector<std::string>& argv,
                               const std::vector<std::string>& environment,
                               const std::string& workingDirectory, bool inputOpen)
    : outPath_(capture_.File("out")), errPath_(capture_.File("err")) {
    int pipeEnds[2] = {-1, -1};
    if (inputOpen && pipe2(pipeEnds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // The given entries replace the test's own of the same name: the first one wins.
    std::vector<std::string> env(environment.begin(), environment.end());
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& given : environment) {
            replaced = replaced || given.compare(0, name.size(), name) == 0;
        }
        if (!replaced) {
            env.push_back(text);
        }
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = inputOpen ? pipeEnds[0] : open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            dup2(in, 0) < 0) {
            _exit(126);
        }
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) {
            _exit(126);
        }
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    if (inputOpen) {
        close(pipeEnds[0]);
        input_ = pipeEnds[1];
    }
}

StartedProcess::~StartedProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait();
    }
}

std::string StartedProcess::OutSoFar() const {
    return ReadText(outPath_);
}

ProcessResult StartedProcess::Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("waitpid failed");
        }
    }
    return Reaped(status);
}

bool StartedProcess::Ended(ProcessResult& result) {
    int status = 0;
    const pid_t reaped = waitpid(pid_, &status, WNOHANG);
    if (reaped < 0 && errno != EINTR) {
        throw std::runtime_error("waitpid failed");
    }
    if (reaped != pid_) {
        return false;
    }
    result = Reaped(status);
    return true;
}

ProcessResult StartedProcess::Reaped(int status) {
    pid_ = -1;
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
    ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadText(outPath_);
    result.err = ReadText(errPath_);
    return result;
}

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         const std::string& workingDirectory) {
    return StartedProcess(argv, environment, workingDirectory).Wait();
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "q5t-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

bool HasField(const std::string& text, const std::string& label, const std::string& value) {
    std::istringstream lines(text);
    std::string line;
    const std::string head = label + ":";
    while (std::getline(lines, line)) {
        if (line.rfind(head, 0) != 0) {
            continue;
        }
        const std::size_t start = line.find_first_not_of(' ', head.size());
        if (start > head.size() && start != std::string::npos && line.substr(start) == value) {
            return true;
        }
    }
    return false;
}

bool BuildCommaLocale(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // localedef exits 1 for mere warnings about the locale's sources.
    const ProcessResult made =
        RunProcess({"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", folder + "/de_DE.UTF-8"});
    if (made.exitCode != 0 && made.exitCode != 1) {
        return false;
    }
    // Asked of another process: glibc keeps what it read of LOCPATH for good.
    const ProcessResult point = RunProcess({"/usr/bin/locale", "decimal_point"},
                                           {"LOCPATH=" + folder, "LC_ALL=de_DE.UTF-8"});
    const bool usable = point.exitCode == 0 && point.out == ",\n";
    return usable;
}
