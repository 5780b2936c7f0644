#include "fatal_error.h"
#include "form1.h"
#include "presenter.h"
#include "qt_translations.h"
#include "varcanza_info.h"
#include "warm_up.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    varcanza::WarmUp fonts(varcanza::ReadFontConfiguration);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varcanza"));
    QApplication::setApplicationVersion(QStringLiteral(VARCANZA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(VARCANZA_APP_ID));
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    varcanza::InstallQtTranslations(app);
    fonts.Wait();
    varcanza::WarmUp decoder([] { varcanza::LoadPictureDecoder(varcanza::PanePictureFormat); });

    varcanza::PacedPresenter presenter;
    varcanza::Form1 form(QCoreApplication::applicationDirPath(), presenter);
    decoder.Wait();
    if (!form.LoadAtStartUp())
        return varcanza::FatalExitStatus;
    form.show();
    return QApplication::exec();
}
