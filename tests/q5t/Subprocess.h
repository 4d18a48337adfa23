// SPDX-License-Identifier: MIT
#pragma once
#include <string>
#include <vector>

// Runs a program to its end, with its outputs captured; `environment` entries
// ("NAME=value") are added to the test's own environment.
struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment = {},
                         const std::string& workingDirectory = "");

// A fresh folder below the system's temporary folder, removed at destruction.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A program started with its outputs captured and its input at end of file (or, with
// `inputOpen`, a pipe that stays open and empty until it ends: it waits for input), to be
// signalled while it runs; killed and reaped at destruction unless waited for.
class StartedProcess {
public:
    StartedProcess(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment = {},
                   const std::string& workingDirectory = "", bool inputOpen = false);
    ~StartedProcess();
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;

    int Pid() const { return pid_; }
    // What it has written to its standard output so far.
    std::string OutSoFar() const;
    // Waits for its end.
    ProcessResult Wait();
    // Whether it has ended (then `result` holds how), without waiting.
    bool Ended(ProcessResult& result);

private:
    ProcessResult Reaped(int status);

    TemporaryFolder capture_;
    std::string outPath_;
    std::string errPath_;
    int pid_ = -1;
    // The pipe's end that keeps the input open; -1 for none.
    int input_ = -1;
};

std::string ReadText(const std::string& path);

// Whether `text` has the line "label:", blanks, then exactly `value`, as q5t info prints.
bool HasField(const std::string& text, const std::string& label, const std::string& value);

// Compiles the de_DE.UTF-8 locale (decimal comma) into `folder`; true when it can be used
// with LOCPATH=`folder`.
bool BuildCommaLocale(const std::string& folder);
