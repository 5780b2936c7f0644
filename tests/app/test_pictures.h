#pragma once

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

#include <sys/stat.h>

namespace varcanza::testing {

// A fixture that cannot be made ends the test program at once, naming what
// failed, rather than showing up as a puzzling failure elsewhere.
inline void Require(bool done, const char* what, const QString& path = {})
{
    if (!done)
        qFatal("test fixture: cannot %s %s", what, qPrintable(path));
}

// What a picture file can hold instead of a picture.
enum class BadPicture { Missing, Empty, RandomBytes, Text, Directory, Unreadable, Pipe, HugeHeader };

} // namespace varcanza::testing

Q_DECLARE_METATYPE(varcanza::testing::BadPicture)

namespace varcanza::testing {

// The columns "file" and "kind" of a test table, with a row for each kind of
// bad picture in place of each of the two pictures.
inline void AddBadPictureRows()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<BadPicture>("kind");
    const std::pair<const char*, BadPicture> kinds[] = {
        {"missing", BadPicture::Missing},         {"empty", BadPicture::Empty},
        {"random bytes", BadPicture::RandomBytes}, {"text", BadPicture::Text},
        {"directory", BadPicture::Directory},     {"unreadable", BadPicture::Unreadable},
        {"pipe", BadPicture::Pipe},               {"60000 x 60000 header", BadPicture::HugeHeader},
    };
    for (const QString file : {"02.jpg", "01.jpg"})
        for (const auto& [name, kind] : kinds)
            QTest::addRow("%s %s", qPrintable(file), name) << file << kind;
}

// The cause that the error report gives for each kind of bad picture.
inline QString CauseOf(BadPicture kind)
{
    switch (kind) {
    case BadPicture::Missing:
        return QStringLiteral("il file non esiste");
    case BadPicture::Empty:
        return QStringLiteral("il file è vuoto");
    case BadPicture::RandomBytes:
    case BadPicture::Text:
        return QStringLiteral("il file non contiene un'immagine JPEG valida");
    case BadPicture::Directory:
        return QStringLiteral("è una cartella, non un file");
    case BadPicture::Unreadable:
        return QStringLiteral("il file non si può leggere");
    case BadPicture::Pipe:
        return QStringLiteral("non è un file normale");
    case BadPicture::HugeHeader:
        return QStringLiteral("l'immagine è troppo grande (60000 x 60000 pixel)");
    }
    return {};
}

// Whether this process may read files whose permissions forbid it, as root may.
inline bool MayReadAnyFile()
{
    QTemporaryDir dir;
    Require(dir.isValid(), "make a temporary folder");
    QFile file(dir.filePath(QStringLiteral("unreadable")));
    Require(file.open(QIODevice::WriteOnly), "write", file.fileName());
    file.close();
    Require(file.setPermissions({}), "take the permissions of", file.fileName());
    return file.open(QIODevice::ReadOnly);
}

// A JPEG picture whose header gives another size than the picture has.
inline QByteArray JpegClaimingSize(int width, int height)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QByteArray data;
    QBuffer buffer(&data);
    Require(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPEG"), "encode a JPEG picture");
    // The baseline frame header: FF C0, length, precision, height, width.
    const qsizetype frame = data.indexOf("\xFF\xC0");
    Require(frame > 0, "find the frame header of a JPEG picture");
    data[frame + 5] = char(height >> 8);
    data[frame + 6] = char(height & 0xFF);
    data[frame + 7] = char(width >> 8);
    data[frame + 8] = char(width & 0xFF);
    return data;
}

// A folder holding a program's two pictures, in solid colours of our choosing.
class PictureFolder {
public:
    PictureFolder() { Require(dir_.isValid(), "make a temporary folder"); }

    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }

    void Write(const QString& name, QSize size, QColor colour) const
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        Require(picture.save(File(name), "JPEG", 100), "write", File(name));
    }
    // Puts something that is not a readable picture where the picture `name` belongs.
    void WriteBad(const QString& name, BadPicture kind) const
    {
        const QString path = File(name);
        QFile::remove(path);
        QDir(path).removeRecursively();
        Require(!QFileInfo::exists(path), "remove", path);
        const auto write = [&path](const QByteArray& data) {
            QFile file(path);
            Require(file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush(), "write", path);
        };
        switch (kind) {
        case BadPicture::Missing:
            return;
        case BadPicture::Empty:
            return write({});
        case BadPicture::RandomBytes: {
            QByteArray data(4096, '\0');
            QRandomGenerator generator(12);
            for (char& byte : data)
                byte = char(generator.bounded(256));
            return write(data);
        }
        case BadPicture::Text:
            return write("Questo non è un'immagine.\n");
        case BadPicture::Directory:
            return Require(QDir().mkpath(path), "make the folder", path);
        case BadPicture::Unreadable:
            write(JpegClaimingSize(16, 16));
            return Require(QFile::setPermissions(path, {}), "take the permissions of", path);
        case BadPicture::Pipe:
            return Require(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0, "make the pipe", path);
        case BadPicture::HugeHeader:
            return write(JpegClaimingSize(60000, 60000));
        }
    }

    void WriteBoth() const
    {
        Write(QStringLiteral("02.jpg"), {400, 296}, QColor(200, 40, 30));
        Write(QStringLiteral("01.jpg"), {400, 301}, QColor(20, 60, 180));
    }

private:
    QTemporaryDir dir_;
};

} // namespace varcanza::testing
