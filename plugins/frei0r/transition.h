#pragma once

// A reveal effect as a frei0r mixer2 transition: the frame the compositing
// step draws at the share of the run's steps that the position asks for,
// from the first input (below) and the second (spreading over it). Each
// plugin (one per effect, see plugin.cpp) forwards the frei0r C interface here.
//
// Parameters, in this order: "position" (0 shows the first input, 1 the
// second), the effect's options as the catalogue lists them (a switch as a
// frei0r boolean; a count as a double from 0 to 1 over the catalogue's usual
// range, rounded to a whole number), "easing" (a string: linear, ease-in,
// ease-out, ease-in-out) and "softness" (0 to 1: the share of the run over
// which each pixel fades in; 0 is a hard edge).

#include "catalogue.h"
#include "composite.h"
#include "easing.h"
#include "reveal_map.h"

extern "C" {
#include <frei0r.h>
}

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace varcanza::frei0r {

class Transition {
public:
    Transition(EffectId effect, std::int32_t width, std::int32_t height);

    // Reads or sets parameter `index` through the frei0r value it points to;
    // an index out of range is ignored.
    void GetParameter(void* value, int index) const;
    void SetParameter(const void* value, int index);

    // The steps shown at the position: StepsMade's, the eased share of the
    // run's steps, whole steps only (as the export and slideshow count them).
    // Builds the map if needed; 0 without one.
    std::int64_t StepsShown();

    // One frame: width x height pixels of each input to `out`. A run that
    // overflows shows the steps made before, and says so on stderr once for
    // the instance (a plugin has no other way to tell).
    void Mix(const std::uint32_t* first, const std::uint32_t* second, std::uint32_t* out);

private:
    // The map for the current size and options, shared with every instance
    // that has the same; null if it could not be built. A host may mix parts
    // of one frame on several threads at once, hence the lock.
    std::shared_ptr<const RevealMap> Map();

    EffectSettings settings_;
    std::int32_t width_;
    std::int32_t height_;
    double position_ = 0.0;
    Easing easing_ = Easing::Linear;
    double softness_ = 0.0;
    std::atomic<bool> overflowTold_ = false;
    std::mutex mapMutex_;
    std::shared_ptr<const RevealMap> map_;
    EffectSettings mapSettings_;
    bool mapFailed_ = false;
};

// The frei0r interface of the plugin for `effect`. Nothing throws across it.
void GetPluginInfo(EffectId effect, f0r_plugin_info_t* info);
void GetParamInfo(EffectId effect, f0r_param_info_t* info, int index);
// Null when the instance cannot be made (out of memory, a size the effects
// cannot take).
f0r_instance_t Construct(EffectId effect, unsigned int width, unsigned int height);
void Destruct(f0r_instance_t instance);
void SetParamValue(f0r_instance_t instance, f0r_param_t param, int index);
void GetParamValue(f0r_instance_t instance, f0r_param_t param, int index);
void Update2(f0r_instance_t instance, const std::uint32_t* first, const std::uint32_t* second, std::uint32_t* out);

} // namespace varcanza::frei0r
