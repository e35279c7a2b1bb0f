/*
 * Checks prices against the stored balance and drives the shop panels' labels, buttons and frame
 * tweens. The balance is read again at each check, so a label is only as fresh as the last call
 * that showed it. showUpgrade chooses between Max and a price, showPrice adds affordability, and
 * both end in show, which sets label and button together. Closing hides the panel only when the
 * frame's shrink completes.
 */
#include "economy/ShopPanel.h"

#include "frame/StoredKeys.h"
#include "platform/easing.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/tweens.h"

#include <glm/vec4.hpp>
#include <string>

namespace tz {

namespace {

constexpr glm::vec4 kAffordableColour{0.0f, 1.0f, 0.0f, 1.0f};
constexpr glm::vec4 kUnaffordableColour{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Ease kPanelEase = Ease::InOutBounce;

void show(TextLabel* label, Button* button, std::string text, bool on) {
    if (label) {
        label->text = std::move(text);
        label->color = on ? kAffordableColour : kUnaffordableColour;
    }
    if (button)
        button->interactable = on;
}

/// Starts the frame's scale tween; one still running (a close cut short by an open) is stopped first, so
/// that its completion does not run.
void tweenFrame(GameObject& frame, glm::vec3 to, Tweens::Completion done = {}) {
    Tweens& tweens = frame.scene().tweens();
    tweens.kill(frame);
    tweens.scale(frame, to, kPanelTweenDuration, kPanelEase, std::move(done));
}

} // namespace

bool affordable(int price) {
    const int total = prefs().getInt(keys::TotalCoins.name, keys::TotalCoins.fallback);
    return total >= price; // total - price >= 0, without overflowing for extreme values
}

std::optional<int> upgradePrice(std::span<const int> prices, int level) {
    // With three prices, levels 0 to 2 give an entry and level 3 gives none, which keeps "no
    // price" distinct from a price of 0.
    if (level < 0 || static_cast<std::size_t>(level) >= prices.size())
        return std::nullopt;
    return prices[static_cast<std::size_t>(level)];
}

void showPrice(TextLabel* label, Button* button, int price) {
    show(label, button, std::to_string(price), affordable(price));
}

void showUpgrade(TextLabel* label, Button* button, std::span<const int> prices, int level) {
    // This length check keeps the index below in range: a level under 2 always lies inside three
    // or more prices.
    if (level < 0 || prices.size() < static_cast<std::size_t>(kUpgradePriceCount))
        return;
    if (level >= kMaxUpgradeLevel)
        show(label, button, "Max", false);
    else
        showPrice(label, button, prices[static_cast<std::size_t>(level)]);
}

void openPanel(GameObject* panel, GameObject* frame) {
    // The panel is shown first: its frame then grows in view instead of while hidden.
    if (panel)
        panel->setActive(true);
    if (frame)
        tweenFrame(*frame, glm::vec3(1.0f));
}

void showAtFullSize(GameObject* panel) {
    if (!panel)
        return;
    // The tween is stopped before the scale is set, or its next update would overwrite the full
    // size.
    panel->scene().tweens().kill(*panel);
    panel->setLocalScale(glm::vec3(1.0f));
    panel->setActive(true);
}

void closePanel(GameObject* panel, GameObject* frame, std::function<void()> afterHiding) {
    // The completion can run after this call has returned, so it holds a Ref and tests it before
    // use.
    const Ref<GameObject> hidden = panel;
    auto hide = [hidden, afterHiding = std::move(afterHiding)] {
        if (hidden)
            hidden->setActive(false);
        if (afterHiding)
            afterHiding();
    };
    if (!frame) {
        hide();
        return;
    }
    tweenFrame(*frame, glm::vec3(0.5f), std::move(hide));
}

} // namespace tz
