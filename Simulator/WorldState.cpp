// SPDX-License-Identifier: MIT
#include "WorldState.h"

#include "Converter.h"
#include "Firmware.h"
#include "InstrumentBank.h"
#include "StateArchive.h"
#include "StateTable.h"
#include "Surface.h"
#include "World.h"

#include "Utilities/Files/ReplacementFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace q5sim {

namespace {

namespace fs = std::filesystem;

std::string TableKey(size_t table, const char* what) {
    return "table" + std::to_string(table) + "." + what;
}

std::string InstrumentKey(size_t instrument) {
    return "instrument" + std::to_string(instrument) + ".";
}

// The tables below are never destroyed: the world is kept when the simulator is unloaded,
// after the statics of this file may be gone.

// The world as a whole: its clock and how many tables and instruments it has.
struct KeptWorld {
    uint64_t clockUs = 0;
    size_t tables = 1;
    int instruments = 0;
};

const StateTable<KeptWorld>& WorldTable() {
    using Table = StateTable<KeptWorld>;
    static const Table& table = *new Table{
        Table::Value("clockUs", &KeptWorld::clockUs),
        Table::Value("tables", &KeptWorld::tables, {1, 127}),
        Table::Value("instruments", &KeptWorld::instruments, {0, 128}),
    };
    return table;
}

// A table besides its controller: the converter, the head's instrument and the surface.
struct KeptTable {
    struct Dirt {
        double x = 0.0, y = 0.0, radius = 0.0, darkening = 0.0;
    };
    std::string converterSerial;
    int instrumentInHead = -1;
    Dirt dirt;
    Surface::ChartLayout chart;
    std::vector<Spectrum> spectra;
    // 0: no printed sheet; 1: printed, not on the table; 2: on the table.
    int printed = 0;
};

const StateTable<KeptTable>& TableTable() {
    using Table = StateTable<KeptTable>;
    using Dirt = KeptTable::Dirt;
    using Layout = Surface::ChartLayout;
    constexpr StateRange Count{0.0, 1e4};
    static const Table& table = *new Table{
        Table::Value("converterSerial", &KeptTable::converterSerial),
        // Which instrument the world has, and whether it sits in another head, the world
        // checks once it knows its instruments.
        Table::Value("instrumentInHead", &KeptTable::instrumentInHead, {-1, 127}),
        Table::Numbers(
            "dirt", {Table::Of(&KeptTable::dirt, &Dirt::x), Table::Of(&KeptTable::dirt, &Dirt::y),
                     Table::Of(&KeptTable::dirt, &Dirt::radius, {0.0, std::nextafter(1e6, 0.0)}),
                     Table::Of(&KeptTable::dirt, &Dirt::darkening, {0.0, 1.0})}),
        Table::Numbers("chart", {Table::Of(&KeptTable::chart, &Layout::originX),
                                 Table::Of(&KeptTable::chart, &Layout::originY),
                                 Table::Of(&KeptTable::chart, &Layout::patchWidth),
                                 Table::Of(&KeptTable::chart, &Layout::patchHeight),
                                 Table::Of(&KeptTable::chart, &Layout::rowPitch),
                                 Table::Of(&KeptTable::chart, &Layout::rows, Count),
                                 Table::Of(&KeptTable::chart, &Layout::columns, Count)}),
        Table::Value("chart.spectra", &KeptTable::spectra),
        Table::Value("printed", &KeptTable::printed, {0, 2}),
    };
    return table;
}

// The printed sheet (kept while there is one) and where it lies.
const StateTable<PrintedChart::Description>& SheetTable() {
    using D = PrintedChart::Description;
    using Table = StateTable<D>;
    using Patch = StateTable<PrintedChart::Patch>;
    using Mark = StateTable<PrintedChart::Mark>;
    static const Table& table = *new Table{
        Table::Numbers("printed.sheet", {Table::Of(&D::space, {1.0, 5.0}),
                                         Table::Of(&D::paperWidth), Table::Of(&D::paperHeight),
                                         Table::Of(&D::patchWidth), Table::Of(&D::patchHeight)}),
        Table::Records<PrintedChart::Patch>("printed.patches", &D::patches,
                                            {Patch::Of(&PrintedChart::Patch::x),
                                             Patch::Of(&PrintedChart::Patch::y),
                                             Patch::Element(&PrintedChart::Patch::values, 0),
                                             Patch::Element(&PrintedChart::Patch::values, 1),
                                             Patch::Element(&PrintedChart::Patch::values, 2),
                                             Patch::Element(&PrintedChart::Patch::values, 3)}),
        Table::Records<PrintedChart::Mark>(
            "printed.marks", &D::marks,
            {Mark::Of(&PrintedChart::Mark::x), Mark::Of(&PrintedChart::Mark::y),
             Mark::Of(&PrintedChart::Mark::size), Mark::Of(&PrintedChart::Mark::line)}),
    };
    return table;
}

const StateTable<PrintedChart::Placement>& PlacementTable() {
    using P = PrintedChart::Placement;
    using Table = StateTable<P>;
    static const Table& table = *new Table{
        Table::Numbers("printed.placement", {Table::Of(&P::x), Table::Of(&P::y),
                                             Table::Of(&P::degrees), Table::Of(&P::scale)}),
    };
    return table;
}

const StateTable<InstrumentBank::Instrument>& InstrumentTable() {
    using I = InstrumentBank::Instrument;
    using Table = StateTable<I>;
    static const Table& table = *new Table{
        Table::Value("serial", &I::serialNumber),
        Table::Value("connected", &I::connected),
        Table::Value("integrationTime", &I::baseIntegrationTime, StateRange::Positive()),
        Table::Value("placementFactor", &I::placementFactor, StateRange::Positive()),
        Table::Value("modes", &I::modes),
        Table::Value("whiteReference", &I::whiteReference),
        Table::Value("freeSample", &I::freeSample),
        Table::Value("repeatability", &I::repeatability, {0.0, 1.0}),
        Table::Value("noiseSeed", &I::noiseSeed),
        Table::Value("noiseDraws", &I::noiseDraws),
        Table::Value("calibrated", &I::calibrated),
        Table::Named("calibrationModes", "calibration.", &I::calibrationScale),
    };
    return table;
}

KeptTable TableOf(World& world, size_t t) {
    KeptTable kept;
    kept.converterSerial = world.GetConverter(t).SerialNumber();
    kept.instrumentInHead = world.InstrumentInHead(t);
    const Surface& surface = world.GetSurface(t);
    surface.TileDirtSpot(kept.dirt.x, kept.dirt.y, kept.dirt.radius, kept.dirt.darkening);
    kept.chart = surface.Chart();
    for (int r = 0; r < kept.chart.rows; ++r)
        for (int c = 0; c < kept.chart.columns; ++c)
            kept.spectra.push_back(*surface.PatchSpectrum(r, c));
    if (surface.PrintedSheet(1))
        kept.printed = surface.SheetOnTable(1) ? 2 : 1;
    return kept;
}

// Sheet 1 is kept under the keys of the one printed sheet that a table held before it held
// several, so that a file of then still loads; every other sheet under its number.
std::string SheetKey(size_t table, int sheet, const char* what) {
    return TableKey(table,
                    sheet == 1 ? what : ("sheet" + std::to_string(sheet) + "." + what).c_str());
}

void SaveSheets(const Surface& surface, StateArchive& a, size_t t) {
    for (int sheet : surface.Sheets()) {
        const PrintedChart& printed = *surface.PrintedSheet(sheet);
        if (sheet != 1)
            a.SetInteger(SheetKey(t, sheet, "printed"), surface.SheetOnTable(sheet) ? 2 : 1);
        SheetTable().Save(printed.Describe(), a, SheetKey(t, sheet, ""));
        PlacementTable().Save(printed.Where(), a, SheetKey(t, sheet, ""));
    }
}

// Prints sheet `sheet` as it was kept and lays it where it lay when it lay on the table.
bool RestoreSheet(Surface& surface, int sheet, int printed, const StateArchive& a, size_t t,
                  std::string& error) {
    PrintedChart::Description description;
    PrintedChart::Placement placement;
    if (!SheetTable().Load(description, a, SheetKey(t, sheet, "")) ||
        !PlacementTable().Load(placement, a, SheetKey(t, sheet, "")))
        return false;
    std::string why;
    if (!PrintedChart::Check(description, why)) {
        error = SheetKey(t, sheet, "printed") + ": " + why;
        return false;
    }
    surface.PrintSheet(sheet, std::move(description));
    if (printed == 2 && !surface.PlaceSheet(sheet, placement, why)) {
        error = SheetKey(t, sheet, "printed.placement") + ": " + why;
        return false;
    }
    return true;
}

// The surface as it was kept; false, with the reason in `error` or the archive, when it
// cannot be.
bool RestoreSurface(Surface& surface, const KeptTable& kept, const StateArchive& a, size_t t,
                    std::string& error) {
    surface.SetTileDirt(kept.dirt.x, kept.dirt.y, kept.dirt.radius, kept.dirt.darkening);
    if (kept.spectra.size() != size_t(kept.chart.rows) * size_t(kept.chart.columns))
        return a.Reject(TableKey(t, "chart.spectra"));
    if (!surface.SetChart(kept.chart, kept.spectra)) {
        error = TableKey(t, "chart") + " does not fit on the table";
        return false;
    }
    if (kept.printed != 0 && !RestoreSheet(surface, 1, kept.printed, a, t, error))
        return false;
    for (int sheet = 2; sheet <= Surface::MaxSheets; ++sheet) {
        const std::string key = SheetKey(t, sheet, "printed");
        int printed = 0;
        if (a.Has(key) && (!a.GetInRange(key, printed, 1, 2) ||
                           !RestoreSheet(surface, sheet, printed, a, t, error)))
            return false;
    }
    return true;
}

} // namespace

std::string WorldState::Folder() {
    const char* folder = std::getenv(Variable);
    return folder ? folder : "";
}

bool WorldState::MakeFolder(const std::string& folder, std::string& error) {
    std::error_code code;
    if (fs::is_directory(folder, code))
        return true;
    if (fs::create_directories(folder, code))
        fs::permissions(folder, fs::perms::owner_all, code);
    if (!fs::is_directory(folder)) {
        error = "cannot make the folder " + folder + (code ? ": " + code.message() : "");
        return false;
    }
    return true;
}

void WorldState::ToArchive(World& world, StateArchive& a) {
    KeptWorld kept;
    // The table finishes the moves under way before anyone comes back to it.
    kept.clockUs = world.Clock().NowUs();
    for (size_t t = 0; t < world.TableCount(); ++t)
        kept.clockUs = std::max(kept.clockUs, world.GetFirmware(t).BusyUntilUs());
    kept.tables = world.TableCount();
    kept.instruments = world.Instruments().Count();
    WorldTable().Save(kept, a, "");
    for (size_t t = 0; t < world.TableCount(); ++t) {
        world.GetFirmware(t).SaveState(a, TableKey(t, "firmware."));
        const KeptTable table = TableOf(world, t);
        TableTable().Save(table, a, TableKey(t, ""));
        SaveSheets(world.GetSurface(t), a, t);
    }
    InstrumentBank& bank = world.Instruments();
    for (int n = 0; n < bank.Count(); ++n)
        InstrumentTable().Save(*bank.Get(n), a, InstrumentKey(size_t(n)));
}

std::unique_ptr<World> WorldState::FromArchive(const StateArchive& a, std::string& error) {
    const auto fail = [&]() -> std::unique_ptr<World> {
        if (error.empty())
            error = "the value of " + a.FirstFailure() + " is missing or out of range";
        return nullptr;
    };
    KeptWorld kept;
    if (!WorldTable().Load(kept, a, ""))
        return fail();
    auto world = std::make_unique<World>(kept.tables);
    world->Clock().Restore(kept.clockUs);
    InstrumentBank& bank = world->Instruments();
    bank.Reset(kept.instruments);
    for (int n = 0; n < kept.instruments; ++n) {
        InstrumentBank::Instrument read = *bank.Get(n);
        if (!InstrumentTable().Load(read, a, InstrumentKey(size_t(n))))
            return fail();
        *bank.Get(n) = read;
    }
    for (size_t t = 0; t < kept.tables; ++t)
        world->SetInstrumentInHead(t, -1);
    for (size_t t = 0; t < kept.tables; ++t) {
        KeptTable table;
        if (!world->GetFirmware(t).LoadState(a, TableKey(t, "firmware.")) ||
            !TableTable().Load(table, a, TableKey(t, "")))
            return fail();
        const int inHead = table.instrumentInHead;
        if (inHead >= kept.instruments || (inHead >= 0 && world->TableOfInstrument(inHead) >= 0)) {
            a.Reject(TableKey(t, "instrumentInHead"));
            return fail();
        }
        if (!RestoreSurface(world->GetSurface(t), table, a, t, error))
            return fail();
        world->GetConverter(t).SetSerialNumber(table.converterSerial);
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
    if (!MakeFolder(folder, error))
        return false;
    try {
        Varneth::Utilities::Files::ReplacementFile::Replace(fs::path(folder) / FileName,
                                                            archive.Text(), 0600);
    } catch (const std::system_error& e) {
        error = e.what();
        return false;
    }
    return true;
}

} // namespace q5sim
