// The frei0r plugins through their C interface, loaded as a host loads them:
// what they tell a host, their parameters, the frames they mix at the ends
// and in between, and instances used from several threads at once.

#include "catalogue.h"
#include "composite.h"
#include "easing.h"
#include "reveal_map.h"
#include "steps_made.h"

extern "C" {
#include <frei0r.h>
}

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace varcanza {
namespace {

// The functions of one plugin file.
struct Plugin {
    void* handle = nullptr;
    int (*init)();
    void (*deinit)();
    void (*pluginInfo)(f0r_plugin_info_t*);
    void (*paramInfo)(f0r_param_info_t*, int);
    f0r_instance_t (*construct)(unsigned, unsigned);
    void (*destruct)(f0r_instance_t);
    void (*setParam)(f0r_instance_t, f0r_param_t, int);
    void (*getParam)(f0r_instance_t, f0r_param_t, int);
    void (*update2)(f0r_instance_t, double, const std::uint32_t*, const std::uint32_t*, const std::uint32_t*,
                    std::uint32_t*);

    explicit Plugin(const EffectInfo& effect)
    {
        const std::string path = std::string(VARCANZA_FREI0R_DIR) + "/varcanza_" + std::string(effect.name) + ".so";
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw std::runtime_error(dlerror());
        Find(init, "f0r_init");
        Find(deinit, "f0r_deinit");
        Find(pluginInfo, "f0r_get_plugin_info");
        Find(paramInfo, "f0r_get_param_info");
        Find(construct, "f0r_construct");
        Find(destruct, "f0r_destruct");
        Find(setParam, "f0r_set_param_value");
        Find(getParam, "f0r_get_param_value");
        Find(update2, "f0r_update2");
    }
    ~Plugin() { dlclose(handle); }
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    template <class F>
    void Find(F& function, const char* name)
    {
        function = reinterpret_cast<F>(dlsym(handle, name));
        if (!function)
            throw std::runtime_error(std::string("no ") + name);
    }

    void SetDouble(f0r_instance_t instance, int index, double value) { setParam(instance, &value, index); }
    double GetDouble(f0r_instance_t instance, int index)
    {
        double value = -1;
        getParam(instance, &value, index);
        return value;
    }
    void SetString(f0r_instance_t instance, int index, const char* value)
    {
        auto text = const_cast<char*>(value);
        setParam(instance, &text, index);
    }
    std::string GetString(f0r_instance_t instance, int index)
    {
        char* text = nullptr;
        getParam(instance, &text, index);
        return text ? text : "(null)";
    }
};

// Two frames whose every pixel differs from every other.
struct Inputs {
    std::vector<std::uint32_t> first, second;
    Inputs(std::size_t pixels) : first(pixels), second(pixels)
    {
        for (std::size_t i = 0; i < pixels; ++i) {
            first[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
            second[i] = 0xFF800000u | static_cast<std::uint32_t>(i);
        }
    }
};

// What a frame must be at a hard edge: the second input where the first step
// is below the steps made at the position (StepsMade: a step shows once its
// moment has come, never rounded up). A map
// that fades has no hard edge: the compositing step's frame (tested on its own).
std::vector<std::uint32_t> Expected(const RevealMap& map, const Inputs& in, double shareOfSteps)
{
    const auto steps = StepsMade(Easing::Linear, shareOfSteps, map.Steps());
    std::vector<std::uint32_t> frame(in.first.size());
    if (map.Fades()) {
        Composite({in.first.data(), map.Width()}, {in.second.data(), map.Width()}, map, {steps, 0.0},
                  {frame.data(), map.Width()});
        return frame;
    }
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = map.FirstSteps()[i] < steps ? in.second[i] : in.first[i];
    return frame;
}

// A soft frame as the compositing step draws it.
std::vector<std::uint32_t> Soft(const RevealMap& map, const Inputs& in, double shareOfSteps, double softness)
{
    std::vector<std::uint32_t> frame(in.first.size());
    Composite({in.first.data(), map.Width()}, {in.second.data(), map.Width()}, map,
              {StepsMade(Easing::Linear, shareOfSteps, map.Steps()), softness}, {frame.data(), map.Width()});
    return frame;
}

// The index of a plugin parameter by name.
int ParamIndex(Plugin& plugin, std::string_view name)
{
    f0r_plugin_info_t info{};
    plugin.pluginInfo(&info);
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t param{};
        plugin.paramInfo(&param, i);
        if (param.name == name)
            return i;
    }
    return -1;
}

class EveryPlugin : public testing::TestWithParam<EffectId> {};

std::vector<EffectId> EveryEffect()
{
    std::vector<EffectId> ids;
    for (const EffectInfo& effect : Catalogue)
        ids.push_back(effect.id);
    return ids;
}

INSTANTIATE_TEST_SUITE_P(Frei0r, EveryPlugin, testing::ValuesIn(EveryEffect()),
                         [](const auto& info) { return std::string(InfoOf(info.param).name); });

TEST_P(EveryPlugin, TellsAHostWhatItIs)
{
    const EffectInfo& effect = InfoOf(GetParam());
    Plugin plugin(effect);
    EXPECT_EQ(plugin.init(), 1);
    f0r_plugin_info_t info{};
    plugin.pluginInfo(&info);
    EXPECT_EQ(std::string(info.name), "Varcanza " + std::string(effect.name));
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_MIXER2);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    ASSERT_EQ(info.num_params, static_cast<int>(effect.optionCount) + 3);

    // position, the options as the catalogue lists them, easing, softness.
    std::vector<std::pair<std::string, int>> expected{{"position", F0R_PARAM_DOUBLE}};
    for (const EffectOption& option : effect.Options())
        expected.emplace_back(option.name, option.kind == OptionKind::Switch ? F0R_PARAM_BOOL : F0R_PARAM_DOUBLE);
    expected.emplace_back("easing", F0R_PARAM_STRING);
    expected.emplace_back("softness", F0R_PARAM_DOUBLE);
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t param{};
        plugin.paramInfo(&param, i);
        EXPECT_EQ(param.name, expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(param.type, expected[static_cast<std::size_t>(i)].second) << param.name;
        EXPECT_NE(param.explanation, nullptr);
    }
    plugin.deinit();
}

// Kdenlive finds the transition by its MLT service and sets its parameters
// by name: the description names the plugin and each of its parameters.
TEST_P(EveryPlugin, KdenliveDescriptionMatchesThePlugin)
{
    const EffectInfo& effect = InfoOf(GetParam());
    std::ifstream file(std::string(VARCANZA_KDENLIVE_DIR) + "/frei0r_varcanza_" + std::string(effect.name) + ".xml");
    ASSERT_TRUE(file) << "no description";
    std::stringstream text;
    text << file.rdbuf();
    const std::string xml = text.str();
    EXPECT_NE(xml.find("<transition tag=\"frei0r.varcanza_" + std::string(effect.name) + "\""), std::string::npos);
    Plugin plugin(effect);
    f0r_plugin_info_t info{};
    plugin.pluginInfo(&info);
    EXPECT_NE(xml.find("<name>" + std::string(info.name) + "</name>"), std::string::npos);
    std::size_t parameters = 0;
    for (std::size_t at = xml.find("<parameter "); at != std::string::npos; at = xml.find("<parameter ", at + 1))
        ++parameters;
    EXPECT_EQ(parameters, static_cast<std::size_t>(info.num_params));
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t param{};
        plugin.paramInfo(&param, i);
        EXPECT_NE(xml.find("name=\"" + std::string(param.name) + "\""), std::string::npos) << param.name;
    }
}

// At 0 the first input, at 1 the second, in between the run's order at the
// count of steps the position asks for; the options and the easing change
// the map as the effect's own.
TEST_P(EveryPlugin, MixesTheRunsOrderAtThePosition)
{
    const EffectInfo& effect = InfoOf(GetParam());
    Plugin plugin(effect);
    for (const auto& [w, h] : {std::pair{13, 7}, std::pair{6, 11}, std::pair{64, 48}}) {
        // The defaults, then every switch turned and the count at the top of its range.
        EffectSettings turned(effect.id);
        for (const EffectOption& option : effect.Options())
            turned.Set(option.name, option.kind == OptionKind::Switch ? 1 - option.fallback : option.usualMax);
        for (const EffectSettings& settings : {EffectSettings(effect.id), turned}) {
            SCOPED_TRACE(settings.Describe() + " " + std::to_string(w) + "x" + std::to_string(h));
            const f0r_instance_t instance = plugin.construct(static_cast<unsigned>(w), static_cast<unsigned>(h));
            ASSERT_NE(instance, nullptr);
            for (std::size_t i = 0; i < effect.optionCount; ++i) {
                const EffectOption& option = effect.optionSlots[i];
                plugin.SetDouble(instance, static_cast<int>(i) + 1,
                                 option.kind == OptionKind::Switch
                                     ? settings.Value(i)
                                     : static_cast<double>(settings.Value(i) - option.usualMin) / (option.usualMax - option.usualMin));
            }
            const RevealMap map = RevealMap::Of(settings, w, h);
            const Inputs in(static_cast<std::size_t>(w * h));
            std::vector<std::uint32_t> out(in.first.size());
            for (const double position : {0.0, 1.0 / 3.0, 0.5, 0.9, 1.0}) {
                plugin.SetDouble(instance, 0, position);
                plugin.update2(instance, 0.0, in.first.data(), in.second.data(), nullptr, out.data());
                EXPECT_EQ(out, Expected(map, in, position)) << "at " << position;
            }
            plugin.SetDouble(instance, 0, 0.0);
            plugin.update2(instance, 0.0, in.first.data(), in.second.data(), nullptr, out.data());
            EXPECT_EQ(out, in.first);
            plugin.SetDouble(instance, 0, 1.0);
            plugin.update2(instance, 0.0, in.first.data(), in.second.data(), nullptr, out.data());
            EXPECT_EQ(out, in.second);

            // Eased: ease-in at 0.5 is a quarter of the steps.
            plugin.SetString(instance, ParamIndex(plugin, "easing"), "ease-in");
            plugin.SetDouble(instance, 0, 0.5);
            plugin.update2(instance, 0.0, in.first.data(), in.second.data(), nullptr, out.data());
            EXPECT_EQ(out, Expected(map, in, Ease(Easing::EaseIn, 0.5)));
            plugin.destruct(instance);
        }
    }
}

// Soft: every plugin's frame is the compositing step's, exactly, at the
// softness asked for; and back at softness 0, the hard frame again.
TEST_P(EveryPlugin, SoftFramesAreTheCompositingSteps)
{
    const EffectInfo& effect = InfoOf(GetParam());
    Plugin plugin(effect);
    constexpr int W = 21, H = 13;
    const f0r_instance_t instance = plugin.construct(W, H);
    ASSERT_NE(instance, nullptr);
    const int softness = ParamIndex(plugin, "softness");
    const RevealMap map = RevealMap::Of(EffectSettings(effect.id), W, H);
    const Inputs in(W * H);
    std::vector<std::uint32_t> out(in.first.size());
    for (const double soft : {0.25, 0.5, 1.0}) {
        plugin.SetDouble(instance, softness, soft);
        for (const double position : {0.0, 0.2, 0.5, 0.77, 1.0}) {
            plugin.SetDouble(instance, 0, position);
            plugin.update2(instance, 0.0, in.first.data(), in.second.data(), nullptr, out.data());
            EXPECT_EQ(out, Soft(map, in, position, soft)) << "softness " << soft << " at " << position;
        }
    }
    plugin.SetDouble(instance, softness, 0.0);
    plugin.SetDouble(instance, 0, 0.5);
    plugin.update2(instance, 0.0, in.first.data(), in.second.data(), nullptr, out.data());
    EXPECT_EQ(out, Expected(map, in, 0.5));
    plugin.destruct(instance);
}

// A run that overflows its counters is told once an instance on stderr, the
// plugin's only channel, and its frames show the steps made before.
TEST(Frei0rInstances, AnOverflowIsToldOnceAnInstance)
{
    // A sweep of 32767 rows overflows after the row below the grid.
    Plugin plugin(InfoOf(EffectId::Sweep));
    const RevealMap map = RevealMap::Of(EffectSettings(EffectId::Sweep), 1, 32767);
    ASSERT_TRUE(map.Overflowed());
    const Inputs in(32767);
    std::vector<std::uint32_t> out(in.first.size());
    testing::internal::CaptureStderr();
    for (int instanceCount = 0; instanceCount < 2; ++instanceCount) {
        const f0r_instance_t instance = plugin.construct(1, 32767);
        ASSERT_NE(instance, nullptr);
        for (const double position : {0.5, 1.0}) {
            plugin.SetDouble(instance, 0, position);
            plugin.update2(instance, 0.0, in.first.data(), in.second.data(), nullptr, out.data());
            EXPECT_EQ(out, Expected(map, in, position));
        }
        plugin.destruct(instance);
    }
    const std::string told = testing::internal::GetCapturedStderr();
    const std::string line = "Varcanza sweep: the run overflows its 16-bit counters at 1x32767; the transition shows "
                             "the 32768 steps made before, and the pixels they never reach keep the first input\n";
    EXPECT_EQ(told, line + line);

    // A run that fits says nothing.
    testing::internal::CaptureStderr();
    const f0r_instance_t fits = plugin.construct(4, 4);
    plugin.SetDouble(fits, 0, 1.0);
    plugin.update2(fits, 0.0, in.first.data(), in.second.data(), nullptr, out.data());
    plugin.destruct(fits);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A small case worked by hand: a 4 x 2 sweep by rows makes 12 steps, the
// last four on the row below the frame. Half of them show the first row and
// two pixels of the second; two thirds, the whole frame.
TEST(Frei0rSweep, TheShareOfTheStepsNotOfThePixels)
{
    Plugin plugin(InfoOf(EffectId::Sweep));
    const f0r_instance_t instance = plugin.construct(4, 2);
    const Inputs in(8);
    std::vector<std::uint32_t> out(8);
    plugin.SetDouble(instance, 0, 0.5);
    plugin.update2(instance, 0.0, in.first.data(), in.second.data(), nullptr, out.data());
    EXPECT_EQ(out, (std::vector<std::uint32_t>{in.second[0], in.second[1], in.second[2], in.second[3], in.second[4],
                                               in.second[5], in.first[6], in.first[7]}));
    plugin.SetDouble(instance, 0, 2.0 / 3.0);
    plugin.update2(instance, 0.0, in.first.data(), in.second.data(), nullptr, out.data());
    EXPECT_EQ(out, in.second);
    plugin.destruct(instance);
}

TEST(Frei0rParameters, ValuesAsAHostSetsThem)
{
    Plugin plugin(InfoOf(EffectId::Interlace));
    const f0r_instance_t instance = plugin.construct(8, 8);
    const int passes = ParamIndex(plugin, "passes"), byRows = ParamIndex(plugin, "by-rows"),
              easing = ParamIndex(plugin, "easing"), softness = ParamIndex(plugin, "softness");
    // The defaults: position 0, 5 passes (0 to 1 over 1 to 20), by rows, linear.
    EXPECT_EQ(plugin.GetDouble(instance, 0), 0.0);
    EXPECT_NEAR(plugin.GetDouble(instance, passes), 4.0 / 19.0, 1e-12);
    EXPECT_EQ(plugin.GetDouble(instance, byRows), 1.0);
    EXPECT_EQ(plugin.GetString(instance, easing), "linear");
    EXPECT_EQ(plugin.GetDouble(instance, softness), 0.0);

    struct Case {
        int index;
        double set;
        double read;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : std::vector<Case>{
             {0, 0.25, 0.25}, {0, -1.0, 0.0}, {0, 2.0, 1.0}, {0, nan, 0.0},            // clamped to 0..1
             {passes, 0.0, 0.0}, {passes, 1.0, 1.0}, {passes, 0.5, 10.0 / 19.0},      // whole numbers: 1, 20, 11
             {passes, 0.21, 4.0 / 19.0}, {passes, 7.0, 1.0}, {passes, -3.0, 0.0},
             {byRows, 0.4, 0.0}, {byRows, 0.5, 1.0}, {byRows, 0.0, 0.0}, {byRows, 1.0, 1.0}, // true from 0.5
             {softness, 0.3, 0.3}, {softness, 1.5, 1.0}, {softness, -0.1, 0.0}, {softness, nan, 0.0},
         }) {
        plugin.SetDouble(instance, c.index, c.set);
        EXPECT_NEAR(plugin.GetDouble(instance, c.index), c.read, 1e-12) << "parameter " << c.index << " set to " << c.set;
    }
    for (const auto& [given, read] : std::vector<std::pair<const char*, std::string>>{
             {"ease-in-out", "ease-in-out"}, {"ease-out", "ease-out"}, {"sideways", "linear"}, {nullptr, "linear"}}) {
        plugin.SetString(instance, easing, given);
        EXPECT_EQ(plugin.GetString(instance, easing), read);
    }
    // Out of range: ignored.
    double untouched = 42;
    plugin.getParam(instance, &untouched, 99);
    plugin.SetDouble(instance, -1, 0.5);
    EXPECT_EQ(untouched, 42);
    plugin.destruct(instance);
}

TEST(Frei0rInstances, AnAbsurdSizeIsRefusedAndNothingBreaks)
{
    Plugin plugin(InfoOf(EffectId::Curtain));
    EXPECT_EQ(plugin.construct(1u << 20, 1u << 20), nullptr);
    EXPECT_EQ(plugin.construct(0xFFFFFFFFu, 1), nullptr);
    std::uint32_t pixel = 1;
    plugin.update2(nullptr, 0.0, &pixel, &pixel, nullptr, &pixel);
    plugin.destruct(nullptr);
    // An empty frame mixes nothing.
    const f0r_instance_t empty = plugin.construct(0, 5);
    ASSERT_NE(empty, nullptr);
    plugin.SetDouble(empty, 0, 0.5);
    plugin.update2(empty, 0.0, &pixel, &pixel, nullptr, &pixel);
    plugin.destruct(empty);
}

// One instance per thread, as MLT keeps them, of two sizes at once, and one
// instance whose first frame is mixed by several threads together (a host
// mixing slices): every frame as it would be alone.
TEST(Frei0rInstances, ManyThreadsAtOnce)
{
    Plugin plugin(InfoOf(EffectId::Interlace));
    const std::pair<unsigned, unsigned> sizes[] = {{96, 64}, {64, 96}};
    std::vector<Inputs> inputs;
    std::vector<RevealMap> maps;
    for (const auto& [w, h] : sizes) {
        inputs.emplace_back(static_cast<std::size_t>(w * h));
        maps.push_back(RevealMap::Of(EffectSettings(EffectId::Interlace), static_cast<std::int32_t>(w),
                                     static_cast<std::int32_t>(h)));
    }
    constexpr int Threads = 8, Frames = 20;
    std::vector<int> wrong(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            const std::size_t s = static_cast<std::size_t>(t % 2);
            const f0r_instance_t instance = plugin.construct(sizes[s].first, sizes[s].second);
            std::vector<std::uint32_t> out(inputs[s].first.size());
            for (int frame = 0; frame < Frames; ++frame) {
                const double position = static_cast<double>((frame * 7 + t) % Frames) / (Frames - 1);
                plugin.SetDouble(instance, 0, position);
                plugin.update2(instance, 0.0, inputs[s].first.data(), inputs[s].second.data(), nullptr, out.data());
                wrong[static_cast<std::size_t>(t)] += out != Expected(maps[s], inputs[s], position);
            }
            plugin.destruct(instance);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(Threads));

    const f0r_instance_t shared = plugin.construct(sizes[0].first, sizes[0].second);
    plugin.SetDouble(shared, 0, 0.6);
    std::vector<std::vector<std::uint32_t>> outs(Threads, std::vector<std::uint32_t>(inputs[0].first.size()));
    threads.clear();
    for (auto& out : outs)
        threads.emplace_back([&] { plugin.update2(shared, 0.0, inputs[0].first.data(), inputs[0].second.data(), nullptr, out.data()); });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& out : outs)
        EXPECT_EQ(out, Expected(maps[0], inputs[0], 0.6));
    plugin.destruct(shared);
}

} // namespace
} // namespace varcanza
