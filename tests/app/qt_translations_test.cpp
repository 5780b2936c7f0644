/*
 * Tests InstallQtTranslations: with Qt's installed Italian catalogue, standard button texts change
 * from English to Italian, and with a folder that holds no catalogue it returns false and installs
 * nothing. initTestCase skips every test when qtbase_it.qm is absent. cleanup drops every
 * translator afterwards, so each test begins in English.
 */
#include "qt_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace varcanza;

namespace {

// Builds a fresh box on each call, so the text is looked up through whichever translators are
// installed at that moment.
QString ButtonText(QDialogButtonBox::StandardButton which)
{
    QDialogButtonBox box(which);
    return box.button(which)->text();
}

} // namespace

Q_DECLARE_METATYPE(QDialogButtonBox::StandardButton)

class QtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void standardButtonsSpeakItalian_data();
    void standardButtonsSpeakItalian();
    void aFolderWithoutTranslationsChangesNothing();
};

void QtTranslationsTest::initTestCase()
{
    const QString installed = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_it.qm");
    if (!QFileInfo::exists(installed))
        QSKIP("Qt's Italian translations (qt6-translations-l10n) are not installed");
}

// Each test starts with Qt's own English texts.
void QtTranslationsTest::cleanup()
{
    // Only translators that are children of the application are found and deleted here.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

void QtTranslationsTest::standardButtonsSpeakItalian_data()
{
    QTest::addColumn<QDialogButtonBox::StandardButton>("button");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("italian");
    QTest::newRow("Cancel") << QDialogButtonBox::Cancel << "Cancel" << "Annulla";
    QTest::newRow("Close") << QDialogButtonBox::Close << "Close" << "Chiudi";
    // The ampersand marks the shortcut letter and is part of the text compared.
    QTest::newRow("Yes") << QDialogButtonBox::Yes << "&Yes" << "&Sì";
    QTest::newRow("Save") << QDialogButtonBox::Save << "Save" << "Salva";
}

void QtTranslationsTest::standardButtonsSpeakItalian()
{
    QFETCH(QDialogButtonBox::StandardButton, button);
    QFETCH(QString, english);
    QFETCH(QString, italian);

    // Checking the English text first proves that the Italian text comes from the install that
    // follows.
    QCOMPARE(ButtonText(button), english);
    QVERIFY(InstallQtTranslations(*qApp));
    QCOMPARE(ButtonText(button), italian);
}

void QtTranslationsTest::aFolderWithoutTranslationsChangesNothing()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    // An empty temporary folder holds no catalogue, so nothing can be loaded from it.
    QVERIFY(!InstallQtTranslations(*qApp, empty.path()));
    QVERIFY(qApp->findChildren<QTranslator*>().isEmpty());
    QCOMPARE(ButtonText(QDialogButtonBox::Cancel), QStringLiteral("Cancel"));
}

QTEST_MAIN(QtTranslationsTest)
#include "qt_translations_test.moc"
