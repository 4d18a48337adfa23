// SPDX-License-Identifier: MIT
#include "Commands/CommandTable.h"

#include "Commands/CalibrateCommand.h"
#include "Commands/DemoCommand.h"
#include "Commands/DevicesCommand.h"
#include "Commands/FlashCommand.h"
#include "Commands/FoilCommand.h"
#include "Commands/GlobalOptions.h"
#include "Commands/HomeCommand.h"
#include "Commands/InfoCommand.h"
#include "Commands/LayoutCommand.h"
#include "Commands/MeasureCommand.h"
#include "Commands/MoveCommand.h"
#include "Commands/OptionCommand.h"
#include "Commands/PositionCommand.h"
#include "Commands/ReadChartCommand.h"
#include "Commands/ScanCommand.h"
#include "Commands/SyncWhiteCommand.h"
#include "Commands/TeachCommand.h"
#include "Commands/WhiteCommand.h"

namespace Varneth::Tools::q5t {

const std::vector<const Command*>& CommandTable::All() {
    static const InfoCommand info;
    static const DevicesCommand devices;
    static const HomeCommand home;
    static const MoveCommand move;
    static const PositionCommand position;
    static const FoilCommand foil;
    static const CalibrateCommand calibrate;
    static const MeasureCommand measure;
    static const ScanCommand scan;
    static const LayoutCommand layout;
    static const TeachCommand teach;
    static const ReadChartCommand readChart;
    static const OptionCommand option;
    static const SyncWhiteCommand syncWhite;
    static const WhiteCommand white;
    static const FlashCommand flash;
    static const DemoCommand demo;
    static const std::vector<const Command*> all = {
        &info,   &devices, &home,      &move,   &position,  &foil,  &calibrate, &measure, &scan,
        &layout, &teach,   &readChart, &option, &syncWhite, &white, &flash,     &demo};
    return all;
}

const Command* CommandTable::Find(const std::string& name) {
    for (const Command* command : All()) {
        if (command->Name() == name) {
            return command;
        }
    }
    return nullptr;
}

const OptionDeclaration* CommandTable::AnyOption(const std::string& name) {
    if (const OptionDeclaration* global = GlobalOptions::Find(name)) {
        return global;
    }
    for (const Command* command : All()) {
        if (const OptionDeclaration* option = command->FindOption(name)) {
            return option;
        }
    }
    return nullptr;
}

} // namespace Varneth::Tools::q5t
