// SPDX-License-Identifier: MIT
#include "PrintedChart.h"

#include "TableGeometry.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <set>
#include <sstream>

namespace q5sim {

namespace {

// Edges closer than this (millimetres) touch rather than overlap.
constexpr double Slack = 1e-6;
// The lookup grid has at most about this many cells, whatever the paper and patch sizes.
constexpr double MaximumCells = 65536.0;
constexpr double Pi = 3.14159265358979323846;

using Box = PrintedChart::Box;

bool Positive(double v) {
    return std::isfinite(v) && v > 0.0;
}

// Patches and marks are named counting from 1, as a layout file counts them.
std::string Name(const PrintedChart::Description& d, int item) {
    const size_t patches = d.patches.size();
    return size_t(item) < patches ? "patch " + std::to_string(item + 1)
                                  : "mark " + std::to_string(size_t(item) - patches + 1);
}

std::string Millimetres(double x, double y) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // To 0.1 mm, and never "-0.0".
    const auto tenth = [](double v) { return std::round(v * 10.0) / 10.0 + 0.0; };
    out << std::fixed << std::setprecision(1) << "(" << tenth(x) << ", " << tenth(y) << ") mm";
    return out.str();
}

// Separating axes: two convex quadrilaterals overlap unless some edge direction of one
// separates their projections.
bool Overlap(const std::array<std::array<double, 2>, 4>& a,
             const std::array<std::array<double, 2>, 4>& b) {
    for (const auto* shape : {&a, &b}) {
        for (size_t i = 0; i < 4; ++i) {
            const auto& p = (*shape)[i];
            const auto& q = (*shape)[(i + 1) % 4];
            const double nx = q[1] - p[1];
            const double ny = p[0] - q[0];
            double minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
            for (const auto& v : a) {
                minA = std::min(minA, v[0] * nx + v[1] * ny);
                maxA = std::max(maxA, v[0] * nx + v[1] * ny);
            }
            for (const auto& v : b) {
                minB = std::min(minB, v[0] * nx + v[1] * ny);
                maxB = std::max(maxB, v[0] * nx + v[1] * ny);
            }
            if (maxA <= minB || maxB <= minA)
                return false;
        }
    }
    return true;
}

} // namespace

std::vector<Box> PrintedChart::Boxes(const Description& d) {
    std::vector<Box> boxes;
    for (size_t i = 0; i < d.patches.size(); ++i) {
        const Patch& p = d.patches[i];
        boxes.push_back({p.x - d.patchWidth / 2, p.y - d.patchHeight / 2, p.x + d.patchWidth / 2,
                         p.y + d.patchHeight / 2, int(i)});
    }
    // A mark printed exactly where an earlier one is adds nothing to the sheet: it is
    // printed once (a chart of one strip has its third corner mark on its first).
    std::set<std::array<double, 4>> printed;
    for (size_t i = 0; i < d.marks.size(); ++i) {
        const Mark& m = d.marks[i];
        if (std::isfinite(m.x) && std::isfinite(m.y) &&
            !printed.insert({m.x, m.y, m.size, m.line}).second)
            continue;
        const int item = int(d.patches.size() + i);
        boxes.push_back(
            {m.x - m.size / 2, m.y - m.line / 2, m.x + m.size / 2, m.y + m.line / 2, item});
        boxes.push_back(
            {m.x - m.line / 2, m.y - m.size / 2, m.x + m.line / 2, m.y + m.size / 2, item});
    }
    return boxes;
}

bool PrintedChart::Check(const Description& d, std::string& why) {
    if (!Printer::IsSpace(int(d.space))) {
        why = "no such device space";
        return false;
    }
    if (!Positive(d.paperWidth) || !Positive(d.paperHeight)) {
        why = "the paper's width and height must be positive";
        return false;
    }
    if (!Positive(d.patchWidth) || !Positive(d.patchHeight)) {
        why = "the patch width and height must be positive";
        return false;
    }
    const int channels = Printer::Channels(d.space);
    for (size_t i = 0; i < d.patches.size(); ++i) {
        for (int c = 0; c < channels; ++c) {
            const double v = d.patches[i].values[size_t(c)];
            if (!(v >= 0.0 && v <= 100.0)) {
                why = "patch " + std::to_string(i + 1) + ": device values must lie in 0 to 100";
                return false;
            }
        }
    }
    for (size_t i = 0; i < d.marks.size(); ++i) {
        if (!Positive(d.marks[i].size) || !Positive(d.marks[i].line) ||
            d.marks[i].line > d.marks[i].size) {
            why = "mark " + std::to_string(i + 1) +
                  ": its bars must have a positive length and be no thicker than long";
            return false;
        }
    }
    std::vector<Box> boxes = Boxes(d);
    for (const Box& b : boxes) {
        if (!(b.left >= -Slack && b.top >= -Slack && b.right <= d.paperWidth + Slack &&
              b.bottom <= d.paperHeight + Slack)) {
            why = Name(d, b.item) + " at " +
                  Millimetres((b.left + b.right) / 2, (b.top + b.bottom) / 2) +
                  " is not wholly on the paper";
            return false;
        }
    }
    // A sweep along x: only boxes still open at a box's left edge can overlap it.
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
        return a.left < b.left || (a.left == b.left && a.item < b.item);
    });
    std::vector<const Box*> open;
    for (const Box& b : boxes) {
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [&](const Box* o) { return o->right <= b.left + Slack; }),
                   open.end());
        for (const Box* o : open) {
            if (o->item != b.item && o->top < b.bottom - Slack && b.top < o->bottom - Slack) {
                const int first = std::min(o->item, b.item);
                const int second = std::max(o->item, b.item);
                why = Name(d, first) + " and " + Name(d, second) + " overlap";
                return false;
            }
        }
        open.push_back(&b);
    }
    return true;
}

PrintedChart::PrintedChart(Description description) : description_(std::move(description)) {
    spectra_.resize(description_.patches.size());
    for (size_t i = 0; i < spectra_.size(); ++i)
        Printer::Print(description_.space, description_.patches[i].values.data(), spectra_[i]);
    double black[4];
    Printer::Black(description_.space, black);
    Printer::Print(description_.space, black, markSpectrum_);
    BuildIndex();
}

void PrintedChart::BuildIndex() {
    const Description& d = description_;
    const double area = d.paperWidth * d.paperHeight;
    cellSize_ = std::max({d.patchWidth, d.patchHeight, std::sqrt(area / MaximumCells)});
    cellsX_ = std::max(1, int(std::ceil(d.paperWidth / cellSize_)));
    cellsY_ = std::max(1, int(std::ceil(d.paperHeight / cellSize_)));
    cells_.assign(size_t(cellsX_) * size_t(cellsY_), {});
    boxes_ = Boxes(d);
    for (size_t i = 0; i < boxes_.size(); ++i) {
        const Box& b = boxes_[i];
        const int x0 = std::clamp(int(std::floor(b.left / cellSize_)), 0, cellsX_ - 1);
        const int x1 = std::clamp(int(std::floor(b.right / cellSize_)), 0, cellsX_ - 1);
        const int y0 = std::clamp(int(std::floor(b.top / cellSize_)), 0, cellsY_ - 1);
        const int y1 = std::clamp(int(std::floor(b.bottom / cellSize_)), 0, cellsY_ - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                cells_[size_t(y) * size_t(cellsX_) + size_t(x)].push_back(int(i));
    }
}

int PrintedChart::ItemAt(double cx, double cy) const {
    const int x = std::clamp(int(std::floor(cx / cellSize_)), 0, cellsX_ - 1);
    const int y = std::clamp(int(std::floor(cy / cellSize_)), 0, cellsY_ - 1);
    for (int index : cells_[size_t(y) * size_t(cellsX_) + size_t(x)]) {
        const Box& b = boxes_[size_t(index)];
        if (cx >= b.left && cx < b.right && cy >= b.top && cy < b.bottom)
            return b.item;
    }
    return -1;
}

void PrintedChart::Map(const Placement& at, double cx, double cy, double& x, double& y) {
    const double angle = at.degrees * Pi / 180.0;
    const double c = std::cos(angle) * at.scale;
    const double s = std::sin(angle) * at.scale;
    x = at.x + cx * c - cy * s;
    y = at.y + cx * s + cy * c;
}

void PrintedChart::ChartToTable(double cx, double cy, double& x, double& y) const {
    Map(placement_, cx, cy, x, y);
}

void PrintedChart::TableToChart(double x, double y, double& cx, double& cy) const {
    const double angle = placement_.degrees * Pi / 180.0;
    const double c = std::cos(angle) / placement_.scale;
    const double s = std::sin(angle) / placement_.scale;
    const double dx = x - placement_.x;
    const double dy = y - placement_.y;
    cx = dx * c + dy * s;
    cy = -dx * s + dy * c;
}

const Spectrum* PrintedChart::SpectrumAt(double x, double y) const {
    double cx = 0.0, cy = 0.0;
    TableToChart(x, y, cx, cy);
    if (!(cx >= 0.0 && cy >= 0.0 && cx < description_.paperWidth && cy < description_.paperHeight))
        return nullptr;
    const int item = ItemAt(cx, cy);
    if (item < 0)
        return &Printer::Paper();
    return size_t(item) < spectra_.size() ? &spectra_[size_t(item)] : &markSpectrum_;
}

bool PrintedChart::Place(const Placement& placement, std::string& why) {
    if (!Fits(placement, why))
        return false;
    placement_ = placement;
    return true;
}

bool PrintedChart::Fits(const Placement& placement, std::string& why) const {
    if (!std::isfinite(placement.x) || !std::isfinite(placement.y) ||
        !std::isfinite(placement.degrees) || !(placement.scale >= 0.5 && placement.scale <= 2.0)) {
        why = "a placement needs a finite offset and rotation and a scale of 0.5 to 2";
        return false;
    }
    const auto corners = [&](double l, double t, double r, double b) {
        return TableCorners(placement, l, t, r, b);
    };
    const Description& d = description_;
    constexpr double UnitsPerMm = TableGeometry::UnitsPerMm;
    const double half = TableGeometry::TileHalfWidth / UnitsPerMm;
    const double hx = TableGeometry::HomeX / UnitsPerMm;
    const double hy = TableGeometry::HomeY / UnitsPerMm;
    const Corners tile = {{{hx - half, hy - half},
                           {hx + half, hy - half},
                           {hx + half, hy + half},
                           {hx - half, hy + half}}};
    if (Overlap(corners(0.0, 0.0, d.paperWidth, d.paperHeight), tile)) {
        why = "the paper would cover the white tile";
        return false;
    }
    for (const Box& b : boxes_) {
        if (size_t(b.item) >= d.patches.size())
            break;
        for (const auto& p : corners(b.left, b.top, b.right, b.bottom)) {
            if (p[0] < TableGeometry::MinX / UnitsPerMm - Slack ||
                p[0] > TableGeometry::MaxX / UnitsPerMm + Slack ||
                p[1] < TableGeometry::MinY / UnitsPerMm - Slack ||
                p[1] > TableGeometry::MaxY / UnitsPerMm + Slack) {
                why = Name(d, b.item) + " would lie at " + Millimetres(p[0], p[1]) +
                      ", outside the table's travel";
                return false;
            }
        }
    }
    return true;
}

PrintedChart::Corners PrintedChart::TableCorners(const Placement& at, double l, double t, double r,
                                                 double b) {
    Corners out;
    const double xs[4] = {l, r, r, l};
    const double ys[4] = {t, t, b, b};
    for (size_t i = 0; i < 4; ++i)
        Map(at, xs[i], ys[i], out[i][0], out[i][1]);
    return out;
}

bool PrintedChart::PaperOverlaps(const Placement& placement, const PrintedChart& other) const {
    const Description& mine = description_;
    const Description& theirs = other.description_;
    return Overlap(TableCorners(placement, 0.0, 0.0, mine.paperWidth, mine.paperHeight),
                   TableCorners(other.placement_, 0.0, 0.0, theirs.paperWidth, theirs.paperHeight));
}

} // namespace q5sim
