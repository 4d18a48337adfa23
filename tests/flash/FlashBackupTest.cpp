// SPDX-License-Identifier: MIT
#include "../support/TemporaryStateFolder.h"
#include "Flash/q5TableFlashBackup.h"
#include "FlashBlocks.h"
#include "Utilities/Exceptions/Exceptions.h"
#include "q5TableExceptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

using namespace FlashBlocks;
using Varneth::DeviceDriver::Q5T::q5TableFlashBackup;
using Varneth::DeviceDriver::Q5T::q5TableFlashData;
using Varneth::Utilities::Exceptions::ResourceException;

namespace {

std::string Failure(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const EEPromException& e) {
        return std::string("EEPromException: ") + e.what();
    } catch (const ResourceException& e) {
        return std::string("ResourceException: ") + e.what();
    }
    return "none";
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

size_t FilesIn(const std::filesystem::path& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                             std::filesystem::directory_iterator()));
}

} // namespace

TEST(FlashBackup, KeepsTheBlocksOwnBytesInOneFilePerTable) {
    TemporaryStateFolder state(false);
    const q5TableFlashBackup backup("10000001");
    EXPECT_EQ(backup.File(), state.Path() / "table-10000001.block");
    EXPECT_FALSE(backup.Exists());

    const Bytes first = FactoryLikeBlock();
    backup.Save(q5TableFlashData(first));
    EXPECT_TRUE(backup.Exists());
    EXPECT_EQ(ReadFile(backup.File()), first);
    EXPECT_EQ(backup.Load().Dump(true), first);

    // A second block replaces the first whole; nothing written aside stays behind.
    const Bytes second = FactoryLikeBlock(2);
    backup.Save(q5TableFlashData(second));
    EXPECT_EQ(ReadFile(backup.File()), second);
    EXPECT_EQ(FilesIn(state.Path()), 1u);
    // Another table has a copy of its own.
    const q5TableFlashBackup other("10000002");
    EXPECT_FALSE(other.Exists());
    other.Save(q5TableFlashData(first));
    EXPECT_EQ(q5TableFlashBackup("10000001").Load().Dump(true), second);
}

TEST(FlashBackup, SerialNumbersThatAreNoFileNamesStayInTheFolder) {
    TemporaryStateFolder state;
    const q5TableFlashBackup backup("../a b\\c");
    EXPECT_EQ(backup.File(), state.Path() / "table-%2e%2e%2fa%20b%5cc.block");
    backup.Save(q5TableFlashData(FactoryLikeBlock()));
    EXPECT_EQ(FilesIn(state.Path()), 1u);
}

TEST(FlashBackup, ACopyThatIsNotOneWholeBlockIsNeverHandedOut) {
    TemporaryStateFolder state;
    const q5TableFlashBackup backup("10000001");
    const Bytes block = FactoryLikeBlock();
    const auto changed = [&](const std::function<void(Bytes&)>& change) {
        Bytes bytes = block;
        change(bytes);
        return bytes;
    };
    const struct {
        const char* what;
        Bytes bytes;
        std::string failure;
    } cases[] = {
        {"empty", {}, "EEPromException: Too less flash data."},
        {"three bytes", Bytes(block.begin(), block.begin() + 3),
         "EEPromException: Too less flash data."},
        {"cut short", changed([](Bytes& b) { b.pop_back(); }),
         "EEPromException: Flash data does not match its block size."},
        {"a byte more", changed([](Bytes& b) { b.push_back(0); }),
         "EEPromException: Flash data does not match its block size."},
        {"far too long", changed([](Bytes& b) { b.resize(100000, 0xFF); }),
         "EEPromException: Flash data does not match its block size."},
        {"size field 15", changed([](Bytes& b) { PutWord(b, 0, 15); }),
         "EEPromException: Invalid flash size."},
        {"one value changed", changed([](Bytes& b) { ++b[WhiteOffset + 1]; }),
         "EEPromException: Checksum error in flash."},
        {"checksum changed", changed([](Bytes& b) { ++b[b.size() - 4]; }),
         "EEPromException: Checksum error in flash."},
    };
    for (const auto& c : cases) {
        WriteFile(backup.File(), c.bytes);
        EXPECT_EQ(Failure([&] { backup.Load(); }), c.failure) << c.what;
    }
    WriteFile(backup.File(), block);
    EXPECT_EQ(Failure([&] { backup.Load(); }), "none");
}

TEST(FlashBackup, NoCopyIsKeptWithoutAPlaceForItOrOfABadBlock) {
    TemporaryStateFolder state;
    Bytes bad = FactoryLikeBlock();
    ++bad[WhiteOffset];
    EXPECT_EQ(Failure([&] { q5TableFlashBackup("10000001").Save(q5TableFlashData(bad)); }),
              "EEPromException: Checksum error in flash.");
    EXPECT_EQ(FilesIn(state.Path()), 0u);

    const q5TableFlashData block(FactoryLikeBlock());
    EXPECT_EQ(Failure([&] { q5TableFlashBackup("").Save(block); }),
              "ResourceException: Can't keep a copy of the configuration block: the table's "
              "converter reports no serial number.");
    // A state folder that is a file.
    const std::filesystem::path file = state.Path() / "not-a-folder";
    WriteFile(file, {1});
    TemporaryStateFolder::Set(file.string());
    const std::string failure = Failure([&] { q5TableFlashBackup("10000001").Save(block); });
    EXPECT_EQ(failure.rfind("ResourceException: Can't keep a copy of the configuration block in " +
                                file.string() + ": ",
                            0),
              0u)
        << failure;
    EXPECT_EQ(ReadFile(file), Bytes{1});
}
