// SPDX-License-Identifier: MIT
#include "Flash/q5TableFlashBackup.h"

#include "Flash/q5TableFlashBlockCheck.h"
#include "Utilities/Exceptions/Guard.h"
#include "Utilities/Files/ReplacementFile.h"
#include "Utilities/Tools/HexStringHelper.h"
#include "Utilities/Tools/StateFolder.h"
#include "q5TableExceptions.h"

#include <cctype>
#include <fstream>
#include <string_view>
#include <system_error>

namespace Varneth::DeviceDriver::Q5T {

using Utilities::Exceptions::ResourceException;
using Utilities::Files::ReplacementFile;
using Utilities::Tools::HexStringHelper;
using Utilities::Tools::StateFolder;

namespace {

const char* const NoCopy = "Can't keep a copy of the configuration block";
const char* const NoRead = "Can't read the copy of the configuration block ";
constexpr size_t LargestBlock = q5TableFlashData::MaximumSize;
// The copy is the user's alone: nobody else may read the table's calibration record or
// plant a block that a repair would write into the table.
constexpr unsigned CopyMode = 0600;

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

// A copy the controller could not start with would repair nothing.
q5TableFlashData Sound(const q5TableFlashData::Bytes& bytes) {
    q5TableFlashData block = q5TableFlashBlockCheck::Whole(bytes);
    q5TableFlashBlockCheck::ControllerSettings(block);
    return block;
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

void q5TableFlashBackup::RequirePlace(const Utilities::Exceptions::Site& site) const {
    if (serialNumber_.empty())
        throw ResourceException(std::string(NoCopy) +
                                    ": the table's converter reports no serial number.",
                                site.Location());
    if (file_.empty())
        throw ResourceException(std::string(NoCopy) + ": no state folder is known (set " +
                                    StateFolder::OverrideVariable + ").",
                                site.Location());
}

void q5TableFlashBackup::Save(const q5TableFlashData& block) const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashBackup::Save")
    RequirePlace(Q5_SITE());
    const q5TableFlashData::Bytes bytes = block.Dump(true);
    Sound(bytes);

    const std::filesystem::path folder = file_.parent_path();
    const std::string where = std::string(NoCopy) + " in " + folder.u8string() + ": ";
    // A copy that its reading would refuse is no copy: the folder is checked as it will be.
    std::string untrusted;
    try {
        StateFolder::Create(folder);
        untrusted = StateFolder::UntrustedFolder(folder);
    } catch (const std::system_error& e) {
        throw ResourceException(where + e.what() + ".", Q5_HERE());
    }
    if (!untrusted.empty())
        throw ResourceException(where + folder.u8string() + untrusted + ".", Q5_HERE());
    try {
        ReplacementFile::Replace(
            file_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            CopyMode);
    } catch (const std::system_error& e) {
        throw ResourceException(where + e.what() + ".", Q5_HERE());
    }
    Q5_CATCH()
}

void q5TableFlashBackup::RequirePrevious(const std::string& unusable) const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashBackup::RequirePrevious")
    RequirePlace(Q5_SITE());
    const std::filesystem::path folder = file_.parent_path();
    const std::string where = std::string(NoCopy) + " in " + folder.u8string() + ": ";
    // A folder that Save would refuse is refused in its words.
    std::error_code error;
    if (std::filesystem::exists(folder, error)) {
        const std::string untrusted = StateFolder::UntrustedFolder(folder);
        if (!untrusted.empty())
            throw ResourceException(where + folder.u8string() + untrusted + ".", Q5_HERE());
    }
    if (!Exists())
        throw ResourceException(where + unusable + " and " + file_.u8string() + " does not exist.",
                                Q5_HERE());
    try {
        Load();
    } catch (const std::exception& e) {
        throw ResourceException(where + unusable + " and its copy " + file_.u8string() +
                                    " was not used: " + e.what(),
                                Q5_HERE());
    }
    Q5_CATCH()
}

q5TableFlashData q5TableFlashBackup::Load() const {
    Q5_GUARD("Varneth::DeviceDriver::Q5T::q5TableFlashBackup::Load")
    if (file_.empty() || !Exists())
        throw ResourceException(NoRead + file_.u8string() + ".", Q5_HERE());
    // Whoever else could write the folder or the file could have planted the block.
    const std::filesystem::path folder = file_.parent_path();
    std::string untrusted = StateFolder::UntrustedFolder(folder);
    std::filesystem::path refused = folder;
    if (untrusted.empty()) {
        untrusted = StateFolder::UntrustedFile(file_);
        refused = file_;
    }
    if (!untrusted.empty())
        throw ResourceException(
            NoRead + file_.u8string() + ": " + refused.u8string() + untrusted + ".", Q5_HERE());
    std::ifstream in(file_, std::ios::binary);
    if (!in)
        throw ResourceException(NoRead + file_.u8string() + ".", Q5_HERE());
    // One byte more than the largest block shows a file too long to be one.
    q5TableFlashData::Bytes bytes(LargestBlock + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return Sound(bytes);
    Q5_CATCH()
}

} // namespace Varneth::DeviceDriver::Q5T
