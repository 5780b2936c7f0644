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
#define VARCANZA_VIDEO_INTERFACE 8

enum VarcanzaVideoStatus {
    VARCANZA_VIDEO_OK = 0,
    VARCANZA_VIDEO_FAILED = 1,    /* the output, the encoder or the muxer: the message names --out */
    VARCANZA_VIDEO_BAD_AUDIO = 2, /* a sound file: the message is "--audio 'FILE': CAUSE" */
    VARCANZA_VIDEO_NO_MEMORY = 3,
    VARCANZA_VIDEO_BAD_CALL = 4,  /* settings the module does not take, or a null handle */
    VARCANZA_VIDEO_BAD_CLIP = 5,  /* a clip: the message is the cause alone */
    VARCANZA_VIDEO_STOPPED = 6    /* the caller's progress function asked to stop */
};

enum VarcanzaVideoContainer {
    VARCANZA_VIDEO_MP4 = 0, /* H.264 (libx264, yuv420p; libx264rgb, lossless, for crf 0); AAC sound */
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
    /* 1: the whole sound (with the voices over it) brought to `loudness`
     * LUFS (EBU R128), its true peak at most `true_peak` dBTP, each file and
     * each voice first measured alone and matched to the others; 0: played
     * as the files are. */
    int32_t normalise;
    double loudness;
    double true_peak;
};

/* The beats of a sound, as its beat tracker (aubio) finds them, fitted to
 * one steady grid and placed on its onsets, with its bars and phrases;
 * varcanza_beats_free lets go of the arrays. */
struct VarcanzaBeats {
    double* times;   /* seconds from the sound's start, rising; none when the beat is not steady */
    int64_t count;
    double bpm;      /* the tempo: beats a minute from the first beat to the last; 0 when the beat is not steady */
    double seconds;  /* the sound's length (what varcanza_audio_length says), or `until` when that is shorter */
    int32_t steady;  /* 1 when the beat is steady enough to cut pictures on */
    /* The first beat of each bar of four, and the downbeats where a phrase
     * starts (where the music changes), rising, each with how clearly it
     * does (0 to 1) at the same index of the strengths; none when the beat
     * is not steady. */
    double* downbeats;
    double* downbeat_strengths;
    int64_t downbeat_count;
    double* phrases;
    double* phrase_strengths;
    int64_t phrase_count;
    /* Seconds from the sound's start to where its last sound has died away
     * (silence at the end of the file left out); at most `seconds`. */
    double end;
    /* The sound's level (root mean square, 0 to 1) every `level_step`
     * seconds from its start, as much of it as was read: its waveform. */
    float* levels;
    int64_t level_count;
    double level_step;
};

/* A clip's sound, mixed into the video's sound while the clip shows. */
struct VarcanzaClipSound {
    const char* path;     /* the clip, in the local 8-bit encoding */
    int64_t first_frame;  /* the video's frame at which the clip's sound starts */
    int64_t frames;       /* how many frames it plays for (the rest of it is left out) */
};

/* A voice spoken over the music from `start` seconds, the music lowered
 * (ducked) while it is heard. */
struct VarcanzaVoice {
    const char* path; /* a sound file, in the local 8-bit encoding */
    double start;     /* seconds from the video's start */
};

/* A subtitle shown from `start` to `end` seconds. */
struct VarcanzaSubtitle {
    double start;
    double end;       /* after start */
    const char* text; /* UTF-8; lines separated by "\n" */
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
    /* Clips' sounds to mix in under it, in the order they play, none
     * overlapping; the video has sound when there are any, with or without
     * `sound`. */
    const struct VarcanzaClipSound* clip_sounds;
    int32_t clip_sound_count;
    /* Metadata for the container: `tag_count` pairs of a key and a value
     * (UTF-8), in turn; NULL for none. */
    const char* const* tags;
    int32_t tag_count;
    /* The constant rate factor: MP4 0 to 51 (0: lossless, the frames' RGB
     * kept exactly through libx264rgb), WebM 0 to 63; -1: the default. */
    int32_t crf;
    /* x264's preset ("ultrafast" ... "placebo"), for a WebM a libvpx speed
     * chosen from it; NULL: the default. */
    const char* preset;
    /* Voices over the music (the video has sound when there are any), none
     * reaching past the video's end; the music is lowered by `duck_db`
     * decibels while any of them is heard. */
    const struct VarcanzaVoice* voices;
    int32_t voice_count;
    double duck_db;
    /* Subtitles, in a track of their own that players can show or hide
     * (mov_text in MP4, WebVTT in WebM), rising by start. */
    const struct VarcanzaSubtitle* subtitles;
    int32_t subtitle_count;
};

typedef struct VarcanzaVideo VarcanzaVideo;
/* A video clip shown in a slideshow, read a frame at a time. */
typedef struct VarcanzaClip VarcanzaClip;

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

/* Encodes a clip's frame nearest `seconds` from its start, scaled to the
 * video's size, as the next frame: as varcanza_clip_frame and then
 * varcanza_video_add would, but straight from the clip's YUV pictures where
 * their colours are coded as the video's (BT.709, limited range). */
int varcanza_video_add_clip(VarcanzaVideo* video, VarcanzaClip* clip, double seconds, char* message,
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
 * fades) in its first `until` seconds (0: all of it), at the octave of the
 * tempo nearest `bpm` beats a minute (0: as found); on success *beats holds
 * them until varcanza_beats_free. */
int varcanza_audio_beats(const struct VarcanzaSound* sound, double until, double bpm, struct VarcanzaBeats* beats,
                         char* message, size_t message_size);

/* Lets go of what varcanza_audio_beats gave; NULL and an empty result are allowed. */
void varcanza_beats_free(struct VarcanzaBeats* beats);

struct VarcanzaClipInfo {
    /* sizeof(struct VarcanzaClipInfo) as the caller knows it. */
    uint32_t struct_size;
    /* The size it is shown at, in square pixels, before the turn below. */
    int32_t width;
    int32_t height;
    /* Degrees clockwise its frames are turned to stand upright: 0, 90, 180 or 270. */
    int32_t rotation;
    /* Its length in seconds, from its first frame's start to its last's end. */
    double seconds;
    int32_t has_sound;
};

/* Opens a clip (MP4, MOV, WebM, MKV) and decodes its first frame; fills
 * *info. VARCANZA_VIDEO_BAD_CLIP with the cause when it cannot be shown. */
int varcanza_clip_open(const char* path, VarcanzaClip** clip, struct VarcanzaClipInfo* info, char* message,
                       size_t message_size);

/* Writes the clip's frame nearest `seconds` from its start (past its end:
 * the last frame), scaled to width x height, as RGBX8888 rows `stride` bytes
 * apart. Frames are decoded as times are asked for, which never go back. */
int varcanza_clip_frame(VarcanzaClip* clip, double seconds, int32_t width, int32_t height, uint8_t* pixels,
                        ptrdiff_t stride, char* message, size_t message_size);

/* Lets go of the clip. NULL is allowed. */
void varcanza_clip_close(VarcanzaClip* clip);

/* Reads the container metadata of a video whose keys start with "varcanza-"
 * into `tags`, one "key=value" a line, keys in lower case, cut to fit. */
int varcanza_video_tags(const char* path, char* tags, size_t tags_size, char* message, size_t message_size);

/* Videos of one show, made apart, joined into one: their video packets
 * copied in turn, without encoding again, each part's times moved to follow
 * the one before. */
struct VarcanzaJoinSettings {
    /* sizeof(struct VarcanzaJoinSettings) as the caller knows it. */
    uint32_t struct_size;
    /* The file to write, in the local 8-bit encoding: written under a
     * temporary name and put in place only when complete. */
    const char* path;
    int32_t container; /* enum VarcanzaVideoContainer, which the parts' must match */
    uint32_t flags;    /* VARCANZA_VIDEO_OVERWRITE */
    /* The parts, in order, and how many frames each holds; a part of another
     * size, codec or coding, or of another number of frames, is refused by name. */
    const char* const* parts;
    const int64_t* part_frames;
    int32_t part_count;
    /* The show's frame rate: part i's first frame is shown at the sum of
     * the frames before it, over this rate. */
    int32_t fps_num;
    int32_t fps_den;
    /* The show's sound, encoded once over the whole length, or NULL. */
    const struct VarcanzaSound* sound;
    /* Metadata as VarcanzaVideoSettings takes it. */
    const char* const* tags;
    int32_t tag_count;
    /* Called with the frames copied so far, now and then; a non-zero answer
     * stops the join (VARCANZA_VIDEO_STOPPED, nothing written). May be NULL. */
    int (*progress)(void* context, int64_t frames);
    void* context;
    /* The show's subtitles, rising by start, as a track of their own, as
     * VarcanzaVideoSettings takes them; NULL for none. */
    const struct VarcanzaSubtitle* subtitles;
    int32_t subtitle_count;
    /* The voices over the sound (or silence), the music lowered by `duck_db`
     * under them, as VarcanzaVideoSettings takes them; NULL for none. */
    const struct VarcanzaVoice* voices;
    int32_t voice_count;
    double duck_db;
};

/* Joins the parts; *bytes is the joined file's size. */
int varcanza_video_join(const struct VarcanzaJoinSettings* settings, int64_t* bytes, char* message,
                        size_t message_size);

#ifdef __cplusplus
}
#endif

#endif
