// SPDX-License-Identifier: MIT
#pragma once
#include "Charts/Reading/ReadListener.h"
#include "q5chart.h"

#include <vector>

namespace Varneth::Charts::CApi {

/// A read's listener over the host's callbacks of Q5ChartReadSettings.
class CallbackListener : public ReadListener {
public:
    explicit CallbackListener(const Q5ChartReadSettings& settings) : settings_(settings) {}

    void Progress(const ReadEvent& event) override;
    void StripsKept(const std::vector<bool>& kept) override;

private:
    const Q5ChartReadSettings& settings_;
    std::vector<bool> kept_;
};

} // namespace Varneth::Charts::CApi
