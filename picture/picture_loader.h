#pragma once

// LoadPicture: the one picture loader of every front end, upright, checked
// before any pixel memory is taken, decoded no larger than the output needs.

#include "picture_limits.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <string>

namespace varcanza {

struct LoadOptions {
    // The one format to read, such as "jpeg"; empty for any that Qt reads.
    QByteArray format{};
    // Turns the picture as its EXIF orientation says (as phones store photos).
    // HEIC and AVIF are always upright: their rotation and mirror are part
    // of the picture, and EXIF data in them is not applied on top.
    bool upright = false;
    // The size the caller will scale the picture to, upright: as large as
    // covers `atLeast` (Qt::KeepAspectRatioByExpanding, as a cover placement
    // does) or as fits inside it (Qt::KeepAspectRatio, contain). Empty for the
    // picture at its full size. The picture is then read at the smallest
    // size its format allows that is still no smaller than that, so that the
    // caller's own smooth scaling keeps the quality while a 100-megapixel
    // picture costs about what the output needs: JPEG decodes straight to
    // 1/2, 1/4 or 1/8 of each side; PNG, TIFF and WebP to each side divided
    // by a whole factor (PNG and TIFF a band of rows at a time, averaged by
    // blocks); HEIC and AVIF are decoded whole, then averaged down the same
    // way. Other formats are decoded whole, and their full size must fit the
    // limits.
    QSize atLeast{};
    Qt::AspectRatioMode atLeastMode = Qt::KeepAspectRatioByExpanding;
    // Only the top-left part of this size of the upright picture is wanted,
    // as a placement at the picture's own size shows it (the window's panes);
    // empty for the whole picture. A JPEG then decodes that part alone, as
    // does a PNG, TIFF or WebP too large to decode whole, so that their full
    // size need not fit the limits on decoded pixels.
    QSize topLeft{};
};

// A picture that could not be loaded: the file's full path and the cause.
class LoadError : public std::exception {
public:
    enum class Cause {
        Missing,
        Folder,
        NotAFile,
        Empty,
        Unreadable,
        TooLarge,
        NotAPicture,
        // A picture in a known format that this program has no decoder for (JPEG XL).
        UnreadableFormat,
        // A picture in its format, damaged or cut short: the decoder's cause in Detail().
        Damaged,
        // The module that reads the format could not be loaded: why, in Detail().
        NoReader,
    };

    LoadError(const QString& path, Cause cause, const LoadOptions& options, QSize size = {}, QString found = {},
              QString detail = {});

    const QString& Path() const noexcept { return path_; }
    Cause WhatCause() const noexcept { return cause_; }
    // The format that was asked for; empty for any.
    const QByteArray& Format() const noexcept { return format_; }
    // The size the header claims, for TooLarge.
    QSize Size() const noexcept { return size_; }
    // The format the file is in, for UnreadableFormat, Damaged and NoReader: "JPEG XL", "HEIC".
    const QString& FoundFormat() const noexcept { return found_; }
    // What the decoder or the module loader said, for Damaged and NoReader.
    const QString& Detail() const noexcept { return detail_; }
    // The path and the cause in English.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString path_;
    Cause cause_;
    QByteArray format_;
    QSize size_;
    QString found_;
    QString detail_;
    std::string what_;
};

// The cause in words, for the window (Italian) and for the command line.
QString CauseInItalian(const LoadError& error);
QString CauseInEnglish(const LoadError& error);

// The formats Qt reads here, by their usual names ("BMP", "GIF", "JPEG", ...),
// each once: they depend on the image plugins installed.
QStringList ReadableFormats();

// Reads a file by its full path and decodes it; throws LoadError. Whatever
// lies at the path, it neither waits for data that may never come (a pipe)
// nor takes memory for more than the limits allow; a picture cut short gives
// the rows that arrived.
QImage LoadPicture(const QString& path, const LoadOptions& options = {});

// The size of the picture at a path, upright if the options say so, from its
// header alone: what a caller needs to choose an output size before it loads
// the picture. Invalid for the few formats whose header does not give it.
// Throws LoadError where LoadPicture would fail before decoding.
QSize PictureSize(const QString& path, const LoadOptions& options = {});

// A loader as a value, so that tests can stand in for it.
using PictureLoader = std::function<QImage(const QString& path)>;

} // namespace varcanza
