/*
 * Implements the frei0r mixer2 transition. Each instance keeps the position, the effect's options,
 * the easing and the softness, and Mix draws a frame by asking Map for a reveal map and handing
 * Composite the eased count of steps. Maps are built once for each combination of settings and
 * size, and shared between instances through the process-wide MapCache. The cache holds them only
 * weakly, so a map is freed when its last instance drops it. The free functions at the end are the
 * C interface's entry points; a null instance or pointer makes them do nothing.
 */
#include "transition.h"

#include "steps_made.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varcanza::frei0r {

namespace {

// A frame larger than this (a gigabyte of map) is refused rather than tried.
constexpr std::int64_t MaxPixels = std::int64_t{1} << 28;

// The maps in use, shared by every instance in the process that has the same
// effect, options and size: a host that keeps one instance per render thread
// builds each map once. An entry lives as long as some instance holds it.
class MapCache {
public:
    // A function-local static, so it is built on first use, and that construction is thread-safe
    // in C++11 and later.
    static MapCache& Instance()
    {
        static MapCache cache;
        return cache;
    }

    std::shared_ptr<const RevealMap> Get(const EffectSettings& effect, std::int32_t width, std::int32_t height)
    {
        const std::lock_guard lock(mutex_);
        // Pruning on every call keeps entries of freed maps from piling up.
        std::erase_if(entries_, [](const Entry& entry) { return entry.map.expired(); });
        for (const Entry& entry : entries_) {
            if (entry.effect == effect && entry.width == width && entry.height == height) {
                // The last instance holding a map can release it without taking this mutex, so
                // lock() may still fail after the prune; the search then falls through to
                // building.
                if (auto map = entry.map.lock())
                    return map;
            }
        }
        // Built under the lock: an instance asking for the same map meanwhile
        // waits for this one instead of building its own.
        auto map = std::make_shared<const RevealMap>(RevealMap::Of(effect, width, height));
        // Only a weak_ptr is stored, so the cache never keeps a map alive by itself.
        entries_.push_back({effect, width, height, map});
        return map;
    }

private:
    struct Entry {
        EffectSettings effect;
        std::int32_t width;
        std::int32_t height;
        std::weak_ptr<const RevealMap> map;
    };

    std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The parameters after position: the effect's options, then easing and softness.
std::size_t OptionCount(EffectId effect) { return InfoOf(effect).optionCount; }
// The 3 are position, easing and softness. For example, with 2 options there are 5 parameters: the
// options at 1 and 2, easing at 3 and softness at 4.
int ParameterCount(EffectId effect) { return static_cast<int>(OptionCount(effect)) + 3; }
bool IsOption(EffectId effect, int index) { return index >= 1 && index <= static_cast<int>(OptionCount(effect)); }
int EasingIndex(EffectId effect) { return static_cast<int>(OptionCount(effect)) + 1; }
int SoftnessIndex(EffectId effect) { return static_cast<int>(OptionCount(effect)) + 2; }

// Comparisons with NaN are false, so NaN takes the 0 branch. Likewise -0.5 gives 0 and 1.7 gives
// 1.
double Clamped(double value) { return value >= 0.0 ? std::min(value, 1.0) : 0.0; } // NaN becomes 0

// A count's whole numbers over the double's 0..1, and back.
std::int32_t CountOf(const EffectOption& option, double value)
{
    // For example, with usualMin 2 and usualMax 10, a value of 0.5 gives 2 + lround(0.5 * 8) = 6.
    return option.usualMin
        + static_cast<std::int32_t>(std::lround(Clamped(value) * (option.usualMax - option.usualMin)));
}
double ValueOfCount(const EffectOption& option, std::int32_t count)
{
    // This is CountOf's inverse: a count of 6 over 2..10 gives 0.5. An empty range gives 0 rather
    // than dividing by zero.
    return option.usualMax == option.usualMin
        ? 0.0
        : static_cast<double>(count - option.usualMin) / (option.usualMax - option.usualMin);
}

// The plugins' names and explanations, held for the life of the plugin.
struct EffectTexts {
    std::string name;        // "Varcanza sweep"
    std::string explanation; // the effect's help
    std::vector<std::string> optionHelp;
};

const EffectTexts& TextsOf(EffectId effect)
{
    // Built once, in Catalogue order. The lookup at the end uses an effect's underlying value as
    // its place, so the catalogue must list the effects in id order.
    static const std::vector<EffectTexts> texts = [] {
        std::vector<EffectTexts> all;
        for (const EffectInfo& info : Catalogue) {
            EffectTexts t{"Varcanza " + std::string(info.name), "Reveals the second input: " + std::string(info.help), {}};
            for (const EffectOption& option : info.Options()) {
                if (option.kind == OptionKind::Switch)
                    t.optionHelp.push_back("on: " + std::string(option.name) + "; off: " + std::string(option.offName)
                                           + " (" + std::string(option.help) + ")");
                else
                    t.optionHelp.push_back(std::string(option.help) + "; 0 to 1 over " + std::to_string(option.usualMin)
                                           + " to " + std::to_string(option.usualMax));
            }
            all.push_back(std::move(t));
        }
        return all;
    }();
    return texts[static_cast<std::size_t>(effect)];
}

} // namespace

// mapSettings_ starts equal to settings_, with map_ null and mapFailed_ false, so the first Map
// call builds.
Transition::Transition(EffectId effect, std::int32_t width, std::int32_t height)
    : settings_(effect), width_(width), height_(height), mapSettings_(effect)
{
}

void Transition::GetParameter(void* value, int index) const
{
    const EffectId effect = settings_.Id();
    // `value` points to a double for the position, options and softness, and to a string pointer
    // for the easing. An index out of range leaves it untouched.
    if (index == 0) {
        *static_cast<f0r_param_double*>(value) = position_;
    } else if (IsOption(effect, index)) {
        const auto option = static_cast<std::size_t>(index - 1);
        const EffectOption& declared = settings_.Info().optionSlots[option];
        *static_cast<f0r_param_double*>(value) = declared.kind == OptionKind::Switch
            ? (settings_.Value(option) != 0 ? 1.0 : 0.0)
            : ValueOfCount(declared, settings_.Value(option));
    } else if (index == EasingIndex(effect)) {
        // The names are string literals: they end in a null character.
        *static_cast<f0r_param_string*>(value) = const_cast<char*>(NameOf(easing_).data());
    } else if (index == SoftnessIndex(effect)) {
        *static_cast<f0r_param_double*>(value) = softness_;
    }
}

void Transition::SetParameter(const void* value, int index)
{
    const EffectId effect = settings_.Id();
    if (index == 0) {
        position_ = Clamped(*static_cast<const f0r_param_double*>(value));
    } else if (IsOption(effect, index)) {
        const auto option = static_cast<std::size_t>(index - 1);
        const EffectOption& declared = settings_.Info().optionSlots[option];
        const double given = *static_cast<const f0r_param_double*>(value);
        // frei0r's booleans are true from 0.5 up.
        settings_.Set(declared.name, declared.kind == OptionKind::Switch ? (given >= 0.5 ? 1 : 0) : CountOf(declared, given));
    } else if (index == EasingIndex(effect)) {
        const char* name = *static_cast<const f0r_param_string*>(value);
        // A null name or an unknown one falls back to Linear.
        easing_ = name ? FindEasing(name).value_or(Easing::Linear) : Easing::Linear;
    } else if (index == SoftnessIndex(effect)) {
        softness_ = Clamped(*static_cast<const f0r_param_double*>(value));
    }
}

std::shared_ptr<const RevealMap> Transition::Map()
{
    const std::lock_guard lock(mapMutex_);
    // The result is reused while the settings stay the same, and that includes a failure, so a
    // build that failed is not retried every frame until an option changes. The size is fixed at
    // construction and never rechecked.
    if (mapSettings_ == settings_ && (map_ || mapFailed_))
        return map_;
    // Releasing this instance's hold first lets an old map no one else uses be freed before the
    // new one is built.
    map_.reset();
    // Recorded before the attempt, so that a failure is remembered for these settings.
    mapSettings_ = settings_;
    try {
        map_ = MapCache::Instance().Get(settings_, width_, height_);
        mapFailed_ = false;
    } catch (const std::exception&) {
        // Out of memory, or a run too long to number its steps.
        mapFailed_ = true;
    }
    return map_;
}

std::int64_t Transition::StepsShown()
{
    const auto map = Map();
    return map ? StepsMade(easing_, position_, map->Steps()) : 0;
}

void Transition::Mix(const std::uint32_t* first, const std::uint32_t* second, std::uint32_t* out)
{
    // Construct caps the product at 2^28, so it fits easily in a size_t.
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    const auto map = Map();
    if (!map) {
        // Without a map, a cut at the end.
        std::copy_n(position_ >= 1.0 ? second : first, pixels, out);
        return;
    }
    // exchange() lets only one caller, on whatever thread, print the message for this instance.
    if (map->Overflowed() && !overflowTold_.exchange(true)) {
        std::fprintf(stderr,
                     "%s: the run overflows its 16-bit counters at %dx%d; the transition shows the %lld steps made "
                     "before, and the pixels they never reach keep the first input\n",
                     TextsOf(settings_.Id()).name.c_str(), width_, height_, static_cast<long long>(map->Steps()));
    }
    // The rows are packed with no padding, so the stride is the width in pixels.
    const std::ptrdiff_t stride = width_;
    Composite({first, stride}, {second, stride}, *map, {StepsMade(easing_, position_, map->Steps()), softness_}, {out, stride});
}

void GetPluginInfo(EffectId effect, f0r_plugin_info_t* info)
{
    const EffectTexts& texts = TextsOf(effect);
    // These point into the static texts of TextsOf, which live as long as the plugin does.
    info->name = texts.name.c_str();
    info->author = "Varcanza";
    info->plugin_type = F0R_PLUGIN_TYPE_MIXER2;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = 1;
    info->minor_version = 0;
    info->num_params = ParameterCount(effect);
    info->explanation = texts.explanation.c_str();
}

void GetParamInfo(EffectId effect, f0r_param_info_t* info, int index)
{
    // Any other index leaves `info` as it was.
    if (index == 0) {
        *info = {"position", F0R_PARAM_DOUBLE,
                 "0 shows the first input, 1 the second: the share of the run's steps made (after the easing)"};
    } else if (IsOption(effect, index)) {
        const auto option = static_cast<std::size_t>(index - 1);
        const EffectOption& declared = InfoOf(effect).optionSlots[option];
        *info = {declared.name.data(), declared.kind == OptionKind::Switch ? F0R_PARAM_BOOL : F0R_PARAM_DOUBLE,
                 TextsOf(effect).optionHelp[option].c_str()};
    } else if (index == EasingIndex(effect)) {
        *info = {"easing", F0R_PARAM_STRING,
                 "how the steps spread over the position: linear, ease-in, ease-out or ease-in-out"};
    } else if (index == SoftnessIndex(effect)) {
        *info = {"softness", F0R_PARAM_DOUBLE,
                 "0 to 1: the share of the run over which each pixel fades in after its step (0: a hard edge)"};
    }
}

f0r_instance_t Construct(EffectId effect, unsigned int width, unsigned int height)
{
    // Checking each side first bounds the product at 2^56, so the int64 multiplication cannot
    // overflow. It also makes the casts to int32 below exact.
    if (width > MaxPixels || height > MaxPixels || std::int64_t{width} * std::int64_t{height} > MaxPixels)
        return nullptr;
    // The nothrow form returns null on failure, so no exception reaches the host.
    return new (std::nothrow) Transition(effect, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
}

// Deleting a null instance does nothing.
void Destruct(f0r_instance_t instance) { delete static_cast<Transition*>(instance); }

void SetParamValue(f0r_instance_t instance, f0r_param_t param, int index)
{
    if (instance && param)
        static_cast<Transition*>(instance)->SetParameter(param, index);
}

void GetParamValue(f0r_instance_t instance, f0r_param_t param, int index)
{
    if (instance && param)
        static_cast<const Transition*>(instance)->GetParameter(param, index);
}

void Update2(f0r_instance_t instance, const std::uint32_t* first, const std::uint32_t* second, std::uint32_t* out)
{
    // A null anywhere leaves `out` unwritten.
    if (instance && first && second && out)
        static_cast<Transition*>(instance)->Mix(first, second, out);
}

} // namespace varcanza::frei0r
