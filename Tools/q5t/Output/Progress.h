// SPDX-License-Identifier: MIT
#pragma once
#include <ostream>
#include <string>

namespace Varneth::Tools::q5t {

/// Progress of long work (calibration, the rows of a chart) on one updated line. It shows
/// only when enabled, which q5t does when its error output is a terminal, so that logs
/// and pipes stay clean.
class Progress {
public:
    Progress(std::ostream& stream, bool enabled) : stream_(stream), enabled_(enabled) {}
    /// Ends an unfinished line, so that what follows starts on a line of its own.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    /// Replaces the line with `text`.
    void Show(const std::string& text);
    /// Replaces the line with `text` and ends it.
    void Done(const std::string& text);
    /// Clears the line, so that a message can take its place.
    void Clear();

private:
    std::ostream& stream_;
    bool enabled_;
    bool open_ = false;
};

} // namespace Varneth::Tools::q5t
