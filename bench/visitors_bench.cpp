// Visitors: the cost of one frame of the visitor logic (every visitor's tick, the pool's releases and the
// crowd steering them) with hundreds of visitors out on a 100 m zoo of ten cages. Run from the release
// build; the figure to keep an eye on is the time per frame at 500 visitors (a frame lasts 16.7 ms).
#include "frame/StoredKeys.h"
#include "level/level_file.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"
#include "platform/time_step.h"
#include "visitors/CustomerManager.h"
#include "visitors/CustomerPetrol.h"

#include "support/visitor_template.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace {

using nlohmann::json;

constexpr int kCageColumns = 5, kCageRows = 2;
/// Standing places per cage, in a grid of 10 by 6, 1.5 m apart, in front of the cage.
constexpr int kPlaceColumns = 10, kPlaceRows = 6;
constexpr float kPlaceGap = 1.5f; // [Units: m]

std::string cageName(int i) {
    return "Cage" + std::to_string(i + 1);
}

/// The zoo: a flat 100 m ground, ten cages with 60 standing places each, an exit point on every side, and
/// a pool of `visitors` copies of a visitor like the level's.
json zooLevel(int visitors) {
    json objects = json::array();
    objects.push_back({{"id", "ground"},
                       {"name", "Ground"},
                       {"position", {0, -0.1, 0}},
                       {"components", {{{"type", "NavSurface"}, {"size", {100, 0.2, 100}}}}}});
    json exits = json::array();
    const float sides[4][2] = {{0, -48}, {0, 48}, {-48, 0}, {48, 0}};
    for (int i = 0; i < 4; ++i) {
        const std::string id = "exit" + std::to_string(i);
        objects.push_back({{"id", id},
                           {"name", "HBCustomerEntry_" + std::to_string(i)},
                           {"position", {sides[i][0], 0, sides[i][1]}}});
        exits.push_back(id);
    }
    for (int c = 0; c < kCageColumns * kCageRows; ++c) {
        const float cx = -40.0f + 20.0f * static_cast<float>(c % kCageColumns);
        const float cz = c < kCageColumns ? -30.0f : 30.0f;
        const float front = c < kCageColumns ? 1.0f : -1.0f; // places lie towards the middle of the zoo
        json places = json::array();
        for (int p = 0; p < kPlaceColumns * kPlaceRows; ++p) {
            const std::string id = "cage" + std::to_string(c) + "place" + std::to_string(p);
            const int row = p / kPlaceColumns;
            const float x = cx + (static_cast<float>(p % kPlaceColumns) - 4.5f) * kPlaceGap;
            const float z = cz + front * (4.0f + static_cast<float>(row) * kPlaceGap);
            objects.push_back(
                {{"id", id}, {"name", p == 0 ? "Left_Visitorpos" : "Visitorpos"}, {"position", {x, 0, z}}});
            places.push_back(id);
        }
        objects.push_back({{"id", "cage" + std::to_string(c)},
                           {"name", cageName(c)},
                           {"tag", "Zoo"},
                           {"position", {cx, 0, cz}},
                           {"components", {{{"type", "ZooCageController"}, {"customerPos", places}}}}});
    }
    objects.push_back(tz::test::visitorTemplate());
    objects.push_back({{"id", "pool"}, {"name", "Pool"}});
    objects.push_back({{"id", "manager"},
                       {"name", "CustomerController"},
                       {"components",
                        {{{"type", "CustomerManager"},
                          {"objectToPool", "visitor"},
                          {"amountToPool", visitors},
                          {"parentObject", "pool"},
                          {"customerExitPosList", exits}}}}});
    // Room in the crowd for every visitor: beyond it a released visitor would stand, not walk.
    return {{"settings", {{"navigation", {{"maxAgents", visitors}}}}}, {"objects", objects}};
}

/// Frames of the visitor logic with `state.range(0)` visitors released at once; each frame also releases one
/// more if a copy is free, so the crowd stays full while visitors come and go.
void BM_VisitorFrame(benchmark::State& state) {
    const int visitors = static_cast<int>(state.range(0));
    tz::Engine engine(tz::Prefs::inMemory(), 7,
                      std::make_unique<tz::SceneManager>(TIDYZOO_ASSETS_DIR "/scenes"));
    engine.prefs().setInt(tz::keys::TutorialDone.name, 1); // visitors pay and move on by themselves
    for (int c = 0; c < kCageColumns * kCageRows; ++c)
        engine.prefs().setInt(cageName(c), 1);
    auto document = tz::parseLevelText(zooLevel(visitors).dump(), "visitors_bench");
    if (!document) {
        state.SkipWithError(document.error().c_str());
        return;
    }
    auto scene = tz::buildLevel(*document, "visitors_bench");
    if (!scene) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    tz::Scene& zoo = **scene;
    zoo.activate();
    engine.frame(zoo, tz::kFixedStep); // builds the navmesh and the pool
    tz::CustomerManager& manager = *zoo.findById("manager")->getComponent<tz::CustomerManager>();
    for (int i = 0; i < visitors; ++i)
        manager.CustomerControlling();
    for (int i = 0; i < 10 * 60; ++i)
        engine.frame(zoo, tz::kFixedStep); // ten seconds: some stand, most walk

    long out = 0, walking = 0, frames = 0;
    for ([[maybe_unused]] auto _ : state) {
        manager.CustomerControlling();
        engine.frame(zoo, tz::kFixedStep);
        if (++frames % 60 != 0)
            continue;
        state.PauseTiming();
        for (const tz::Ref<tz::GameObject>& copy : manager.pooledObjects) {
            if (!copy->activeSelf())
                continue;
            ++out;
            walking += copy->getComponent<tz::CustomerPetrol>()->isAssigningNewPos ? 0 : 1;
        }
        state.ResumeTiming();
    }
    const long seconds = frames / 60; // one sample each game second
    const double samples = static_cast<double>(seconds);
    state.counters["visitorsOut"] = samples > 0 ? static_cast<double>(out) / samples : 0;
    state.counters["walking"] = samples > 0 ? static_cast<double>(walking) / samples : 0;
    tz::CustomerManager::_instance = nullptr;
    tz::CustomerPetrol::_instance = nullptr;
}
BENCHMARK(BM_VisitorFrame)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace
