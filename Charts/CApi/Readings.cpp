// SPDX-License-Identifier: MIT
// q5chart.h: teaching where the sheet lies, and reading the chart.
#include "Charts/CApi/CallGuard.h"
#include "Charts/CApi/CallbackListener.h"
#include "Charts/CApi/CallbackQuestions.h"
#include "Charts/Files/ReplaceFile.h"
#include "Charts/Reading/ChartTeacher.h"
#include "Charts/Reading/LayoutChartReader.h"
#include "Charts/Reading/StripCheck.h"
#include "Charts/Table/TableSession.h"

#include <cmath>
#include <filesystem>

using Varneth::Charts::ChartError;
using Varneth::Charts::LayoutChartReader;
using Varneth::Charts::StripCheck;
using Varneth::Charts::TableSession;
using namespace Varneth::Charts::CApi;

namespace {

LayoutChartReader::Settings ReaderSettings(const Q5ChartReadSettings& given, const char* out) {
    RequireSize(given, "the read settings");
    LayoutChartReader::Settings reader;
    reader.out = out;
    reader.layout = given.layoutName != nullptr ? given.layoutName : "";
    switch (given.mode) {
    case Q5CHART_READ_WHOLE:
        reader.mode = LayoutChartReader::Mode::Whole;
        break;
    case Q5CHART_READ_RESUME:
        reader.mode = LayoutChartReader::Mode::Resume;
        break;
    case Q5CHART_READ_FROM_STRIP:
        reader.mode = LayoutChartReader::Mode::FromStrip;
        reader.firstStrip = given.firstStrip;
        break;
    case Q5CHART_READ_STRIPS:
        reader.mode = LayoutChartReader::Mode::Strips;
        if (given.stripCount < 0 || (given.stripCount > 0 && given.strips == nullptr)) {
            throw ChartError(ChartError::Kind::Parameter,
                             "the strips to read again are a list of stripCount strips");
        }
        reader.strips.assign(given.strips, given.strips + given.stripCount);
        break;
    default:
        throw ChartError(ChartError::Kind::Parameter,
                         "the read mode " + std::to_string(given.mode) + " is none of q5chart.h's");
    }
    if (given.retries < 0 || given.retries > 100) {
        throw ChartError(ChartError::Kind::Setting,
                         "the retries run from 0 to 100, not " + std::to_string(given.retries));
    }
    if (!(given.checkLimit >= 0.0) || !std::isfinite(given.checkLimit)) {
        throw ChartError(ChartError::Kind::Setting, "the check limit is a dE00 of at least 0");
    }
    reader.force = given.force != 0;
    reader.calibrate = given.calibrate != 0;
    reader.retries = given.retries;
    reader.strict = given.strict != 0;
    return reader;
}

} // namespace

extern "C" {

Q5CHART_API Q5ChartPlacement* Q5CHART_CALL q5chart_teach(Q5ChartContext* context,
                                                         Q5ChartDriver* driver,
                                                         const Q5ChartLayout* layout,
                                                         const Q5ChartTeachCallbacks* callbacks) {
    Q5ChartPlacement* taught = nullptr;
    Guarded(context, [&] {
        Require(driver, "the driver");
        Require(layout, "the layout");
        if (callbacks != nullptr) {
            RequireSize(*callbacks, "the teaching callbacks");
        }
        TableSession session(driver->functions, &context->interrupt);
        session.SetUnit(Varneth::Charts::Unit::Millimetre);
        CallbackQuestions questions(callbacks);
        const auto points =
            Varneth::Charts::ChartTeacher::Teach(session, layout->layout, questions);
        const auto placement = Varneth::Charts::ChartPlacement::FromTaught(layout->layout, points);
        // The sheet taught is the layout's and lies where the points say; a note (nothing
        // could be checked) has no way to the host here, and the read checks again.
        Varneth::Charts::ChartTeacher::Confirm(
            session, layout->layout, placement,
            layout->path.empty() ? std::string("the layout")
                                 : std::filesystem::path(layout->path).filename().string());
        taught = new Q5ChartPlacement{placement};
    });
    return taught;
}

Q5CHART_API void Q5CHART_CALL q5chart_read_settings_default(Q5ChartReadSettings* settings) {
    if (settings == nullptr) {
        return;
    }
    const LayoutChartReader::Settings reader;
    *settings = Q5ChartReadSettings{};
    settings->size = sizeof(Q5ChartReadSettings);
    settings->mode = Q5CHART_READ_WHOLE;
    settings->calibrate = reader.calibrate ? 1 : 0;
    settings->retries = reader.retries;
    settings->strict = reader.strict ? 1 : 0;
    settings->checkLimit = StripCheck::DefaultLimit;
}

Q5CHART_API int Q5CHART_CALL q5chart_read(Q5ChartContext* context, Q5ChartDriver* driver,
                                          const Q5ChartLayout* layout,
                                          const Q5ChartPlacement* placement, const char* out,
                                          const Q5ChartReadSettings* settings) {
    return Guarded(context, [&] {
        Require(driver, "the driver");
        Require(layout, "the layout");
        Require(placement, "the placement");
        Require(out, "the measurement file");
        Q5ChartReadSettings defaults;
        q5chart_read_settings_default(&defaults);
        const Q5ChartReadSettings& given = settings != nullptr ? *settings : defaults;
        LayoutChartReader::Settings reader = ReaderSettings(given, out);
        // A sheet of several: the measurement file gathers every sheet of its chart.
        reader.chart = layout->chart->Count() > 1 ? layout->chart.get() : nullptr;
        const std::string reference = given.reference != nullptr ? given.reference : "";
        const StripCheck check(reference.empty() ? StripCheck::FromLayout(layout->layout)
                                                 : StripCheck::FromReference(reference),
                               given.checkLimit);
        for (const auto& [input, what] :
             {std::pair{layout->path, "layout"}, std::pair{reference, "reference"}}) {
            if (!input.empty()) {
                Varneth::Charts::RefuseToOverwrite(out, "measurement file", input, what);
            }
        }
        TableSession session(driver->functions, &context->interrupt);
        CallbackListener listener(given);
        LayoutChartReader(session, layout->layout, placement->placement, check, reader, listener)
            .Run();
    });
}

} // extern "C"
