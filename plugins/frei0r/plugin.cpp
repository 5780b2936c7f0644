// The frei0r C interface of one effect's plugin, built once per effect with
// VARCANZA_EFFECT naming it (Sweep, Interlace, ...); the work is in
// transition.cpp.

#include "transition.h"

#ifndef VARCANZA_EFFECT
#error "VARCANZA_EFFECT must name the plugin's effect"
#endif

namespace {
constexpr varcanza::EffectId Effect = varcanza::EffectId::VARCANZA_EFFECT;
}

namespace f0r = varcanza::frei0r;

extern "C" {

int f0r_init(void) { return 1; }

void f0r_deinit(void) {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) { f0r::GetPluginInfo(Effect, info); }

void f0r_get_param_info(f0r_param_info_t* info, int param_index) { f0r::GetParamInfo(Effect, info, param_index); }

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) { return f0r::Construct(Effect, width, height); }

void f0r_destruct(f0r_instance_t instance) { f0r::Destruct(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index)
{
    f0r::SetParamValue(instance, param, param_index);
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index)
{
    f0r::GetParamValue(instance, param, param_index);
}

// A mixer has no single-input update; a host that calls it gets the input.
void f0r_update(f0r_instance_t instance, double, const uint32_t* inframe, uint32_t* outframe)
{
    f0r::Update2(instance, inframe, inframe, outframe);
}

void f0r_update2(f0r_instance_t instance, double, const uint32_t* inframe1, const uint32_t* inframe2,
                 const uint32_t*, uint32_t* outframe)
{
    f0r::Update2(instance, inframe1, inframe2, outframe);
}

} // extern "C"
