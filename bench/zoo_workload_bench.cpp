// The zoo workload: the engine's share of a zoo's frame, fixed so that figures compare across changes. A flat
// 60 m x 60 m walkable plane with 20 solid 2 m boxes on distinct random 2 m cells (seed 42) and six 8 x 8 x 4
// m trigger volumes; N visitors (capsules with kinematic bodies) walk at 3 m/s along their navmesh path's
// corners, without crowd steering, to a random point within 3 m of a random volume's centre, stand 2 s and
// choose again; each volume counts enters and exits. Fixed 1/60 s steps: 120 frames of warm-up, then one
// measured frame per iteration, 1,200 of them. The time per iteration is the microseconds per frame; the
// counters give the enter and exit counts and the heap allocations per frame.
#include "allocation_counter.h"
#include "level/level_file.h"
#include "navigation/navigation_system.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/time_step.h"
#include "platform/type_builder.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tz {

constexpr float kWalkSpeed = 3.0f; // [Units: m/s]
constexpr float kStandSeconds = 2.0f;
constexpr float kGoalSpread = 3.0f; // [Units: m] around a volume's centre
constexpr glm::vec3 kVolumeCentres[] = {{-20, 2, -10}, {0, 2, -10}, {20, 2, -10},
                                        {-20, 2, 10},  {0, 2, 10},  {20, 2, 10}};

/// A visitor of the workload: walks its path's corners, stands, chooses again.
class ZooWalker final : public Behaviour {
    TZ_COMPONENT(ZooWalker)
  public:
    void started() override {
        path_.reserve(kPathCapacity);
        chooseAgain();
    }

    /// Delayed call "chooseAgain": a new goal near a random volume.
    void chooseAgain() {
        const NavMesh* mesh = gameObject()->scene().service<NavigationSystem>().mesh();
        if (!mesh)
            return;
        const glm::vec3 centre = kVolumeCentres[random().range(0, 6)];
        const float angle = random().range(0.0f, glm::radians(360.0f));
        const float distance = random().range(0.0f, kGoalSpread);
        const glm::vec3 goal{centre.x + distance * std::cos(angle), 0, centre.z + distance * std::sin(angle)};
        mesh->findPath(gameObject()->position(), goal, path_);
        next_ = 1;
        walking_ = true;
    }

    void tick() override {
        if (!walking_)
            return;
        glm::vec3 here = gameObject()->position();
        float step = kWalkSpeed * gameObject()->scene().deltaTime();
        while (next_ < path_.size()) {
            const glm::vec3 to = path_[next_];
            const float left = glm::distance(here, to);
            if (left > step) {
                here += (to - here) * (step / left);
                break;
            }
            here = to;
            step -= left;
            ++next_;
        }
        gameObject()->setPosition(here);
        if (next_ >= path_.size()) {
            walking_ = false;
            invoke("chooseAgain", kStandSeconds);
        }
    }

  private:
    // A path across the plane turns round a few boxes: room for it up front, so that walking needs no memory.
    static constexpr std::size_t kPathCapacity = 32;
    std::vector<glm::vec3> path_;
    size_t next_ = 0;
    bool walking_ = false;
};

/// Counts what enters and leaves the volume it sits on.
class VolumeCounter final : public Behaviour {
    TZ_COMPONENT(VolumeCounter)
  public:
    static inline long enters = 0, exits = 0;
    void triggerEnter(GameObject&) override { ++enters; }
    void triggerExit(GameObject&) override { ++exits; }
};

TZ_REGISTER_TYPE(ZooWalker, TZ_METHOD(chooseAgain))
TZ_REGISTER_TYPE(VolumeCounter)

namespace {

using nlohmann::json;

json box(const std::string& id, glm::vec3 at, glm::vec3 size, const json& extra = json::array(),
         bool trigger = false) {
    json components =
        json::array({{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}, {"isTrigger", trigger}}});
    for (const json& c : extra)
        components.push_back(c);
    return {{"id", id}, {"position", {at.x, at.y, at.z}}, {"components", components}};
}

/// The workload's level with `visitors` walkers standing on random free cells.
json workload(int visitors) {
    json objects = json::array();
    objects.push_back({{"id", "ground"},
                       {"position", {0, -0.5, 0}},
                       {"components", {{{"type", "NavSurface"}, {"size", {60, 1, 60}}}}}});
    std::mt19937 cells(42);
    std::uniform_int_distribution<int> cell(0, 29);
    std::set<std::pair<int, int>> taken;
    while (taken.size() < 20) {
        const std::pair<int, int> c{cell(cells), cell(cells)};
        if (!taken.insert(c).second)
            continue;
        const glm::vec3 at{-29.0f + 2.0f * static_cast<float>(c.first), 1.0f,
                           -29.0f + 2.0f * static_cast<float>(c.second)};
        objects.push_back(box("box" + std::to_string(taken.size()), at, glm::vec3(2.0f)));
    }
    for (size_t i = 0; i < std::size(kVolumeCentres); ++i)
        objects.push_back(box("volume" + std::to_string(i), kVolumeCentres[i], {8, 4, 8},
                              json::array({{{"type", "VolumeCounter"}}}), true));
    std::uniform_real_distribution<float> place(-28.0f, 28.0f);
    for (int i = 0; i < visitors; ++i) {
        std::pair<int, int> c;
        glm::vec3 at;
        do {
            at = {place(cells), 0.0f, place(cells)};
            c = {static_cast<int>((at.x + 30.0f) / 2.0f), static_cast<int>((at.z + 30.0f) / 2.0f)};
        } while (taken.count(c) != 0);
        objects.push_back(
            {{"id", "visitor" + std::to_string(i)},
             {"position", {at.x, at.y, at.z}},
             {"components",
              {{{"type", "Rigidbody"}, {"kind", "Kinematic"}},
               {{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.2}, {"center", {0, 0.6, 0}}},
               {{"type", "ZooWalker"}}}}});
    }
    return {{"name", "zoo-workload"}, {"objects", objects}};
}

void BM_ZooWorkload(benchmark::State& state) {
    const int visitors = static_cast<int>(state.range(0));
    Engine engine(Prefs::inMemory(), 42,
                  std::make_unique<SceneManager>(std::filesystem::path(TIDYZOO_ASSETS_DIR) / "scenes"));
    auto document = parseLevelText(workload(visitors).dump(), "zoo-workload.json");
    if (!document) {
        state.SkipWithError(document.error().c_str());
        return;
    }
    auto scene = buildLevel(*document, "zoo-workload");
    if (!scene) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    (*scene)->activate();
    for (int i = 0; i < 120; ++i)
        engine.frame(**scene, kFixedStep);
    VolumeCounter::enters = VolumeCounter::exits = 0;
    const std::size_t allocationsBefore = bench::allocations.load();
    for ([[maybe_unused]] auto _ : state)
        engine.frame(**scene, kFixedStep);
    // Counted before the counters below, whose entries are memory of their own.
    const std::size_t allocations = bench::allocations.load() - allocationsBefore;
    state.counters["enters"] = static_cast<double>(VolumeCounter::enters);
    state.counters["exits"] = static_cast<double>(VolumeCounter::exits);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ZooWorkload)->Arg(50)->Arg(500)->Iterations(1200)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tz
