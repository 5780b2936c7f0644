/* The video module's entry points: plain C, so that the program and the
 * module need not share a compiler, a C++ library or an exception model.
 * Nothing but the types below crosses it; every failure comes back as a
 * status with one line of English in the caller's buffer.
 *
 * The program finds each function by name (QLibrary::resolve) and checks
 * varcanza_video_interface() against VARCANZA_VIDEO_INTERFACE before calling
 * anything else, so that a module of another build is refused, not trusted. */
#ifndef VARCANZA_VIDEO_MODULE_API_H
#define VARCANZA_VIDEO_MODULE_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Changes whenever a declaration below changes. */
#define VARCANZA_VIDEO_INTERFACE 4

enum VarcanzaVideoStatus {
    VARCANZA_VIDEO_OK = 0,
    VARCANZA_VIDEO_FAILED = 1,    /* the output, the encoder or the muxer: the message names --out */
    VARCANZA_VIDEO_BAD_AUDIO = 2, /* a sound file: the message is "--audio 'FILE': CAUSE" */
    VARCANZA_VIDEO_NO_MEMORY = 3,
    VARCANZA_VIDEO_BAD_CALL = 4   /* settings the module does not take, or a null handle */
};

enum VarcanzaVideoContainer {
    VARCANZA_VIDEO_MP4 = 0, /* H.264 (libx264, yuv420p); AAC sound */
    VARCANZA_VIDEO_WEBM = 1 /* VP9 (libvpx-vp9, yuv420p or yuva420p); Opus sound */
};

enum VarcanzaVideoFlags {
    VARCANZA_VIDEO_OVERWRITE = 1,  /* replace an existing file at path */
    VARCANZA_VIDEO_ALPHA = 2       /* frames are RGBA8888 (not premultiplied) and the video keeps their
                                      transparency: WebM only */
};

/* The sound of a show: sound files played in turn, each crossfaded into the
 * next, from `start` seconds into the first. */
struct VarcanzaSound {
    /* sizeof(struct VarcanzaSound) as the caller knows it. */
    uint32_t struct_size;
    /* The files (MP3, Ogg, FLAC, WAV, M4A, ...), in the local 8-bit encoding. */
    const char* const* paths;
    int32_t count; /* at least 1 */
    /* 1: after the last file the first starts again (from `start`), crossfaded, for as long as the video lasts. */
    int32_t loop;
    double start;     /* seconds into the first file where the sound begins */
    double fade_in;   /* seconds over which the sound rises from silence at the video's start */
    double fade_out;  /* seconds over which it falls to silence at the video's end, and at the music's own
                         end when the music ends first */
    double crossfade; /* seconds over which one file gives way to the next (and a loop to its start) */
};

/* The beats of a sound, as its beat tracker (aubio) and its onsets place
 * them; varcanza_beats_free lets go of `times`. */
struct VarcanzaBeats {
    double* times;   /* seconds from the sound's start, rising */
    int64_t count;
    double bpm;      /* the tempo: 60 over the middle interval between beats; 0 with fewer than two */
    double seconds;  /* the sound's length (what varcanza_audio_length says), or `until` when that is shorter */
    int32_t steady;  /* 1 when the beat is steady enough to cut pictures on */
};

struct VarcanzaVideoSettings {
    /* sizeof(struct VarcanzaVideoSettings) as the caller knows it. */
    uint32_t struct_size;
    /* The file to write, in the local 8-bit encoding; "-" is standard output
     * (a fragmented MP4, or a WebM, written as it is made). A file is written
     * under a temporary name and put in place by varcanza_video_finish only. */
    const char* path;
    /* The frames' size; the video drops an odd last column or row. */
    int32_t width;
    int32_t height;
    /* Frames a second as a fraction: 30000 / 1001 for 29.97. */
    int32_t fps_num;
    int32_t fps_den;
    int32_t container; /* enum VarcanzaVideoContainer */
    uint32_t flags;    /* enum VarcanzaVideoFlags, or-ed */
    /* How many frames the video will have: the sound lasts exactly as long.
     * Only read with sound. */
    int64_t frames;
    /* The sound to play from the first frame, or NULL for none. */
    const struct VarcanzaSound* sound;
};

typedef struct VarcanzaVideo VarcanzaVideo;

/* VARCANZA_VIDEO_INTERFACE as the module was built. */
int varcanza_video_interface(void);

/* Opens the output and the encoders (and reads the start of the sound);
 * nothing shows at path until varcanza_video_finish. */
int varcanza_video_open(const struct VarcanzaVideoSettings* settings, VarcanzaVideo** video, char* message,
                        size_t message_size);

/* Encodes the next frame: width x height pixels of 4 bytes (RGBX8888, or
 * RGBA8888 with VARCANZA_VIDEO_ALPHA), rows `stride` bytes apart. */
int varcanza_video_add(VarcanzaVideo* video, const uint8_t* pixels, ptrdiff_t stride, char* message,
                       size_t message_size);

/* Encodes the frame before again, as the next frame (a picture held on
 * screen), without converting its pixels again; not for the first frame. */
int varcanza_video_repeat(VarcanzaVideo* video, char* message, size_t message_size);

/* Ends the streams and puts the file in place; *bytes is its size. */
int varcanza_video_finish(VarcanzaVideo* video, int64_t* bytes, char* message, size_t message_size);

/* Lets go of everything; an unfinished file is removed. NULL is allowed. */
void varcanza_video_close(VarcanzaVideo* video);

/* Reads a sound through to its end: its length in seconds (the files in
 * turn, less their crossfades; never looped), or VARCANZA_VIDEO_BAD_AUDIO. */
int varcanza_audio_length(const struct VarcanzaSound* sound, double* seconds, char* message, size_t message_size);

/* Finds the beats of a sound (as varcanza_audio_length reads it, without its
 * fades) in its first `until` seconds (0: all of it); on success *beats
 * holds them until varcanza_beats_free. */
int varcanza_audio_beats(const struct VarcanzaSound* sound, double until, struct VarcanzaBeats* beats, char* message,
                         size_t message_size);

/* Lets go of what varcanza_audio_beats gave; NULL and an empty result are allowed. */
void varcanza_beats_free(struct VarcanzaBeats* beats);

#ifdef __cplusplus
}
#endif

#endif
