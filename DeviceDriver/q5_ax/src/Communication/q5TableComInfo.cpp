// SPDX-License-Identifier: MIT
#include "Communication/q5TableComInfo.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/HexStringHelper.h"

#include <string>

namespace Varneth::DeviceDriver::Q5T::Communication {

using Utilities::Tools::HexStringHelper;

namespace {

// One query: the answer's data characters, whatever their number.
std::string Query(q5TableCommunication& group, char subCommand, int32_t answerLength,
                  q5TableComCommand* running = nullptr) {
    q5TableComCommand command('a', subCommand, answerLength);
    group.SendAndReceive2(command, running);
    return command.GetAnswer();
}

// A field past the end of a short answer fails in substr (std::out_of_range), which the
// caller's guard turns into the library's failure.
std::string Field(const std::string& answer, size_t position, size_t length) {
    return answer.substr(position, length);
}

} // namespace

q5TableComInfo::~q5TableComInfo() = default;

std::vector<uint8_t> q5TableComInfo::GetStatus() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComInfo::GetStatus")
    std::string answer = Query(*this, '0', 6);
    if (answer.size() % 2 != 0)
        answer += '0';
    return HexStringHelper::ByteBlockFromHexString(answer);
    Q5_CATCH()
}

void q5TableComInfo::GetFirmware(uint32_t& first, uint32_t& second, uint32_t& third) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComInfo::GetFirmware")
    const std::string answer = Query(*this, '1', 10);
    first = HexStringHelper::LongFromHexString(Field(answer, 0, 4));
    second = HexStringHelper::LongFromHexString(Field(answer, 4, 4));
    third = HexStringHelper::ShortFromHexString(Field(answer, 8, 2));
    Q5_CATCH()
}

TableMetrics q5TableComInfo::GetTableMetrics() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComInfo::GetTableMetrics")
    const std::string answer = Query(*this, '2', 56);
    uint32_t values[7];
    for (size_t i = 0; i < 7; ++i)
        values[i] = HexStringHelper::LongFromHexString(Field(answer, 8 * i, 8));
    TableMetrics metrics;
    metrics.AbsHomeMovements = values[0];
    metrics.AbsMovements = values[1];
    metrics.AbsDistance = values[2];
    metrics.Resets = values[3];
    metrics.RelHomeMovements = values[4];
    metrics.RelMovements = values[5];
    metrics.RelDistance = values[6];
    return metrics;
    Q5_CATCH()
}

void q5TableComInfo::GetRampData(uint32_t& rampA, uint32_t& rampB, uint16_t& rampC,
                                 q5TableComCommand* runningMove) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComInfo::GetRampData")
    const std::string answer = Query(*this, '3', 20, runningMove);
    rampA = HexStringHelper::LongFromHexString(Field(answer, 0, 8));
    rampB = HexStringHelper::LongFromHexString(Field(answer, 8, 8));
    rampC = HexStringHelper::ShortFromHexString(Field(answer, 16, 4));
    Q5_CATCH()
}

void q5TableComInfo::GetControllerDeviation(int32_t& v1, int32_t& v2, int32_t& v3, int32_t& v4,
                                            int32_t& v5, int32_t& v6) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComInfo::GetControllerDeviation")
    const std::string answer = Query(*this, '4', 24);
    int32_t* const values[6] = {&v1, &v2, &v3, &v4, &v5, &v6};
    for (size_t i = 0; i < 6; ++i)
        *values[i] = HexStringHelper::SignedShortFromHexString(Field(answer, 4 * i, 4));
    Q5_CATCH()
}

void q5TableComInfo::GetControllerInfo(uint32_t& first, uint32_t& second) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComInfo::GetControllerInfo")
    const std::string answer = Query(*this, '5', 8);
    first = HexStringHelper::ShortFromHexString(Field(answer, 0, 4));
    second = HexStringHelper::ShortFromHexString(Field(answer, 4, 4));
    Q5_CATCH()
}

int32_t q5TableComInfo::GetMode() {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComInfo::GetMode")
    return ConvertStatusToMode(GetStatus());
    Q5_CATCH()
}

int32_t q5TableComInfo::ConvertStatusToMode(const std::vector<uint8_t>& status) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::Communication::q5TableComInfo::ConvertStatusToMode")
    if (status.empty())
        throw Utilities::Exceptions::RuntimeException("Status empty", Q5_HERE());
    return status[0] & 7;
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T::Communication
