/*
 * Draws the recorded runs as one PNG: a legend on top, then a panel per run, stacked in order.
 * Write sizes the canvas from the number of runs, loads the font, and works out one set of scales
 * over all runs before any panel is drawn, so that heights and times can be compared between
 * panels. Each panel maps its samples through those scales with two small functions.
 */
#include "app/TimelinePlot.h"

#include "app/PlotCanvas.h"
#include "platform/gl/FontAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using platform::Result;

namespace {

constexpr int kWidth = 1000;
constexpr int kLegendHeight = 56;
// With the margins below, the plot area is 860 pixels wide and 172 high.
constexpr int kPanelHeight = 280;
// The plot area inside a panel.
constexpr int kLeft = 70, kRight = kWidth - 70, kTop = 62, kBottom = kPanelHeight - 46;
constexpr float kSmall = 13.0f, kNormal = 15.0f, kTitle = 17.0f;

constexpr PlotColour kInk{30, 30, 40}, kGrid{228, 228, 232}, kAxis{120, 120, 130};
constexpr PlotColour kHealth{215, 40, 40}, kEnemies{235, 140, 15}, kBoss{140, 50, 190}, kLevelUp{40, 90, 220};
constexpr PlotColour kWin{40, 170, 70}, kLose{215, 40, 40}, kUnfinished{150, 150, 150};

// A tick step of 1, 2 or 5 times a power of ten giving about `ticks` steps up to `top`.
double NiceStep(double top, int ticks) {
    // The lower bound keeps the logarithm away from zero. For a top of 47 and 4 ticks, raw is
    // 11.75 and the power 10; 10 is too small, so the step is 20.
    const double raw = std::max(top, 1e-9) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0})
        if (raw <= m * power)
            return m * power;
    // Reached when raw is over five times the power: 7 gives a step of 10.
    return 10.0 * power;
}

// The axis's top: `top` rounded up to a whole step (at least one step).
double AxisTop(double top, double step) {
    // A top of 47 with a step of 20 gives 60. The small subtraction keeps a quotient that rounding
    // left a hair above a whole number from adding an extra step.
    return std::max(step, std::ceil(top / step - 1e-9) * step);
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// For each axis, the value at its far end and the distance between ticks.
struct Scales {
    double seconds, secondsStep;
    double health, healthStep;
    double enemies, enemiesStep;
};

Scales SharedScales(const std::vector<RunRecord> &runs) {
    // Starting from 1 keeps every axis above zero, as the panels divide by these values, even when
    // there are no runs or samples.
    double seconds = 1.0, health = 1.0, enemies = 1.0;
    for (const RunRecord &run : runs) {
        for (const RunSample &s : run.samples) {
            seconds = std::max(seconds, static_cast<double>(s.gameSeconds));
            health = std::max(health, static_cast<double>(s.health));
            enemies = std::max(enemies, static_cast<double>(s.enemies));
        }
        // The run goes on a little after its last sample, so its full length counts too. A run
        // without samples is passed over, since its panel draws no curves.
        if (!run.samples.empty())
            seconds = std::max(seconds, run.gameSeconds);
    }
    Scales scales{};
    scales.secondsStep = NiceStep(seconds, 10);
    scales.seconds = AxisTop(seconds, scales.secondsStep);
    scales.healthStep = NiceStep(health, 4);
    scales.health = AxisTop(health, scales.healthStep);
    // Whole enemies only.
    scales.enemiesStep = std::max(1.0, NiceStep(enemies, 4));
    scales.enemies = AxisTop(enemies, scales.enemiesStep);
    return scales;
}

PlotColour ResultColour(const std::string &result) {
    return result == "win" ? kWin : result == "lose" ? kLose : kUnfinished;
}

void DrawLegend(PlotCanvas &canvas) {
    canvas.Text(kLeft, 24, "Bot runs over game time (one scale for every run)", kTitle, kInk);
    float x = kLeft;
    const float y = 46;
    // Draws one swatch with its label and moves x past it, so entries are laid out by their
    // measured width and their order here is their order on the page.
    auto entry = [&](const char *label, PlotColour colour, bool dashed, bool mark) {
        if (mark) {
            canvas.Line(x + 10, y - 12, x + 10, y, colour, 3);
        } else if (dashed) {
            canvas.DashedLine(x, y - 5, x + 24, y - 5, colour, 5);
        } else {
            canvas.Line(x, y - 5, x + 24, y - 5, colour, 2);
        }
        canvas.Text(x + 30, y, label, kNormal, kInk);
        x += 30 + canvas.TextWidth(label, kNormal) + 28;
    };
    entry("health (HP, left axis)", kHealth, false, false);
    entry("enemies alive (right axis)", kEnemies, false, false);
    entry("boss arrives", kBoss, true, false);
    entry("level-up (level reached)", kLevelUp, false, true);
}

std::string PanelTitle(std::size_t index, const RunRecord &run) {
    char text[200];
    std::snprintf(text, sizeof text, "Run %zu: level %d, %s after %.0f s, %d kills, %d money, player level %d",
                  index + 1, run.level, run.result.c_str(), run.gameSeconds, run.kills, run.runMoney, run.playerLevel);
    return text;
}

void DrawPanel(PlotCanvas &canvas, std::size_t index, const RunRecord &run, const Scales &scales) {
    // Panels are stacked below the legend: index 2 starts at 56 + 2 * 280 = 616.
    const int top = kLegendHeight + static_cast<int>(index) * kPanelHeight;
    const float plotTop = static_cast<float>(top + kTop), plotBottom = static_cast<float>(top + kBottom);
    // Clamped, so a value beyond the axis is drawn at its edge rather than outside the plot.
    auto xOf = [&](double seconds) {
        return static_cast<float>(kLeft + (kRight - kLeft) * std::clamp(seconds / scales.seconds, 0.0, 1.0));
    };
    // Canvas y grows downwards, so 0 lies on the bottom edge: a health of 50 on an axis up to 100
    // is drawn 86 pixels above it. Negative values are drawn as 0.
    auto yOf = [&](double value, double axisTop) {
        return static_cast<float>(plotBottom - (plotBottom - plotTop) * std::clamp(value / axisTop, 0.0, 1.0));
    };

    canvas.FillBox(0, top, kWidth, top + 1, kAxis);
    canvas.FillBox(kLeft, top + 14, kLeft + 14, top + 28, ResultColour(run.result));
    canvas.Text(kLeft + 22, top + 27, PanelTitle(index, run), kTitle, kInk);

    // Grid and the two value axes, one tick row shared (the health axis's).
    for (double v = 0.0; v <= scales.health + 1e-9; v += scales.healthStep) {
        const float y = yOf(v, scales.health);
        canvas.Line(kLeft, y, kRight, y, kGrid);
        canvas.Text(kLeft - 8, y + 5, Number(v), kSmall, kHealth, PlotCanvas::Align::Right);
    }
    // Labels only, without grid lines: this axis has its own step, so its ticks may fall between
    // the health axis's lines. The small tolerance in these loops keeps the top tick when repeated
    // addition overshoots slightly.
    for (double v = 0.0; v <= scales.enemies + 1e-9; v += scales.enemiesStep)
        canvas.Text(kRight + 8, yOf(v, scales.enemies) + 5, Number(v), kSmall, kEnemies);
    canvas.Text(kLeft - 8, plotTop - 10, "HP", kSmall, kHealth, PlotCanvas::Align::Right);
    canvas.Text(kRight + 8, plotTop - 10, "enemies", kSmall, kEnemies);
    canvas.Line(kLeft, plotTop, kLeft, plotBottom, kAxis);
    canvas.Line(kRight, plotTop, kRight, plotBottom, kAxis);
    canvas.Line(kLeft, plotBottom, kRight, plotBottom, kAxis);

    // The time axis.
    for (double s = 0.0; s <= scales.seconds + 1e-9; s += scales.secondsStep) {
        const float x = xOf(s);
        canvas.Line(x, plotBottom, x, plotBottom + 5, kAxis);
        canvas.Text(x, plotBottom + 20, Number(s), kSmall, kInk, PlotCanvas::Align::Centre);
    }
    canvas.Text((kLeft + kRight) * 0.5f, plotBottom + 38, "game time (s)", kSmall, kInk, PlotCanvas::Align::Centre);

    // Comes after the axes, so the panel keeps its frame; the boss and level-up marks are left out
    // as well.
    if (run.samples.empty()) {
        canvas.Text((kLeft + kRight) * 0.5f, (plotTop + plotBottom) * 0.5f, "no samples", kNormal, kAxis,
                    PlotCanvas::Align::Centre);
        return;
    }
    // Each step joins two neighbouring samples, so a single sample draws no line. Health is drawn
    // after enemies and covers them where they cross.
    for (std::size_t i = 1; i < run.samples.size(); ++i) {
        const RunSample &a = run.samples[i - 1], &b = run.samples[i];
        canvas.Line(xOf(a.gameSeconds), yOf(a.enemies, scales.enemies), xOf(b.gameSeconds),
                    yOf(b.enemies, scales.enemies), kEnemies, 2);
        canvas.Line(xOf(a.gameSeconds), yOf(a.health, scales.health), xOf(b.gameSeconds), yOf(b.health, scales.health),
                    kHealth, 2);
    }
    if (run.bossSpawned) {
        const float x = xOf(run.bossSeconds);
        canvas.DashedLine(x, plotTop, x, plotBottom, kBoss);
        canvas.Text(x + 5, plotBottom - 8, "boss", kSmall, kBoss);
    }
    // Level-ups hang from the top edge; a number that would overlap the last one drawn is left out.
    float lastLabelRight = -1e9f;
    for (std::size_t i = 0; i < run.levelUpSeconds.size(); ++i) {
        const float x = xOf(run.levelUpSeconds[i]);
        canvas.Line(x, plotTop, x, plotTop + 10, kLevelUp, 3);
        // The list starts with level 2, so entry 0 is labelled 2.
        const std::string level = std::to_string(i + 2);
        const float width = canvas.TextWidth(level, kSmall);
        // With labels 8 wide, one at x = 100 ends at 104; the next is skipped at 108, as it would
        // begin at 104, but drawn at 111, where it begins at 107. The tick itself is drawn either
        // way.
        if (x - width * 0.5f > lastLabelRight + 2.0f) {
            canvas.Text(x, plotTop - 4, level, kSmall, kLevelUp, PlotCanvas::Align::Centre);
            lastLabelRight = x + width * 0.5f;
        }
    }
}

} // namespace

Result<void> TimelinePlot::Write(const std::vector<RunRecord> &runs, const std::string &path) {
    // At least one panel's height, so that the "no runs" message has room.
    const int panels = std::max<int>(1, static_cast<int>(runs.size()));
    PlotCanvas canvas(kWidth, kLegendHeight + panels * kPanelHeight);
    // Loaded before anything is drawn, since the legend already measures and draws text; a failure
    // is returned and no image is written.
    if (Result<void> font = canvas.LoadFont(platform::kRegularFontPath); !font)
        return font.Fault();
    DrawLegend(canvas);
    const Scales scales = SharedScales(runs);
    for (std::size_t i = 0; i < runs.size(); ++i)
        DrawPanel(canvas, i, runs[i], scales);
    if (runs.empty())
        canvas.Text(kWidth * 0.5f, kLegendHeight + kPanelHeight * 0.5f, "no runs", kNormal, kAxis,
                    PlotCanvas::Align::Centre);
    return canvas.WritePng(path);
}
