// SPDX-License-Identifier: MIT
#include "WorldState.h"

#include "Converter.h"
#include "Firmware.h"
#include "InstrumentBank.h"
#include "StateArchive.h"
#include "Surface.h"
#include "World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace q5sim {

namespace {

namespace fs = std::filesystem;

// Set when the kept state could not be read: this process must not write over it.
bool& KeepingRefused() {
    static bool refused = false;
    return refused;
}

std::string TableKey(size_t table, const char* what) {
    return "table" + std::to_string(table) + "." + what;
}

std::string InstrumentKey(size_t instrument, const char* what) {
    return "instrument" + std::to_string(instrument) + "." + what;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ",") + item;
    return text;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        items.push_back(item);
    return items;
}

void SaveSurface(const Surface& surface, StateArchive& a, size_t t) {
    double x, y, radius, darkening;
    surface.TileDirtSpot(x, y, radius, darkening);
    a.SetNumbers(TableKey(t, "dirt"), {x, y, radius, darkening});
    const Surface::ChartLayout& chart = surface.Chart();
    a.SetNumbers(TableKey(t, "chart"),
                 {chart.originX, chart.originY, chart.patchWidth, chart.patchHeight, chart.rowPitch,
                  double(chart.rows), double(chart.columns)});
    std::vector<float> spectra;
    for (int r = 0; r < chart.rows; ++r)
        for (int c = 0; c < chart.columns; ++c) {
            const Spectrum& s = *surface.PatchSpectrum(r, c);
            spectra.insert(spectra.end(), s.begin(), s.end());
        }
    a.SetFloats(TableKey(t, "chart.spectra"), spectra.data(), spectra.size());

    const PrintedChart* printed = surface.Printed();
    a.SetInteger(TableKey(t, "printed"), printed ? (surface.PrintedOnTable() ? 2 : 1) : 0);
    if (!printed)
        return;
    const PrintedChart::Description& d = printed->Describe();
    a.SetNumbers(TableKey(t, "printed.sheet"),
                 {double(d.space), d.paperWidth, d.paperHeight, d.patchWidth, d.patchHeight});
    std::vector<double> patches, marks;
    for (const PrintedChart::Patch& p : d.patches)
        patches.insert(patches.end(),
                       {p.x, p.y, p.values[0], p.values[1], p.values[2], p.values[3]});
    for (const PrintedChart::Mark& m : d.marks)
        marks.insert(marks.end(), {m.x, m.y, m.size, m.line});
    a.SetNumbers(TableKey(t, "printed.patches"), patches);
    a.SetNumbers(TableKey(t, "printed.marks"), marks);
    const PrintedChart::Placement& at = printed->Where();
    a.SetNumbers(TableKey(t, "printed.placement"), {at.x, at.y, at.degrees, at.scale});
}

bool LoadSurface(Surface& surface, const StateArchive& a, size_t t, std::string& error) {
    std::vector<double> dirt, chart;
    int printed = 0;
    if (!a.GetNumbers(TableKey(t, "dirt"), dirt, 4) ||
        !a.GetNumbers(TableKey(t, "chart"), chart, 7) ||
        !a.GetInRange(TableKey(t, "printed"), printed, 0, 2))
        return false;
    if (!(std::isfinite(dirt[0]) && std::isfinite(dirt[1]) && dirt[2] >= 0.0 && dirt[2] < 1e6 &&
          dirt[3] >= 0.0 && dirt[3] <= 1.0))
        return a.Reject(TableKey(t, "dirt"));
    surface.SetTileDirt(dirt[0], dirt[1], dirt[2], dirt[3]);
    Surface::ChartLayout layout;
    layout.originX = chart[0];
    layout.originY = chart[1];
    layout.patchWidth = chart[2];
    layout.patchHeight = chart[3];
    layout.rowPitch = chart[4];
    layout.rows = int(std::clamp(chart[5], 0.0, 1e4));
    layout.columns = int(std::clamp(chart[6], 0.0, 1e4));
    std::vector<Spectrum> spectra(size_t(layout.rows) * size_t(layout.columns));
    if (!a.GetFloats(TableKey(t, "chart.spectra"), spectra.empty() ? nullptr : spectra[0].data(),
                     spectra.size() * 36))
        return false;
    if (!surface.SetChart(layout, spectra)) {
        error = TableKey(t, "chart") + " does not fit on the table";
        return false;
    }
    if (printed == 0)
        return true;
    std::vector<double> sheet, patches, marks, placement;
    if (!a.GetNumbers(TableKey(t, "printed.sheet"), sheet, 5) ||
        !a.GetNumbers(TableKey(t, "printed.patches"), patches, 6, true) ||
        !a.GetNumbers(TableKey(t, "printed.marks"), marks, 4, true) ||
        !a.GetNumbers(TableKey(t, "printed.placement"), placement, 4))
        return false;
    PrintedChart::Description d;
    d.space = Printer::Space(int(sheet[0]));
    d.paperWidth = sheet[1];
    d.paperHeight = sheet[2];
    d.patchWidth = sheet[3];
    d.patchHeight = sheet[4];
    for (size_t i = 0; i < patches.size(); i += 6)
        d.patches.push_back({patches[i],
                             patches[i + 1],
                             {patches[i + 2], patches[i + 3], patches[i + 4], patches[i + 5]}});
    for (size_t i = 0; i < marks.size(); i += 4)
        d.marks.push_back({marks[i], marks[i + 1], marks[i + 2], marks[i + 3]});
    std::string why;
    if (!PrintedChart::Check(d, why)) {
        error = TableKey(t, "printed") + ": " + why;
        return false;
    }
    surface.Print(std::move(d));
    if (printed == 2 &&
        !surface.Place({placement[0], placement[1], placement[2], placement[3]}, why)) {
        error = TableKey(t, "printed.placement") + ": " + why;
        return false;
    }
    return true;
}

void SaveInstrument(const InstrumentBank::Instrument& i, StateArchive& a, size_t n) {
    a.SetText(InstrumentKey(n, "serial"), i.serialNumber);
    a.SetInteger(InstrumentKey(n, "connected"), i.connected);
    a.SetNumber(InstrumentKey(n, "integrationTime"), i.baseIntegrationTime);
    a.SetNumber(InstrumentKey(n, "placementFactor"), i.placementFactor);
    a.SetText(InstrumentKey(n, "modes"), Joined(i.modes));
    a.SetFloats(InstrumentKey(n, "whiteReference"), i.whiteReference.data(), 36);
    a.SetFloats(InstrumentKey(n, "freeSample"), i.freeSample.data(), 36);
    a.SetNumber(InstrumentKey(n, "repeatability"), i.repeatability);
    a.SetUnsigned(InstrumentKey(n, "noiseSeed"), i.noiseSeed);
    a.SetUnsigned(InstrumentKey(n, "noiseDraws"), i.noiseDraws);
    a.SetInteger(InstrumentKey(n, "calibrated"), i.calibrated);
    std::vector<std::string> modes;
    for (const auto& [mode, scale] : i.calibrationScale) {
        a.SetFloats(InstrumentKey(n, "calibration.") + std::to_string(modes.size()), scale.data(),
                    36);
        modes.push_back(mode);
    }
    a.SetText(InstrumentKey(n, "calibrationModes"), Joined(modes));
}

bool LoadInstrument(InstrumentBank::Instrument& i, const StateArchive& a, size_t n) {
    InstrumentBank::Instrument read = i;
    std::string modes, calibrationModes;
    if (!(a.GetText(InstrumentKey(n, "serial"), read.serialNumber) &&
          a.GetInRange(InstrumentKey(n, "connected"), read.connected, 0, 1) &&
          a.GetNumber(InstrumentKey(n, "integrationTime"), read.baseIntegrationTime) &&
          (read.baseIntegrationTime > 0.0 || a.Reject(InstrumentKey(n, "integrationTime"))) &&
          a.GetNumber(InstrumentKey(n, "placementFactor"), read.placementFactor) &&
          (read.placementFactor > 0.0 || a.Reject(InstrumentKey(n, "placementFactor"))) &&
          a.GetText(InstrumentKey(n, "modes"), modes) &&
          a.GetFloats(InstrumentKey(n, "whiteReference"), read.whiteReference.data(), 36) &&
          a.GetFloats(InstrumentKey(n, "freeSample"), read.freeSample.data(), 36) &&
          a.GetNumber(InstrumentKey(n, "repeatability"), read.repeatability) &&
          ((read.repeatability >= 0.0 && read.repeatability <= 1.0) ||
           a.Reject(InstrumentKey(n, "repeatability"))) &&
          a.GetUnsigned(InstrumentKey(n, "noiseSeed"), read.noiseSeed) &&
          a.GetUnsigned(InstrumentKey(n, "noiseDraws"), read.noiseDraws) &&
          a.GetInRange(InstrumentKey(n, "calibrated"), read.calibrated, 0, 1) &&
          a.GetText(InstrumentKey(n, "calibrationModes"), calibrationModes)))
        return false;
    read.modes = Split(modes);
    read.calibrationScale.clear();
    const std::vector<std::string> calibrated = Split(calibrationModes);
    for (size_t k = 0; k < calibrated.size(); ++k)
        if (!a.GetFloats(InstrumentKey(n, "calibration.") + std::to_string(k),
                         read.calibrationScale[calibrated[k]].data(), 36))
            return false;
    i = read;
    return true;
}

void Report(const std::string& text) {
    std::fprintf(stderr, "q5sim: %s\n", text.c_str());
    std::fflush(stderr);
}

} // namespace

std::string WorldState::Folder() {
    const char* folder = std::getenv(Variable);
    return folder ? folder : "";
}

void WorldState::ToArchive(World& world, StateArchive& a) {
    // The table finishes the moves under way before anyone comes back to it.
    uint64_t settled = world.Clock().NowUs();
    for (size_t t = 0; t < world.TableCount(); ++t)
        settled = std::max(settled, world.GetFirmware(t).BusyUntilUs());
    a.SetUnsigned("clockUs", settled);
    a.SetUnsigned("tables", world.TableCount());
    for (size_t t = 0; t < world.TableCount(); ++t) {
        world.GetFirmware(t).SaveState(a, TableKey(t, "firmware."), settled);
        a.SetText(TableKey(t, "converterSerial"), world.GetConverter(t).SerialNumber());
        a.SetInteger(TableKey(t, "instrumentInHead"), world.InstrumentInHead(t));
        SaveSurface(world.GetSurface(t), a, t);
    }
    InstrumentBank& bank = world.Instruments();
    a.SetInteger("instruments", bank.Count());
    for (int n = 0; n < bank.Count(); ++n)
        SaveInstrument(*bank.Get(n), a, size_t(n));
}

std::unique_ptr<World> WorldState::FromArchive(const StateArchive& a, std::string& error) {
    uint64_t clock = 0;
    size_t tables = 0;
    int instruments = 0;
    const auto fail = [&]() -> std::unique_ptr<World> {
        if (error.empty())
            error = "the value of " + a.FirstFailure() + " is missing or out of range";
        return nullptr;
    };
    if (!a.GetUnsigned("clockUs", clock) || !a.GetInRange("tables", tables, 1, 127) ||
        !a.GetInRange("instruments", instruments, 0, 128))
        return fail();
    auto world = std::make_unique<World>(tables);
    world->Clock().Restore(clock);
    InstrumentBank& bank = world->Instruments();
    bank.Reset(instruments);
    for (int n = 0; n < instruments; ++n)
        if (!LoadInstrument(*bank.Get(n), a, size_t(n)))
            return fail();
    for (size_t t = 0; t < tables; ++t)
        world->SetInstrumentInHead(t, -1);
    for (size_t t = 0; t < tables; ++t) {
        std::string serial;
        int inHead = -1;
        if (!world->GetFirmware(t).LoadState(a, TableKey(t, "firmware.")) ||
            !a.GetText(TableKey(t, "converterSerial"), serial) ||
            !a.GetInRange(TableKey(t, "instrumentInHead"), inHead, -1, instruments - 1) ||
            (inHead >= 0 && world->TableOfInstrument(inHead) >= 0 &&
             !a.Reject(TableKey(t, "instrumentInHead"))) ||
            !LoadSurface(world->GetSurface(t), a, t, error))
            return fail();
        world->GetConverter(t).SetSerialNumber(serial);
        world->SetInstrumentInHead(t, inHead);
    }
    return world;
}

std::unique_ptr<World> WorldState::Load(const std::string& folder, std::string& error) {
    error.clear();
    const fs::path file = fs::path(folder) / FileName;
    std::error_code code;
    if (!fs::exists(file, code))
        return nullptr;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        error = file.string() + " cannot be read";
        return nullptr;
    }
    StateArchive archive;
    std::string why;
    std::unique_ptr<World> world;
    if (StateArchive::Parse(text.str(), archive, why))
        world = FromArchive(archive, why);
    if (!world)
        error = file.string() + " is no simulated world: " + why;
    return world;
}

bool WorldState::Save(World& world, const std::string& folder, std::string& error) {
    StateArchive archive;
    ToArchive(world, archive);
    const std::string text = archive.Text();
    const fs::path file = fs::path(folder) / FileName;
    std::error_code code;
    fs::create_directories(folder, code);
    // A name of its own, so that two processes leaving at once never write one file.
    std::random_device entropy;
    std::ostringstream suffix;
    suffix << std::hex << entropy() << entropy();
    const fs::path aside = fs::path(folder) / (std::string(FileName) + "." + suffix.str());
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        out.close();
        if (!out) {
            fs::remove(aside, code);
            error = "cannot write " + aside.string();
            return false;
        }
    }
    fs::rename(aside, file, code);
    if (code) {
        fs::remove(aside, code);
        error = "cannot rename " + aside.string() + " to " + file.string() + ": " + code.message();
        return false;
    }
    return true;
}

std::unique_ptr<World> WorldState::Start() {
    const std::string folder = Folder();
    if (!folder.empty()) {
        std::string error;
        if (auto world = Load(folder, error))
            return world;
        if (!error.empty()) {
            KeepingRefused() = true;
            Report(error + "; starting from the default world and keeping nothing, so "
                           "that the file stays as it is");
        }
    }
    return std::make_unique<World>();
}

bool WorldState::KeepNow(World& world, std::string& error) {
    const std::string folder = Folder();
    if (folder.empty()) {
        error = std::string(Variable) + " names no folder";
        return false;
    }
    if (KeepingRefused()) {
        error = "the state in " + folder + " could not be read at the start";
        return false;
    }
    return Save(world, folder, error);
}

void WorldState::Keep(World& world) {
    std::string error;
    if (!Folder().empty() && !KeepingRefused() && !KeepNow(world, error))
        Report("the simulated world is not kept: " + error);
}

} // namespace q5sim
