/* The picture module's entry points: the readers of HEIC and AVIF (libheif
 * and its codecs), and of PNG, TIFF and WebP read in rows or scaled while
 * decoding (libpng, libtiff, libwebp), in plain C, so that the program
 * loads those libraries only when such a file is read. Nothing but the
 * types below crosses it; every failure comes back as a status with one line
 * of English in the caller's buffer.
 *
 * The program finds each function by name (QLibrary::resolve) and checks
 * varcanza_pictures_interface() against VARCANZA_PICTURES_INTERFACE before
 * calling anything else, so that a module of another build is refused. */
#ifndef VARCANZA_PICTURE_MODULE_API_H
#define VARCANZA_PICTURE_MODULE_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Changes whenever a declaration below changes. */
#define VARCANZA_PICTURES_INTERFACE 1

enum VarcanzaPictureStatus {
    VARCANZA_PICTURE_OK = 0,
    VARCANZA_PICTURE_UNREADABLE = 1, /* not a picture this reader takes (the program may try another) */
    VARCANZA_PICTURE_DAMAGED = 2,    /* a picture of the kind, damaged or cut short: the message is the cause */
    VARCANZA_PICTURE_NO_MEMORY = 3,
    VARCANZA_PICTURE_BAD_CALL = 4    /* a request the reader does not take, or a null handle */
};

enum VarcanzaPictureKind {
    VARCANZA_PICTURE_HEIF = 0, /* HEIC and AVIF: decoded whole and upright, then reduced */
    VARCANZA_PICTURE_PNG = 1,  /* a row at a time, not interlaced */
    VARCANZA_PICTURE_TIFF = 2, /* a band of rows at a time, as stored (not turned) */
    VARCANZA_PICTURE_WEBP = 3  /* still pictures, scaled while decoding */
};

enum VarcanzaPixelFormat {
    VARCANZA_PIXELS_RGBX8888 = 0,
    VARCANZA_PIXELS_RGBA8888 = 1,              /* straight alpha */
    VARCANZA_PIXELS_RGBA8888_PREMULTIPLIED = 2
};

typedef struct VarcanzaPicture VarcanzaPicture;

struct VarcanzaPictureHeader {
    /* sizeof(struct VarcanzaPictureHeader) as the caller knows it. */
    uint32_t struct_size;
    /* The picture's size as the reader gives its pixels (HEIF: upright). */
    int32_t width;
    int32_t height;
};

struct VarcanzaPictureRequest {
    /* sizeof(struct VarcanzaPictureRequest) as the caller knows it. */
    uint32_t struct_size;
    /* The part of the picture wanted, inside its size. */
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    /* Each side of the part divided by this whole factor (at least 1): a
     * block of factor x factor pixels averaged into one, the pixels of a last,
     * incomplete block dropped. */
    int32_t factor;
};

struct VarcanzaPixels {
    /* sizeof(struct VarcanzaPixels) as the caller knows it. */
    uint32_t struct_size;
    const uint8_t* pixels;
    ptrdiff_t stride; /* bytes from a row to the next */
    int32_t width;
    int32_t height;
    int32_t format;   /* enum VarcanzaPixelFormat */
    /* The file's ICC profile, or NULL; sRGB without one when srgb is 1. */
    const uint8_t* icc;
    size_t icc_size;
    int32_t srgb;
    /* The module's own, for varcanza_pixels_free. */
    void* owner;
};

/* VARCANZA_PICTURES_INTERFACE as the module was built. */
int varcanza_pictures_interface(void);

/* Opens the file at `path` (in the local 8-bit encoding) as a picture of
 * `kind` (enum VarcanzaPictureKind) and reads its header, not its pixels;
 * fills *header. */
int varcanza_picture_open(const char* path, int32_t kind, VarcanzaPicture** picture,
                          struct VarcanzaPictureHeader* header, char* message, size_t message_size);

/* Decodes the part the request names, reduced by its factor; on success
 * *pixels holds them until varcanza_pixels_free. A picture is read once. */
int varcanza_picture_read(VarcanzaPicture* picture, const struct VarcanzaPictureRequest* request,
                          struct VarcanzaPixels* pixels, char* message, size_t message_size);

/* Lets go of what varcanza_picture_read gave. NULL is allowed. */
void varcanza_pixels_free(struct VarcanzaPixels* pixels);

/* Lets go of the picture. NULL is allowed. */
void varcanza_picture_close(VarcanzaPicture* picture);

#ifdef __cplusplus
}
#endif

#endif
