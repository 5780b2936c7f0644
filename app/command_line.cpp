/*
 * Reads the window program's arguments in two stages. WithoutQtOptions drops from main's arguments
 * the options QApplication takes itself, and the QStringList constructor then records the fit, two
 * absolute picture paths and only the first mistake, stopping at once for help or version. Answer
 * prints what was asked and gives the exit status. StartOnDisplay holds Qt's messages while the
 * application starts, turns a fatal one into a single line and status 1, and replays the rest
 * afterwards.
 */
#include "command_line.h"

#include "defaults.h"
#include "fatal_error.h"
#include "varcanza_info.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varcanza {

namespace {

// The status for bad arguments, kept apart from FatalExitStatus, which a picture that cannot load
// gives.
constexpr int MistakeStatus = 2;

void WriteLine(std::FILE* stream, const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
    // HoldOrEnd ends the program with std::_Exit, which does not flush stdio, so every line is
    // flushed as soon as it is written.
    std::fflush(stream);
}

// The options QApplication takes out of the arguments itself, with one or
// two leading dashes: those that take the next argument as their value, and
// those that stand alone ("-style=Fusion" style values are recognised too).
constexpr std::array<std::string_view, 17> QtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowtitle", "title",
    "qwindowicon", "icon", "session", "style", "stylesheet", "display", "name", "visual", "qmljsdebugger"};
constexpr std::array<std::string_view, 6> QtFlags{"reverse", "testability", "widgetcount", "nograb", "dograb", "sync"};

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// main's arguments after the program's name, without Qt's own options.
QStringList WithoutQtOptions(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // The "--" itself is kept along with everything after it, so the constructor also sees it
        // and takes every later argument as a path.
        if (option == "--") {
            for (; i < argc; ++i)
                arguments << QString::fromLocal8Bit(argv[i]);
            break;
        }
        // "--style" has 2 dashes, "-style" 1, "pic.jpg" 0; a lone "-" has 1 and becomes empty,
        // which matches nothing and so is kept.
        const std::size_t dashes = option.rfind("--", 0) == 0 ? 2 : option.rfind('-', 0) == 0 ? 1 : 0;
        if (dashes == 0) {
            arguments << QString::fromLocal8Bit(argv[i]);
            continue;
        }
        option.erase(0, dashes);
        const std::size_t equals = option.find('=');
        // "-platform xcb" drops both arguments; a valued option given last just ends the loop.
        // "-style=Fusion" is dropped through its prefix before '=', while "--fit=cover" is kept.
        if (Among(QtOptionsWithValue, option))
            ++i; // and its value
        else if (!Among(QtFlags, option)
                 && (equals == std::string::npos || !Among(QtOptionsWithValue, option.substr(0, equals))))
            arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

} // namespace

PicturePaths PicturePaths::Beside(const QString& programFolder)
{
    return {programFolder + QLatin1Char('/') + UpperPictureName, programFolder + QLatin1Char('/') + LowerPictureName};
}

CommandLine::CommandLine(const QStringList& arguments)
{
    QStringList paths;
    bool pathsOnly = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" and anything after "--" count as paths.
        if (pathsOnly || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            paths << argument;
        } else if (argument == QLatin1String("--fit") || argument.startsWith(QLatin1String("--fit="))) {
            const bool joined = argument != QLatin1String("--fit");
            if (!joined && i + 1 == arguments.size()) {
                if (mistake_.isEmpty())
                    mistake_ = QStringLiteral("--fit vuole un valore: cover, contain, blur, auto o none");
                continue;
            }
            // mid(6) skips the six characters of "--fit=".
            const QString value = joined ? argument.mid(6) : arguments[++i];
            if (const auto fit = FitNamed(value.toStdString()))
                fit_ = *fit;
            else if (mistake_.isEmpty())
                mistake_ = QStringLiteral("--fit non conosce \"%1\": cover, contain, blur, auto o none").arg(value);
        } else if (argument == QLatin1String("--")) {
            pathsOnly = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Help and version win over any earlier mistake, so "--bogus --help" prints help; both
            // are read as paths after "--".
            request_ = Request::Help;
            mistake_.clear();
            return;
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            request_ = Request::Version;
            mistake_.clear();
            return;
        } else if (mistake_.isEmpty()) {
            mistake_ = QStringLiteral("opzione sconosciuta: %1").arg(argument);
        }
    }
    // Zero paths are allowed and leave pictures_ empty; one, or three and more, is a mistake.
    if (mistake_.isEmpty() && (paths.size() == 1 || paths.size() > 2))
        mistake_ = QStringLiteral("servono due immagini, la superiore e l'inferiore, o nessuna, non %1")
                       .arg(paths.size());
    if (!mistake_.isEmpty()) {
        request_ = Request::Mistake;
        return;
    }
    // Paths are made absolute against the current folder at the time of parsing.
    if (paths.size() == 2)
        pictures_ = PicturePaths{QFileInfo(paths[0]).absoluteFilePath(), QFileInfo(paths[1]).absoluteFilePath()};
}

CommandLine::CommandLine(int argc, const char* const* argv)
    : CommandLine(WithoutQtOptions(argc, argv))
{
}

int CommandLine::Answer() const
{
    switch (request_) {
    case Request::Help:
        WriteLine(stdout, HelpText());
        return 0;
    case Request::Version:
        WriteLine(stdout, VersionText());
        return 0;
    case Request::Mistake:
        WriteLine(stderr, QStringLiteral("varcanza: %1; varcanza --help spiega come si usa").arg(mistake_));
        return MistakeStatus;
    // A window request writes nothing and gives 0.
    case Request::Window:
        break;
    }
    return 0;
}

QString CommandLine::HelpText()
{
    return QStringLiteral(
               "Uso: varcanza [--fit MODO] [IMMAGINE_SUPERIORE IMMAGINE_INFERIORE]\n"
               "\n"
               "Mostra due immagini, una sopra l'altra: Avvia Conversione ricopre l'immagine inferiore\n"
               "con quella superiore attraverso sette effetti animati, poi le mostra di nuovo com'erano.\n"
               "Senza argomenti mostra %1 sopra %2, le immagini accanto al programma; con due\n"
               "argomenti mostra quei due file, in qualunque formato il programma legga, ciascuno\n"
               "scalato a riempire il suo riquadro.\n"
               "\n"
               "  --fit MODO     come le due immagini date stanno nei riquadri: cover (le riempiono,\n"
               "                 ritagliate ai lati in eccesso, tenendo intere le facce o quel che\n"
               "                 spicca; il predefinito), contain (intere),\n"
               "                 blur (intere, su uno sfondo sfocato di se stesse), auto (cover se\n"
               "                 taglia poco, altrimenti blur), none (l'angolo in alto a sinistra,\n"
               "                 a grandezza naturale)\n"
               "  -h, --help     mostra questo aiuto ed esce\n"
               "  -v, --version  mostra la versione ed esce\n"
               "\n"
               "Un'immagine che non si può caricare ferma il programma con stato 1; argomenti\n"
               "sbagliati con stato 2.")
        .arg(UpperPictureName, LowerPictureName);
}

QString CommandLine::VersionText() { return QStringLiteral("varcanza " VARCANZA_VERSION); }

QString NoDisplayText()
{
    QStringList set;
    // Only variables that are set and not empty are named, for example "DISPLAY=:0".
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (const QString value = qEnvironmentVariable(name); !value.isEmpty())
            set << QStringLiteral("%1=%2").arg(QLatin1String(name), value);
    if (set.isEmpty())
        return QStringLiteral("varcanza: nessun display su cui aprire la finestra (DISPLAY e WAYLAND_DISPLAY non "
                              "sono impostate)");
    return QStringLiteral("varcanza: nessun display raggiungibile su cui aprire la finestra (%1)")
        .arg(set.join(QLatin1String(", ")));
}

namespace {

// What Qt says while it looks for a display, held back until it has found one.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
// Filled only while HoldOrEnd is installed, then emptied by StartOnDisplay.
std::vector<HeldMessage> heldMessages;

void HoldOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // No platform plugin could start: Qt would abort and suggest reinstalling.
        WriteLine(stderr, NoDisplayText());
        // std::_Exit runs no destructors and no atexit handlers, so Qt's own abort and its text
        // never happen.
        std::_Exit(FatalExitStatus);
    }
    // The category is copied into a std::string, so the held message does not rest on the
    // context's pointer after the handler returns.
    heldMessages.push_back({type, context.category ? context.category : "", text});
}

} // namespace

void StartOnDisplay(const std::function<void()>& start)
{
    // previous may be null when no handler was installed before.
    const QtMessageHandler previous = qInstallMessageHandler(HoldOrEnd);
    start();
    qInstallMessageHandler(previous);
    // Exchanging empties the global before the replay; only the type, category and text survive,
    // with no file, line or function.
    for (const HeldMessage& message : std::exchange(heldMessages, {})) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        // Without a previous handler, qFormatLogMessage formats the line by Qt's message pattern.
        if (previous)
            previous(message.type, context, message.text);
        else
            WriteLine(stderr, qFormatLogMessage(message.type, context, message.text));
    }
}

} // namespace varcanza
