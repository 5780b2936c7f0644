/*
 * Loads qtbase_it into a translator whose parent is the application; on failure the unique_ptr
 * deletes it, on success it is released to that parent.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace varcanza {

bool InstallQtTranslations(QCoreApplication& app, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>(&app);
    if (!translator->load(QStringLiteral("qtbase_it"), folder))
        return false;
    return QCoreApplication::installTranslator(translator.release());
}

} // namespace varcanza
