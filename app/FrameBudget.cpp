/*
 * Splits each pass into back-to-back intervals of wall time and reports them as a Markdown table.
 * Each mark charges the time since the previous one to its step and moves the shared start time
 * on, so a pass's entries add up to its whole length. Ending the pass stores those entries, which
 * the table later reads; times stay in seconds until its rows are printed.
 */
#include "app/FrameBudget.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

double now()
{
    // The steady clock never runs backwards, so no interval comes out negative.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

const char* frameStepName(FrameStep step)
{
    switch (step) {
    case FrameStep::Events:
        return "event polling";
    case FrameStep::Logic:
        return "game logic";
    case FrameStep::Scene:
        return "scene";
    case FrameStep::Blur:
        return "blur";
    case FrameStep::Composite:
        return "composite";
    case FrameStep::Upscale:
        return "upscale";
    case FrameStep::Hud:
        return "HUD";
    case FrameStep::Present:
        return "swap and present";
    case FrameStep::Physics:
        return "physics steps";
    case FrameStep::Other:
        break;
    }
    return "other";
}

void FrameBudget::beginFrame()
{
    current.fill(0.0);
    last = now();
}

void FrameBudget::mark(FrameStep step)
{
    glFinish();
    const double t = now();
    // Added, not assigned: a step marked twice in one pass keeps both intervals.
    current[static_cast<size_t>(step)] += t - last;
    last = t;
}

void FrameBudget::endFrame()
{
    const double t = now();
    current[static_cast<size_t>(FrameStep::Other)] += t - last;
    frames.push_back(current);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // With 10 values, p = 50 gives rank 5 (index 4) and p = 95 gives 9.5, rounded up to rank 10
    // (index 9).
    const double rank = std::ceil(p / 100.0 * static_cast<double>(values.size()));
    // p = 0 gives rank 0; raising it to 1 keeps the unsigned index from wrapping.
    const size_t index = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
    return values[index];
}

std::string budgetTable(const FrameBudget& budget)
{
    std::string table = "| Step | Median ms | Mean ms | 95th percentile ms | Share of the mean |\n"
                        "|---|---|---|---|---|\n";
    // Returning here also keeps the means below from dividing by zero.
    if (budget.frames.empty())
        return table;
    std::vector<double> totals(budget.frames.size(), 0.0);
    for (size_t f = 0; f < budget.frames.size(); ++f)
        for (double seconds : budget.frames[f])
            totals[f] += seconds;
    double meanTotal = 0.0;
    for (double t : totals)
        meanTotal += t;
    meanTotal /= static_cast<double>(totals.size());
    char line[160];
    for (int s = 0; s < frameStepCount; ++s) {
        std::vector<double> values;
        double mean = 0.0;
        for (const auto& frame : budget.frames) {
            values.push_back(frame[static_cast<size_t>(s)]);
            mean += frame[static_cast<size_t>(s)];
        }
        mean /= static_cast<double>(values.size());
        std::snprintf(line, sizeof line, "| %s | %.1f | %.1f | %.1f | %.0f %% |\n", frameStepName(FrameStep(s)),
                      1e3 * percentile(values, 50), 1e3 * mean, 1e3 * percentile(values, 95),
                      meanTotal > 0 ? 100.0 * mean / meanTotal : 0.0);
        table += line;
    }
    // Percentiles come from whole-pass totals, since the steps' medians need not add up to the
    // pass's median.
    std::snprintf(line, sizeof line, "| whole pass | %.1f | %.1f | %.1f | 100 %% |\n", 1e3 * percentile(totals, 50),
                  1e3 * meanTotal, 1e3 * percentile(totals, 95));
    table += line;
    return table;
}
