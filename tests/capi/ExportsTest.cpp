// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <elf.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The defined global and weak symbols of an ELF shared object's dynamic symbol table.
std::set<std::string> ExportedSymbols(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    if (header->e_ident[EI_CLASS] != ELFCLASS64 ||
        header->e_shoff + header->e_shnum * sizeof(Elf64_Shdr) > bytes.size())
        return names;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int s = 0; s < header->e_shnum; ++s) {
        if (sections[s].sh_type != SHT_DYNSYM)
            continue;
        const Elf64_Shdr& strings = sections[sections[s].sh_link];
        const size_t count = sections[s].sh_size / sizeof(Elf64_Sym);
        const auto* symbols =
            reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[s].sh_offset);
        for (size_t i = 0; i < count; ++i) {
            const unsigned char binding = ELF64_ST_BIND(symbols[i].st_info);
            if (symbols[i].st_shndx == SHN_UNDEF || binding == STB_LOCAL)
                continue;
            names.insert(bytes.data() + strings.sh_offset + symbols[i].st_name);
        }
    }
    return names;
}

const std::set<std::string> exports = {"Q5_Private",
                                       "Q5_RegisterErrorHandler",
                                       "Q5_RegisterDeviceMessageHandler",
                                       "Q5_IsConnected",
                                       "Q5_KeyPressed",
                                       "Q5_GetNumberOfAvailableSamples",
                                       "Q5_Calibrate",
                                       "Q5_TriggerMeasurement",
                                       "Q5_TriggerCountedScan",
                                       "Q5_GetSpectrum",
                                       "Q5_GetTriStimulus",
                                       "Q5_GetDensities",
                                       "Q5_GetDensity",
                                       "Q5_SetSubstrate",
                                       "Q5_SetOption",
                                       "Q5_GetOption",
                                       "Q5_IsTableConnected",
                                       "Q5_GetPosition",
                                       "Q5_SetPosition",
                                       "Q5_GoToHomePosition",
                                       "Q5_Scan",
                                       "Q5_SynchronizeWhitebases"};

TEST(Exports, OnlyThe22FunctionsAreVisible) {
    ASSERT_EQ(22u, exports.size());
    for (const char* library : {"libq5table.so", "libq5table_sim.so"}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(exports, ExportedSymbols(std::string(Q5T_LIB_DIR) + "/" + library));
    }
}

TEST(Exports, TheSimulatedInstrumentSdkShowsItsSixteen) {
    std::set<std::string> expected = exports;
    for (const char* tableOnly : {"Q5_IsTableConnected", "Q5_GetPosition", "Q5_SetPosition",
                                  "Q5_GoToHomePosition", "Q5_Scan", "Q5_SynchronizeWhitebases"})
        expected.erase(tableOnly);
    EXPECT_EQ(expected, ExportedSymbols(std::string(Q5T_LIB_DIR) + "/libostrel.so"));
}

} // namespace
