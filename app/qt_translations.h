#pragma once

// Qt's own Italian translations, for the standard buttons of the window's boxes.

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;

namespace varcanza {

// Installs Qt's own Italian translations (qtbase_it) from the folder, so that
// standard dialog buttons speak Italian. Returns false, and changes nothing,
// when the folder holds none.
bool InstallQtTranslations(QCoreApplication& app,
                           const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

} // namespace varcanza
