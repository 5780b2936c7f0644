#include "command_line.h"
#include "fatal_error.h"
#include "form1.h"
#include "presenter.h"
#include "qt_translations.h"
#include "varcanza_info.h"
#include "warm_up.h"

#include <QApplication>
#include <QLocale>

#include <optional>

int main(int argc, char* argv[])
{
    // Help, the version and a mistake need no display: answered before Qt looks for one.
    if (const varcanza::CommandLine early(argc, argv); early.Asks() != varcanza::CommandLine::Request::Window)
        return early.Answer();

    varcanza::WarmUp fonts(varcanza::ReadFontConfiguration);
    std::optional<QApplication> app;
    varcanza::StartOnDisplay([&] { app.emplace(argc, argv); });
    QApplication::setApplicationName(QStringLiteral("Varcanza"));
    QApplication::setApplicationVersion(QStringLiteral(VARCANZA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(VARCANZA_APP_ID));
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    varcanza::InstallQtTranslations(*app);
    fonts.Wait();

    // Qt has taken its own options (-style, -platform...) out of the arguments by now.
    const varcanza::CommandLine line(QCoreApplication::arguments().mid(1));
    if (line.Asks() != varcanza::CommandLine::Request::Window)
        return line.Answer();

    // JPEG: the window's own pictures, and most photos named on the command line.
    varcanza::WarmUp decoder([] { varcanza::LoadPictureDecoder(varcanza::PanePictureFormat); });
    varcanza::PacedPresenter presenter;
    const auto& named = line.Pictures();
    varcanza::Form1 form(named.value_or(varcanza::PicturePaths::Beside(QCoreApplication::applicationDirPath())),
                         presenter, named ? varcanza::NamedPictureLoader(line.PictureFit()) : varcanza::LoadPanePicture);
    decoder.Wait();
    if (!form.LoadAtStartUp())
        return varcanza::FatalExitStatus;
    form.show();
    return QApplication::exec();
}
