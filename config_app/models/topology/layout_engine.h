#pragma once

#include "topology/layout_placement.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

// Automatic layout of the topology graph, run one step per timer tick so the
// user sees the nodes move, or to the end at once (runToStable). Every run
// ends after a bounded number of steps, whatever the input.
//
// Steps: a global placement from the hop distances (pivot scaling, then stress
// reduction spread over ticks by a fixed amount of work each), which keeps the
// shape of a mesh; end devices hung on their parents in free directions;
// force-directed steps after Fruchterman and Reingold (ideal length 50,
// cooling 0.9 per step) that smooth the drawing, starting at a few pixels only
// so they do not undo the placement; nodes moved one at a time where their
// links cross fewer others; then the drawing is fitted into the window with a
// 40-pixel margin, never squeezed below readable links, and eased there.
// Components that are not linked to each other are laid out apart and placed
// side by side.
class LayoutEngine {
public:
    static constexpr double kIdealLength = 50.0;
    static constexpr double kCooling = 0.9;
    static constexpr double kMargin = 40.0;
    // Node centres at least this far apart: two circles of radius 18 and a gap.
    static constexpr double kNodeSpacing = 42.0;
    // The fitted drawing keeps its typical link at least this long, so that a
    // link shows between two circles of radius 18 with room for its LQI.
    static constexpr double kReadableLength = 90.0;
    static constexpr int kMaxSteps = 400;
    static constexpr double kSmoothingTemperature = kIdealLength / 5;

    enum class Phase { Placement, Stress, Forces, Fitting, Done };

    struct Options {
        // The force-directed steps alone, from the window height down, as the
        // original tool ran them (no global placement, no untangling): for
        // comparison in the benchmark.
        bool plainForces = false;
    };

    // `start`: the vertices' current positions; `links`: pairs of vertex
    // indices (either order, repeats allowed); `window`: the area to fit into.
    LayoutEngine(std::vector<QPointF> start, const std::vector<std::pair<int, int>>& links, const QRectF& window,
        uint32_t seed, Options options);
    LayoutEngine(
        std::vector<QPointF> start, const std::vector<std::pair<int, int>>& links, const QRectF& window, uint32_t seed);
    ~LayoutEngine();

    // One tick; true once the layout has ended.
    bool step();
    void runToStable();

    bool finished() const { return m_phase == Phase::Done; }
    Phase phase() const { return m_phase; }
    int stepCount() const { return m_steps; }
    const std::vector<QPointF>& positions() const { return m_points; }

private:
    struct Component;

    void place();
    void reduceStressSlice();
    void forceStep();
    void beginFitting();
    void fitStep();
    void packAll();
    double minimumScale() const;

    std::vector<QPointF> m_points;
    Adjacency m_adjacency;
    std::vector<std::pair<int, int>> m_links; // each link once, lower index first
    std::vector<std::unique_ptr<Component>> m_components;
    QRectF m_window;
    Options m_options;
    std::mt19937 m_random;
    Phase m_phase = Phase::Placement;
    double m_temperature = 0;
    std::vector<QPointF> m_targets;
    int m_steps = 0;
    int m_fitSteps = 0;
};
