/*
 * Paints a list of UI items over the current framebuffer, using ImGui only to batch shapes and
 * text. create() makes a private context, bakes the fonts and starts the GL backend; draw() then
 * runs one complete ImGui frame per call, adding the items to the background draw list in order,
 * so that later ones cover earlier ones. State keeps the context, the fonts and the font file's
 * bytes together, and ContextScope puts back the ImGui context that was current before.
 */
#include "render/ui_overlay.h"

#include <algorithm>
#include <cfloat>
#include <string>
#include <string_view>
#include <utility>

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "files/asset_file.h"
#include "render/shader_program.h"

namespace tz {
namespace {

#if defined(__ANDROID__)
constexpr const char* kFontFile = "fonts/DejaVuSans.ttf"; // packed with the app's assets (android/)
#else
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
#endif

// Baked line heights in pixels, about 1.4× apart: text is drawn from the nearest size at or above the one
// asked for, so it is scaled down by at most that much. The atlas stays within 2048×2048 (GLES 3.0's minimum
// texture limit).
constexpr float kFontSizes[] = {14, 20, 28, 40, 56, 80};

// Latin-1, general punctuation, the euro sign, arrows, stars and check marks.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x20AC, 0x20AC, 0x2190,
                                    0x2199, 0x2605, 0x2606, 0x2713, 0x2714, 0};

ImU32 packColor(glm::vec4 color) {
    return ImGui::ColorConvertFloat4ToU32({color.r, color.g, color.b, color.a});
}
ImVec2 toIm(glm::vec2 v) {
    return {v.x, v.y};
}

// Makes `context` current for the scope and puts back whichever context was current before.
class ContextScope {
  public:
    explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

  private:
    ImGuiContext* previous_;
};

} // namespace

// Held by pointer, so moving a UiOverlay leaves it in place and the atlas's pointer into fontData
// stays valid.
struct UiOverlay::State {
    ImGuiContext* context = nullptr;
    bool backendStarted = false;
    std::vector<ImFont*> fonts; // ascending line height; owned by the context's atlas
    std::string fontData;       // the font file, which the atlas reads from but does not own
    bool dejaVu = false;

    ~State() {
        if (context == nullptr)
            return;
        ImGuiContext* previous = ImGui::GetCurrentContext();
        // The backend keeps its data in the context, so it shuts down first, with that context
        // current. The atlas goes with the context, before the member fontData is freed.
        ImGui::SetCurrentContext(context);
        if (backendStarted)
            ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext(context);
        // ImGui leaves the first context it creates current, so `previous` can be the one just
        // destroyed and must not be put back.
        ImGui::SetCurrentContext(previous == context ? nullptr : previous);
    }

    // Picks the first baked size that is large enough: 24 gets the 28 font, while 100 falls
    // through to 80 and is scaled up. `fonts` must not be empty; create() adds at least the
    // built-in font.
    const ImFont* fontFor(float pixelSize) const {
        for (const ImFont* font : fonts) {
            if (font->FontSize >= pixelSize)
                return font;
        }
        return fonts.back();
    }

    // Centres the block of lines vertically on the anchor, while `align` places each line on its
    // own. Two lines of 20 pixels at y = 100 start at 80 and 100 and end at 120.
    void drawText(ImDrawList& list, const UiText& text) const {
        const ImFont* font = fontFor(text.pixelSize);
        const std::string_view all = text.text;
        const auto lineCount = static_cast<float>(std::count(all.begin(), all.end(), '\n') + 1);
        float top = text.anchor.y - 0.5f * lineCount * text.pixelSize;
        const ImU32 color = packColor(text.color);
        std::size_t begin = 0;
        // With `<=`, an empty text or one ending in a newline still gets its last empty line, as
        // lineCount has it; after the last line `begin` is size + 1.
        while (begin <= all.size()) {
            const std::size_t end = std::min(all.find('\n', begin), all.size());
            const char* first = all.data() + begin;
            const char* last = all.data() + end;
            const float width = font->CalcTextSizeA(text.pixelSize, FLT_MAX, 0.0f, first, last).x;
            float left = text.anchor.x;
            if (text.align == TextAlign::Center)
                left -= 0.5f * width;
            if (text.align == TextAlign::Right)
                left -= width;
            list.AddText(font, text.pixelSize, {left, top}, color, first, last);
            top += text.pixelSize;
            begin = end + 1;
        }
    }
};

UiOverlay::UiOverlay(std::unique_ptr<State> state) : state_(std::move(state)) {}
UiOverlay::UiOverlay(UiOverlay&&) noexcept = default;
UiOverlay& UiOverlay::operator=(UiOverlay&&) noexcept = default;
UiOverlay::~UiOverlay() = default;

Result<UiOverlay> UiOverlay::create() {
    IMGUI_CHECKVERSION();
    auto state = std::make_unique<State>();
    state->context = ImGui::CreateContext();
    ContextScope scope(state->context);
    ImGuiIO& io = ImGui::GetIO();
    // Without these names ImGui writes no settings or log file.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.Fonts->TexDesiredWidth = 2048;

    auto fontData = readAssetFile(kFontFile);
    state->dejaVu = fontData && !fontData->empty();
    if (state->dejaVu) {
        state->fontData = std::move(*fontData);
        for (const float size : kFontSizes) {
            ImFontConfig config;
            // All sizes share the one buffer in fontData; an atlas that owned it would free memory
            // belonging to the string.
            config.FontDataOwnedByAtlas = false;
            // Sizes 14, 20 and 28 are rasterised at double horizontal resolution; the larger ones
            // go without, which saves atlas space.
            config.OversampleH = size < 30.0f ? 2 : 1;
            config.OversampleV = 1;
            state->fonts.push_back(io.Fonts->AddFontFromMemoryTTF(state->fontData.data(),
                                                                  static_cast<int>(state->fontData.size()),
                                                                  size, &config, kGlyphRanges));
        }
    } else {
        state->fonts.push_back(io.Fonts->AddFontDefault());
    }
    if (!io.Fonts->Build())
        return Error{"the UI font atlas could not be built"};

    const char* glsl = currentContextIsGles() ? "#version 300 es" : "#version 330 core";
    if (!ImGui_ImplOpenGL3_Init(glsl))
        return Error{"the ImGui OpenGL3 backend could not start"};
    // Set only after success, as ~State must not shut down a backend that never started.
    state->backendStarted = true;
    return UiOverlay(std::move(state));
}

bool UiOverlay::hasDejaVu() const {
    return state_->dejaVu;
}

void UiOverlay::draw(const std::vector<UiItem>& items, int width, int height) {
    if (items.empty() || width <= 0 || height <= 0)
        return;
    ContextScope scope(state_->context);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {static_cast<float>(width), static_cast<float>(height)};
    io.DeltaTime = 1.0f / 60.0f; // ImGui's own animations are unused; it only has to be positive
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    for (const UiItem& item : items) {
        if (const auto* rect = std::get_if<UiRect>(&item)) {
            // A positive outline is the stroke's thickness; otherwise the shape is filled. Circles
            // follow the same rule.
            if (rect->outline > 0.0f) {
                list.AddRect(toIm(rect->min), toIm(rect->max), packColor(rect->color), rect->rounding, 0,
                             rect->outline);
            } else {
                list.AddRectFilled(toIm(rect->min), toIm(rect->max), packColor(rect->color), rect->rounding);
            }
        } else if (const auto* circle = std::get_if<UiCircle>(&item)) {
            if (circle->outline > 0.0f) {
                list.AddCircle(toIm(circle->center), circle->radius, packColor(circle->color), 0,
                               circle->outline);
            } else {
                list.AddCircleFilled(toIm(circle->center), circle->radius, packColor(circle->color));
            }
        } else {
            state_->drawText(list, std::get<UiText>(item));
        }
    }
    // Render() ends the frame and completes the draw data, so it comes before the backend's GL
    // calls.
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace tz
