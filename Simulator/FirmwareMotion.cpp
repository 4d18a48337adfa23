// SPDX-License-Identifier: MIT
// The controller's motors: initialisation, homing, moves and the head's path in time.
#include "Firmware.h"

#include "World.h"

#include <algorithm>
#include <cmath>

namespace q5sim {

namespace {

constexpr uint16_t InitialisationSpeed = 250;
constexpr uint16_t HomingSpeed = 200;
// After its reference run the controller searches the null indices of both axes; after
// homing it feels for the edge of the white plate.
constexpr uint64_t NullIndexSearchUs = 1000000;
constexpr uint64_t PlateSearchUs = 200000;
constexpr size_t KeptSegments = 64;

// The controller's ramps: the acceleration time in milliseconds grows with the top speed
// (about 2 m/s²).
uint32_t AccelerationMs(uint32_t speed) {
    return (speed + 1) / 2;
}

// Distance travelled after t seconds on the trapezoid of the ramp data.
double Trapezoid(uint32_t a, uint32_t b, uint16_t c, double t) {
    const double t1 = a == 0 ? 1e-12 : a * 0.001;
    const double t2 = b * 0.001;
    const double v = c * 10.0;
    if (t <= t1)
        return ((t / t1) * t) * v * 0.5;
    if (t <= t2)
        return (t - t1 * 0.5) * v;
    return (t * v - v * t1 * 0.5) - ((t - t2) * (t - t2) / t1) * v * 0.5;
}

} // namespace

void Firmware::Motion(const Frame& frame, uint64_t us) {
    const std::string& letters = frame.letters;
    const bool move = letters[0] == 'm';
    if (move ? frame.parameters.size() != 12 : !frame.parameters.empty())
        return Reject(frame, us);
    Reply(frame, {Accepted, false, 0, ""}, us);

    const uint64_t start = us + AnswerLatencyUs;
    uint64_t done = start;
    uint8_t code = 0;
    const uint8_t configCode = config_ == ConfigState::Missing ? 8 : 9;
    if (letters == "i0") {
        LoadConfig();
        if (config_ != ConfigState::Valid) {
            code = config_ == ConfigState::Missing ? 8 : 9;
        } else {
            done = StartMove(HomeX, HomeY, std::min(InitialisationSpeed, maxSpeed_), start) +
                   NullIndexSearchUs;
            mode_ = 2;
            referenced_ = true;
        }
    } else if (StartupMode()) {
        code = 7;
    } else if (config_ != ConfigState::Valid) {
        code = configCode;
    } else if (letters == "i1") {
        done = StartMove(HomeX, HomeY, std::min(HomingSpeed, maxSpeed_), start) + PlateSearchUs;
        ++counters_[AbsHome];
        ++counters_[RelHome];
    } else {
        int32_t x = 0, y = 0;
        uint16_t speed = 0;
        code = CheckMove(frame, x, y, speed);
        if (code == 0) {
            const bool scan = letters[1] == '2' || letters[1] == '3';
            done = StartMove(x, y, speed, start) + (scan ? uint64_t(scanDelayMs_) * 1000u : 0u);
            const uint32_t distance = static_cast<uint32_t>(std::lround(ramp_.distance));
            ++counters_[AbsMoves];
            ++counters_[RelMoves];
            counters_[AbsDistance] += distance;
            counters_[RelDistance] += distance;
        }
    }
    lastError_ = code;
    busyUntilUs_ = done;
    Send(letters, {Completed, true, code, ""}, done, true);
}

uint8_t Firmware::CheckMove(const Frame& frame, int32_t& x, int32_t& y, uint16_t& speed) const {
    uint32_t rawX = 0, rawY = 0, rawSpeed = 0;
    if (!ParseHex(frame.parameters.substr(0, 4), rawX) ||
        !ParseHex(frame.parameters.substr(4, 4), rawY) ||
        !ParseHex(frame.parameters.substr(8, 4), rawSpeed))
        return 1;
    x = static_cast<int16_t>(rawX);
    y = static_cast<int16_t>(rawY);
    speed = static_cast<uint16_t>(rawSpeed);
    if (frame.letters[1] == '1' || frame.letters[1] == '3') {
        x -= VisorOffsetX;
        y -= VisorOffsetY;
    }
    if (speed == 0 || speed > maxSpeed_)
        return 2;
    if (x < xMin_ || x > xMax_ || y < yMin_ || y > yMax_)
        return 1;
    return 0;
}

uint64_t Firmware::StartMove(double x, double y, uint16_t speed, uint64_t us) {
    Segment s{};
    s.startUs = us;
    HeadPositionAt(us, s.x0, s.y0);
    s.x1 = x;
    s.y1 = y;
    s.distance = std::hypot(x - s.x0, y - s.y0);
    s.c = speed;
    if (s.distance > 0) {
        // A move too short to reach the top speed and brake again runs at a lower one.
        uint32_t c = speed;
        while (c > 1 && double(c) * AccelerationMs(c) > 100.0 * s.distance)
            --c;
        s.c = static_cast<uint16_t>(c);
        s.a = AccelerationMs(c);
        // Distance at the end of the trapezoid is c × b / 100: never short of the target.
        s.b = static_cast<uint32_t>(std::ceil(100.0 * s.distance / c - 1e-9));
        s.b = std::max(s.b, s.a);
    }
    segments_.push_back(s);
    if (segments_.size() > KeptSegments) {
        restX_ = segments_.front().x1;
        restY_ = segments_.front().y1;
        segments_.erase(segments_.begin());
    }
    ramp_ = s;
    motionUs_ += uint64_t(s.a + s.b) * 1000u;
    return us + uint64_t(s.a + s.b) * 1000u;
}

bool Firmware::MoveByHand(double x, double y, uint64_t us) {
    if (mode_ != 2 || Moving(us) || config_ != ConfigState::Valid || !(x >= xMin_) ||
        !(x <= xMax_) || !(y >= yMin_) || !(y <= yMax_))
        return false;
    Segment pushed{};
    pushed.startUs = us;
    pushed.x0 = pushed.x1 = x;
    pushed.y0 = pushed.y1 = y;
    segments_.push_back(pushed);
    if (segments_.size() > KeptSegments) {
        restX_ = segments_.front().x1;
        restY_ = segments_.front().y1;
        segments_.erase(segments_.begin());
    }
    world_.ControllerChanged();
    return true;
}

void Firmware::StopAt(uint64_t us) {
    if (segments_.empty())
        return;
    const Segment& last = segments_.back();
    const uint64_t end = last.startUs + uint64_t(last.a + last.b) * 1000u;
    if (us >= end)
        return;
    motionUs_ -= end - std::max(us, last.startUs);
    Segment stop{};
    stop.startUs = us;
    HeadPositionAt(us, stop.x0, stop.y0);
    stop.x1 = stop.x0;
    stop.y1 = stop.y0;
    segments_.push_back(stop);
}

void Firmware::HeadPositionAt(uint64_t us, double& x, double& y) const {
    const auto it = std::find_if(segments_.rbegin(), segments_.rend(),
                                 [us](const Segment& s) { return s.startUs <= us; });
    if (it == segments_.rend()) {
        x = restX_;
        y = restY_;
        return;
    }
    const Segment& s = *it;
    const double t = double(us - s.startUs) / 1e6;
    if (s.distance <= 0 || t >= (s.a + s.b) * 0.001) {
        x = s.x1;
        y = s.y1;
        return;
    }
    const double along = std::clamp(Trapezoid(s.a, s.b, s.c, t), 0.0, s.distance) / s.distance;
    x = s.x0 + (s.x1 - s.x0) * along;
    y = s.y0 + (s.y1 - s.y0) * along;
}

} // namespace q5sim
