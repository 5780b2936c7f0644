/*
 * Turns an exception into one Italian line, chosen by its dynamic type, and reports it both on
 * stderr and in a modal box.
 */
#include "fatal_error.h"

#include "int16.h"
#include "picture_loader.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

namespace varcanza {

// A LoadError is tested first, then Overflow; any other exception shows its what(), read as local
// 8-bit text.
QString FatalErrorText(const std::exception& error)
{
    if (const auto* load = dynamic_cast<const LoadError*>(&error))
        return QStringLiteral("Impossibile caricare l'immagine \"%1\": %2.").arg(load->Path(), CauseInItalian(*load));
    if (dynamic_cast<const Overflow*>(&error))
        return QStringLiteral("Errore di calcolo: overflow (un valore a 16 bit ha superato l'intervallo consentito).");
    return QStringLiteral("Errore imprevisto: %1.").arg(QString::fromLocal8Bit(error.what()));
}

void ReportFatalError(const std::exception& error, QWidget* parent)
{
    const QString text = FatalErrorText(error);
    std::fprintf(stderr, "varcanza: %s\n", qPrintable(text));
    std::fflush(stderr);

    QMessageBox box(QMessageBox::Critical, QStringLiteral("Varcanza - Errore"), text, QMessageBox::Ok, parent);
    // exec blocks until OK is pressed, so the box has been seen before the event loop is asked to
    // exit.
    box.exec();

    // At start-up no event loop runs yet, and the caller returns the status itself.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(FatalExitStatus);
}

} // namespace varcanza
