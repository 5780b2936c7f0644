/* The focus module's entry points: plain C, so that the programs and the
 * module need not share a compiler, a C++ library or an exception model.
 * Nothing but the types below crosses it; a failure comes back as a status
 * with one line of English in the caller's buffer.
 *
 * The program finds each function by name (QLibrary::resolve) and checks
 * varcanza_focus_interface() against VARCANZA_FOCUS_INTERFACE before calling
 * anything else, so that a module of another build is refused, not trusted. */
#ifndef VARCANZA_FOCUS_MODULE_API_H
#define VARCANZA_FOCUS_MODULE_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Changes whenever a declaration below changes. */
#define VARCANZA_FOCUS_INTERFACE 1

enum VarcanzaFocusStatus {
    VARCANZA_FOCUS_FOUND = 0,     /* the box is filled in */
    VARCANZA_FOCUS_NONE = 1,      /* no face, and nothing stands out: the picture has no focus */
    VARCANZA_FOCUS_FAILED = 2,    /* the message says why (such as a face model that cannot be read) */
    VARCANZA_FOCUS_NO_MEMORY = 3,
    VARCANZA_FOCUS_BAD_CALL = 4   /* a null pointer, or a picture the module does not take */
};

enum VarcanzaFocusKind {
    VARCANZA_FOCUS_FACES = 1,   /* the faces found, with room for hair and chin */
    VARCANZA_FOCUS_SALIENCE = 2 /* no face: where the picture's edges, colour and contrast stand out */
};

/* The picture to search: a small copy (the program scales a photo down to
 * some 640 pixels a side first; the search's cost follows the pixels). */
struct VarcanzaFocusPicture {
    /* sizeof(struct VarcanzaFocusPicture) as the caller knows it. */
    uint32_t struct_size;
    const uint8_t* pixels; /* width x height pixels of 4 bytes, R G B X, rows `stride` bytes apart */
    int32_t width;         /* 1 to 4096 */
    int32_t height;        /* 1 to 4096 */
    ptrdiff_t stride;
};

/* What was found, in the searched picture's pixels, inside it. */
struct VarcanzaFocusBox {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t kind;  /* enum VarcanzaFocusKind */
    int32_t faces; /* how many faces the box holds; 0 for salience */
};

/* VARCANZA_FOCUS_INTERFACE as the module was built. */
int varcanza_focus_interface(void);

/* Finds the picture's focus: the union of its largest faces (frontal, else
 * in profile either way), else its most salient region. Safe to call from
 * several threads; the face model is read on the first call. */
int varcanza_focus_find(const struct VarcanzaFocusPicture* picture, struct VarcanzaFocusBox* box, char* message,
                        size_t message_size);

#ifdef __cplusplus
}
#endif

#endif
