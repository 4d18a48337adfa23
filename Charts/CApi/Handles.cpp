// SPDX-License-Identifier: MIT
#include "Charts/CApi/Handles.h"

#include "Charts/Pictures/ChartPicture.h"

Q5ChartLayout::Q5ChartLayout(Varneth::Charts::ChartLayout made, std::string file)
    : Q5ChartLayout(std::make_shared<const Varneth::Charts::ChartSheets>(std::move(made)), 1,
                    std::move(file)) {}

Q5ChartLayout::Q5ChartLayout(std::shared_ptr<const Varneth::Charts::ChartSheets> whole, int number,
                             std::string file)
    : chart(std::move(whole)), layout(chart->Sheet(number)), path(std::move(file)),
      extension(Varneth::Charts::ChartPicture::Extension(layout.Space())) {
    const auto patches = layout.TeachingPatches();
    for (std::size_t i = 0; i < patches.size(); ++i) {
        teaching[i] = patches[i]->Location();
    }
    for (const Varneth::Charts::ChartPatch& patch : layout.Patches()) {
        locations.push_back(patch.Location());
    }
}
