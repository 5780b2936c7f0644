// Build-time tool: writes the window icon's pixels to image files, one per
// argument, in the format that each file's suffix names (png, ico).
#include "window_icon.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList paths = QCoreApplication::arguments().mid(1);
    if (paths.isEmpty()) {
        std::fprintf(stderr, "usage: varcanza-icon FILE.png|FILE.ico...\n");
        return 2;
    }

    const QImage icon = varcanza::WindowIconImage().convertToFormat(QImage::Format_ARGB32);
    for (const QString& path : paths) {
        QImageWriter writer(path);
        if (!writer.write(icon)) {
            std::fprintf(stderr, "varcanza-icon: %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}
