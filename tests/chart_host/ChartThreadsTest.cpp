// SPDX-License-Identifier: MIT
// The chart library's C interface from several threads: hosts read one layout and make
// placements on threads of their own at once, and a read on one thread stops at an
// interrupt another thread asks for, the file keeping the strips read; and what a host of
// the interface hears of a calibration that fails its dirt check. `make test-tsan` runs it
// under ThreadSanitizer.
#include "q5chart.h"
#include "q5sim_chart.h"
#include "q5sim_world.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ContextFree {
    void operator()(Q5ChartContext* c) const { q5chart_context_free(c); }
};
struct LayoutFree {
    void operator()(Q5ChartLayout* l) const { q5chart_layout_free(l); }
};
struct PlacementFree {
    void operator()(Q5ChartPlacement* p) const { q5chart_placement_free(p); }
};
struct DriverFree {
    void operator()(Q5ChartDriver* d) const { q5chart_driver_free(d); }
};
using Context = std::unique_ptr<Q5ChartContext, ContextFree>;
using Layout = std::unique_ptr<Q5ChartLayout, LayoutFree>;
using Placement = std::unique_ptr<Q5ChartPlacement, PlacementFree>;
using Driver = std::unique_ptr<Q5ChartDriver, DriverFree>;

class ChartThreadsTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("q5-chart-threads-" +
                   std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::ofstream target(folder_ / "target.ti1");
        target << "CTI1\nCOLOR_REP \"RGB\"\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                  "SAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 48\nBEGIN_DATA\n";
        for (int i = 0; i < 48; ++i) {
            target << i + 1 << " " << (i % 4) * 33 << " " << (i / 4 % 4) * 33 << " "
                   << (i / 16) * 50 << "\n";
        }
        target << "END_DATA\n";
        target.close();
        context_.reset(q5chart_context_new());
        Q5ChartLayoutSettings settings;
        q5chart_layout_settings_default(&settings);
        settings.paper = "A5";
        layout_.reset(q5chart_layout_make(context_.get(), (folder_ / "target.ti1").string().c_str(),
                                          &settings));
        ASSERT_NE(layout_, nullptr) << q5chart_error_text(context_.get());
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The layout's chart printed on the simulated table and laid there.
    void Print() {
        double paperWidth, paperHeight, patchWidth, patchHeight;
        const char* colorRep = nullptr;
        ASSERT_EQ(q5chart_layout_sheet(layout_.get(), &paperWidth, &paperHeight, &patchWidth,
                                       &patchHeight, &colorRep),
                  Q5CHART_OK);
        std::vector<double> patches, marks(12);
        for (int i = 0; i < q5chart_layout_patches(layout_.get()); ++i) {
            double x, y, values[4];
            q5chart_layout_patch(layout_.get(), i, nullptr, nullptr, &x, &y, values, nullptr);
            patches.insert(patches.end(), {x, y, values[0], values[1], values[2]});
        }
        // The code strip is printed with the chart.
        const int code = q5chart_layout_code_patches(layout_.get());
        for (int i = 0; i < code; ++i) {
            double x, y, values[4];
            q5chart_layout_code_patch(layout_.get(), i, &x, &y, values);
            patches.insert(patches.end(), {x, y, values[0], values[1], values[2]});
        }
        for (int i = 0; i < 3; ++i) {
            q5chart_layout_mark(layout_.get(), i, &marks[4 * i], &marks[4 * i + 1],
                                &marks[4 * i + 2], &marks[4 * i + 3]);
        }
        ASSERT_EQ(q5sim_print_chart(0, q5sim_printer_space(colorRep), paperWidth, paperHeight,
                                    patchWidth, patchHeight, static_cast<int>(patches.size() / 5),
                                    patches.data(), 3, marks.data()),
                  0)
            << q5sim_chart_error();
        ASSERT_EQ(q5sim_place_chart(0, 80.0, 70.0, -1.0, 1.0), 0) << q5sim_chart_error();
    }

    // The table positions of the teaching patches on the simulated table.
    std::vector<double> Points() const {
        std::vector<double> points(6);
        for (int i = 0; i < 3; ++i) {
            double x, y;
            q5chart_layout_teaching_patch(layout_.get(), i, nullptr, &x, &y);
            q5sim_chart_to_table(0, x, y, &points[2 * i], &points[2 * i + 1]);
        }
        return points;
    }

    fs::path folder_;
    Context context_;
    Layout layout_;
};

TEST_F(ChartThreadsTest, HostsShareALayoutEachWithItsOwnContext) {
    Print();
    const std::vector<double> points = Points();
    std::vector<double> wrong = points;
    wrong[5] += 15.0;
    constexpr int Threads = 6;
    std::vector<int> results(Threads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            const Context context(q5chart_context_new());
            int held = 0;
            for (int round = 0; round < 20; ++round) {
                // Every other thread fails every call: its context alone says so.
                const bool fail = t % 2 == 1;
                const Placement placement(q5chart_placement_from_points(
                    context.get(), layout_.get(), fail ? wrong.data() : points.data()));
                const int code = q5chart_error_code(context.get());
                held += (placement != nullptr) == !fail &&
                                code == (fail ? Q5CHART_ERROR_PLACEMENT : Q5CHART_OK) &&
                                q5chart_layout_strips(layout_.get()) > 1
                            ? 1
                            : 0;
            }
            results[t] = held;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(results[t], 20) << "thread " << t;
    }
}

// What the read thread and the host's other thread tell each other.
struct Handover {
    std::mutex mutex;
    std::condition_variable changed;
    bool firstStripKept = false;
    bool interrupted = false;
};

void Q5CHART_CALL StripKept(void* user, int strip, int kept, int) {
    auto* handover = static_cast<Handover*>(user);
    if (strip < 0 || kept != 1) {
        return;
    }
    std::unique_lock<std::mutex> lock(handover->mutex);
    handover->firstStripKept = true;
    handover->changed.notify_all();
    // The read goes on only once the other thread has asked it to stop.
    handover->changed.wait(lock, [&] { return handover->interrupted; });
}

TEST_F(ChartThreadsTest, AReadStopsAtAnInterruptFromAnotherThreadKeepingItsStrips) {
    Print();
    const std::vector<double> points = Points();
    const Placement placement(
        q5chart_placement_from_points(context_.get(), layout_.get(), points.data()));
    ASSERT_NE(placement, nullptr) << q5chart_error_text(context_.get());
    const Driver driver(q5chart_driver_load(context_.get(), Q5T_SIM_DRIVER));
    ASSERT_NE(driver, nullptr) << q5chart_error_text(context_.get());
    const std::string out = (folder_ / "read.ti3").string();

    Handover handover;
    Q5ChartReadSettings settings;
    q5chart_read_settings_default(&settings);
    settings.user = &handover;
    settings.stripKept = StripKept;
    Q5ChartContext* reading = context_.get();
    int code = -1;
    std::thread reader([&] {
        code = q5chart_read(reading, driver.get(), layout_.get(), placement.get(), out.c_str(),
                            &settings);
    });
    {
        std::unique_lock<std::mutex> lock(handover.mutex);
        handover.changed.wait(lock, [&] { return handover.firstStripKept; });
        q5chart_interrupt(reading);
        handover.interrupted = true;
        handover.changed.notify_all();
    }
    reader.join();
    EXPECT_EQ(code, Q5CHART_ERROR_INTERRUPTED) << q5chart_error_text(reading);
    ASSERT_TRUE(fs::exists(out));
    std::string text;
    {
        // Closed before the resume: Windows replaces no file that is open.
        std::ifstream file(out);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(text.find("STRIPS_READ\t\"1 of "), std::string::npos) << text.substr(0, 800);

    // Cleared, the same context resumes the rest.
    q5chart_clear_interrupt(reading);
    settings.stripKept = nullptr;
    settings.mode = Q5CHART_READ_RESUME;
    EXPECT_EQ(
        q5chart_read(reading, driver.get(), layout_.get(), placement.get(), out.c_str(), &settings),
        Q5CHART_OK)
        << q5chart_error_text(reading);
}

// A host of the C interface hears each calibration tried again after a failed dirt check,
// and after the third failure a text that says what it means, the driver's call unchanged.
TEST_F(ChartThreadsTest, AReadCalibratesAgainAfterAFailedDirtCheckAndSaysWhatItMeans) {
    Print();
    const std::vector<double> points = Points();
    const Placement placement(
        q5chart_placement_from_points(context_.get(), layout_.get(), points.data()));
    ASSERT_NE(placement, nullptr) << q5chart_error_text(context_.get());
    const Driver driver(q5chart_driver_load(context_.get(), Q5T_SIM_DRIVER));
    ASSERT_NE(driver, nullptr) << q5chart_error_text(context_.get());
    ASSERT_EQ(q5sim_set_tile_dirt(0, 0.3), 0);
    std::vector<int> attempts; // of the calibrating events, in their order
    Q5ChartReadSettings settings;
    q5chart_read_settings_default(&settings);
    settings.user = &attempts;
    settings.progress = [](void* user, const Q5ChartProgress* event) {
        if (event->kind == Q5CHART_PROGRESS_CALIBRATING) {
            static_cast<std::vector<int>*>(user)->push_back(event->attempt);
        }
    };
    const std::string out = (folder_ / "read.ti3").string();
    EXPECT_EQ(q5chart_read(context_.get(), driver.get(), layout_.get(), placement.get(),
                           out.c_str(), &settings),
              Q5CHART_ERROR_TABLE);
    EXPECT_EQ(attempts, (std::vector<int>{0, 1, 2}));
    const std::string text = q5chart_error_text(context_.get());
    EXPECT_EQ(text.rfind("Q5_Calibrate failed with code 3: White base is dirty. The white tile "
                         "read differently at two places in 3 calibrations, the last time by ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("clean the tile, or, if it is clean, the instrument scatters more than "
                        "the threshold allows."),
              std::string::npos)
        << text;
    const char* lastError = nullptr;
    ASSERT_EQ(q5chart_error_call(context_.get(), nullptr, nullptr, &lastError, nullptr),
              Q5CHART_OK);
    EXPECT_STREQ(lastError, "White base is dirty.");
    EXPECT_FALSE(fs::exists(out));
}

} // namespace
