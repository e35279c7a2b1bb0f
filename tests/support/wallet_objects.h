#pragma once
// The coin wallet and what it stands on, as level objects for a test's inline level: a canvas with the
// counter label ("counter"), the start-up label ("startUpLabel"), the flights' target and parent, the world
// and screen coin templates and the wallet itself ("wallet"). Splice it at the start of a level's object
// list:
//
//     const std::string kLevel = std::string(R"({"objects": [)") + test::kWalletObjects + R"(
//         {"id": "tile", ...}]})";
namespace tz::test {

inline constexpr const char* kWalletObjects = R"(
    {"id": "canvas", "components": [{"type": "Canvas"}],
     "children": [
       {"id": "counter", "components": [{"type": "TextLabel"}]},
       {"id": "startUpLabel", "components": [{"type": "TextLabel"}]},
       {"id": "target"},
       {"id": "flyParent"}]},
    {"id": "coinTemplate", "tag": "Money", "active": false,
     "components": [{"type": "Moeny"}, {"type": "SphereCollider", "isTrigger": true, "radius": 0.2}]},
    {"id": "screenCoinTemplate", "active": false},
    {"id": "wallet",
     "components": [{"type": "CoinManager", "mainUIText": "counter", "animatedCoinPrefab": "screenCoinTemplate",
                     "target": "target", "animatedMoneyParent": "flyParent", "moneyPrefb": "coinTemplate"}]},
)";

} // namespace tz::test
