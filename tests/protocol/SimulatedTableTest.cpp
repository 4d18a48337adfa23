// The command groups end to end against the simulated controller behind the simulated
// converter: what the library asks, the firmware does and answers.
#include "Communication/q5TableComManager.h"
#include "Firmware.h"
#include "ProtocolTestSupport.h"
#include "World.h"
#include "q5sim_firmware.h"

#include <gtest/gtest.h>

using namespace Varneth::DeviceDriver::Q5T::Communication;
using q5protocol::Failure;

namespace {

class SimulatedTable : public ::testing::Test {
protected:
    void SetUp() override {
        q5sim::World::Reset();
        manager.reset(new q5TableComManager(0));
        info = manager->GetInfo();
        motors = manager->GetMotors();
        misc = manager->GetMisc();
        flash = manager->GetFlash();
        motors->SetLimits(q5sim::Firmware::FactoryXMax, q5sim::Firmware::FactoryXMin,
                          q5sim::Firmware::FactoryYMax, q5sim::Firmware::FactoryYMin, 1,
                          q5sim::Firmware::FactoryMaxSpeed);
    }
    void TearDown() override {
        info = nullptr;
        motors = nullptr;
        misc = nullptr;
        flash = nullptr;
        manager.reset();
    }
    q5sim::Firmware& Firmware() { return q5sim::World::Get().GetFirmware(0); }
    uint64_t NowUs() { return q5sim::World::Get().Clock().NowUs(); }
    void Ready() {
        motors->Initialize();
        ASSERT_EQ(info->GetMode(), 2);
    }

    std::unique_ptr<q5TableComManager> manager;
    q5TableComManager::Ptr<q5TableComInfo> info;
    q5TableComManager::Ptr<q5TableComMotors> motors;
    q5TableComManager::Ptr<q5TableComMisc> misc;
    q5TableComManager::Ptr<q5TableComFlash> flash;
};

TEST_F(SimulatedTable, StartsInStartUpModeAndIsReadyAfterInitialisation) {
    EXPECT_EQ(info->GetMode(), 0);
    motors->Initialize();
    EXPECT_EQ(info->GetMode(), 2);
    motors->HoldPosition(true);
    EXPECT_EQ(info->GetMode(), 4);
    motors->HoldPosition(false);
    EXPECT_EQ(info->GetMode(), 2);
    misc->Reset(true);
    EXPECT_EQ(info->GetMode(), 1);
}

} // namespace
