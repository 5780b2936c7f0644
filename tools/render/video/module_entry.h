#pragma once

// What every entry point of the video module does with a failure: no
// exception leaves the module; a status and one line of English do.

#include "audio_source.h"
#include "clip_source.h"
#include "video_module_api.h"

#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>

namespace varcanza::render {

// Copies `text` into the caller's message buffer, cut to fit.
inline void Say(char* message, std::size_t size, const char* text)
{
    if (message != nullptr && size > 0)
        std::snprintf(message, size, "%s", text);
}

// Runs `body`, turning what it throws into a status and a message.
template <class Body>
int Guarded(char* message, std::size_t size, Body&& body)
{
    try {
        body();
        return VARCANZA_VIDEO_OK;
    } catch (const AudioError& error) {
        Say(message, size, error.what());
        return VARCANZA_VIDEO_BAD_AUDIO;
    } catch (const ClipError& error) {
        Say(message, size, error.what());
        return VARCANZA_VIDEO_BAD_CLIP;
    } catch (const std::bad_alloc&) {
        Say(message, size, "out of memory");
        return VARCANZA_VIDEO_NO_MEMORY;
    } catch (const std::exception& error) {
        Say(message, size, error.what());
        return VARCANZA_VIDEO_FAILED;
    } catch (...) {
        Say(message, size, "the video module failed");
        return VARCANZA_VIDEO_FAILED;
    }
}

} // namespace varcanza::render
