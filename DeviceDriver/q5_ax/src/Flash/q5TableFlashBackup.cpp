// SPDX-License-Identifier: MIT
#include "Flash/q5TableFlashBackup.h"

#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Tools/HexStringHelper.h"
#include "Utilities/Tools/StateFolder.h"
#include "q5TableExceptions.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <system_error>

namespace Varneth::DeviceDriver::Q5T {

using Utilities::Exceptions::ResourceException;
using Utilities::Tools::HexStringHelper;
using Utilities::Tools::StateFolder;

namespace {

const char* const NoCopy = "Can't keep a copy of the configuration block";
constexpr size_t LargestBlock = q5TableFlashData::MaximumSize;

// Serial numbers of these converters are decimal; anything else still makes a file name
// that cannot leave the folder.
std::string FileName(const std::string& serialNumber) {
    std::string name = "table-";
    for (const char c : serialNumber) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
            name += c;
        else
            name += '%' + HexStringHelper::ToHexString(static_cast<uint8_t>(c), 2);
    }
    return name + ".block";
}

// A name no other writer of this folder uses at the same time.
std::string TemporarySuffix() {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return ".tmp-" + std::to_string(now) + "-" + std::to_string(++counter);
}

} // namespace

q5TableFlashBackup::q5TableFlashBackup(const std::string& serialNumber)
    : serialNumber_(serialNumber) {
    const std::filesystem::path folder = StateFolder::Path();
    if (!serialNumber.empty() && !folder.empty())
        file_ = folder / FileName(serialNumber);
}

bool q5TableFlashBackup::Exists() const {
    std::error_code error;
    return !file_.empty() && std::filesystem::is_regular_file(file_, error);
}

void q5TableFlashBackup::Save(const q5TableFlashData& block) const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashBackup::Save")
    if (serialNumber_.empty())
        throw ResourceException(
            std::string(NoCopy) + ": the table's converter reports no serial number.", Q5_HERE());
    if (file_.empty())
        throw ResourceException(std::string(NoCopy) + ": no state folder is known (set " +
                                    StateFolder::OverrideVariable + ").",
                                Q5_HERE());
    const q5TableFlashData::Bytes bytes = block.Dump(true);
    CheckedBlock(bytes);

    const std::filesystem::path folder = file_.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw ResourceException(std::string(NoCopy) + " in " + folder.u8string() + ": " +
                                    error.message() + ".",
                                Q5_HERE());
    std::filesystem::path aside = file_;
    aside += TemporarySuffix();
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(aside, error);
            throw ResourceException(std::string(NoCopy) + ": can't write " + aside.u8string() + ".",
                                    Q5_HERE());
        }
    }
    std::filesystem::rename(aside, file_, error);
    if (error) {
        const std::string why = error.message();
        std::filesystem::remove(aside, error);
        throw ResourceException(std::string(NoCopy) + ": can't replace " + file_.u8string() + ": " +
                                    why + ".",
                                Q5_HERE());
    }
    Q5_CATCH()
}

q5TableFlashData q5TableFlashBackup::Load() const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashBackup::Load")
    std::ifstream in;
    if (!file_.empty())
        in.open(file_, std::ios::binary);
    if (!in)
        throw ResourceException(
            "Can't read the copy of the configuration block " + file_.u8string() + ".", Q5_HERE());
    // One byte more than the largest block shows a file too long to be one.
    q5TableFlashData::Bytes bytes(LargestBlock + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return CheckedBlock(bytes);
    Q5_CATCH()
}

q5TableFlashData q5TableFlashBackup::CheckedBlock(const q5TableFlashData::Bytes& bytes) {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashBackup::CheckedBlock")
    const uint32_t size = q5TableFlashData::GetConfigDataSize(bytes);
    if (bytes.size() != size)
        throw EEPromException("Flash data does not match its block size.", Q5_HERE());
    q5TableFlashData block(bytes);
    block.CheckChecksum();
    return block;
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
