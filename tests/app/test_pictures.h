#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace varcanza::testing {

// A folder holding a program's two pictures, in solid colours of our choosing.
class PictureFolder {
public:
    PictureFolder() { Q_ASSERT(dir_.isValid()); }

    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }

    void Write(const QString& name, QSize size, QColor colour) const
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        picture.save(File(name), "JPEG", 100);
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
