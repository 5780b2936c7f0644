#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <exception>
#include <functional>
#include <string>

namespace varcanza {

// The largest picture any part of the program reads, checked from the file's
// header before any pixel memory is taken.
inline constexpr int MaxPictureSide = 16384;
inline constexpr qint64 MaxPicturePixels = 40'000'000;

struct LoadOptions {
    // The one format to read, such as "jpeg"; empty for any that Qt reads.
    QByteArray format;
    // Turns the picture as its EXIF orientation says (as phones store photos).
    bool upright = false;
};

// A picture that could not be loaded: the file's full path and the cause.
class LoadError : public std::exception {
public:
    enum class Cause { Missing, Folder, NotAFile, Empty, Unreadable, TooLarge, NotAPicture };

    LoadError(const QString& path, Cause cause, const LoadOptions& options, QSize size = {});

    const QString& Path() const noexcept { return path_; }
    Cause WhatCause() const noexcept { return cause_; }
    // The format that was asked for; empty for any.
    const QByteArray& Format() const noexcept { return format_; }
    // The size the header claims, for TooLarge.
    QSize Size() const noexcept { return size_; }
    // The path and the cause in English.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString path_;
    Cause cause_;
    QByteArray format_;
    QSize size_;
    std::string what_;
};

// The cause in words, for the window (Italian) and for the command line.
QString CauseInItalian(const LoadError& error);
QString CauseInEnglish(const LoadError& error);

// Reads a file by its full path and decodes it; throws LoadError. Whatever
// lies at the path, it neither waits for data that may never come (a pipe)
// nor takes memory for more than the largest picture; a picture cut short
// gives the rows that arrived.
QImage LoadPicture(const QString& path, const LoadOptions& options = {});

// A loader as a value, so that tests can stand in for it.
using PictureLoader = std::function<QImage(const QString& path)>;

} // namespace varcanza
