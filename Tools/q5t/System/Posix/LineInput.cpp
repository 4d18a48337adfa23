// SPDX-License-Identifier: MIT
#include "System/LineInput.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace Varneth::Tools::q5t {

namespace {

class StandardInput : public LineInput {
public:
    Result Wait(int milliseconds) override {
        if (TakeLine()) {
            return Result::Line;
        }
        if (closed_) {
            return Result::Closed;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, milliseconds);
        if (ready <= 0) {
            // A signal cuts the wait short; q5t looks at it before it waits again.
            return Result::Timeout;
        }
        char buffer[256];
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            return Result::Timeout;
        }
        if (count <= 0) {
            closed_ = true;
            // A last line without its line end still counts.
            const bool partial = !pending_.empty();
            pending_.clear();
            return partial ? Result::Line : Result::Closed;
        }
        pending_.append(buffer, static_cast<std::size_t>(count));
        return TakeLine() ? Result::Line : Result::Timeout;
    }

private:
    bool TakeLine() {
        const std::size_t end = pending_.find('\n');
        if (end == std::string::npos) {
            return false;
        }
        pending_.erase(0, end + 1);
        return true;
    }

    std::string pending_;
    bool closed_ = false;
};

} // namespace

std::unique_ptr<LineInput> LineInput::Standard() {
    return std::make_unique<StandardInput>();
}

} // namespace Varneth::Tools::q5t
