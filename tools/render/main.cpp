// varcanza-render: reads the command line and runs the command it names.

#include "beats.h"
#include "command_line.h"
#include "export.h"
#include "join.h"
#include "slideshow.h"
#include "trace.h"
#include "wipe_map.h"

#include "progress_bar.h"

#include <QJsonObject>
#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

using namespace varcanza;

int main(int argc, char* argv[])
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = render::ParseArguments(args);
    if (!parsed.command) {
        // One line, which the usage text would bury; a JSON line for a machine that asked for them.
        const std::string command = parsed.subcommand.empty() ? "" : " " + parsed.subcommand;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "--progress=json" || (args[i] == "--progress" && i + 1 < args.size() && args[i + 1] == "json")) {
                std::fputs(render::JsonLine({{"error", QString::fromStdString(parsed.error)}}).c_str(), stderr);
                return 2;
            }
        }
        std::fprintf(stderr, "varcanza-render: %s (see varcanza-render%s --help)\n", parsed.error.c_str(),
                     command.c_str());
        return 2;
    }
    const render::Command& command = *parsed.command;
    if (const auto* print = std::get_if<render::PrintText>(&command)) {
        std::fputs(print->text.c_str(), stdout);
        return 0;
    }
    if (const auto* trace = std::get_if<render::TraceOptions>(&command))
        return render::RunTrace(*trace);
    // Export, slideshow and wipe-map read and write pictures through Qt (and
    // beats finds the video module beside the program); no window system is needed. Qt's own notes (such as one about
    // XDG_RUNTIME_DIR) would only mix with the progress bar: the commands
    // report every failure themselves.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "varcanza-render: %s\n", qUtf8Printable(message));
    });
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    if (const auto* show = std::get_if<render::SlideshowOptions>(&command))
        return render::RunSlideshow(*show);
    if (const auto* beats = std::get_if<render::BeatsOptions>(&command))
        return render::RunBeats(*beats);
    if (const auto* map = std::get_if<render::WipeMapOptions>(&command))
        return render::RunWipeMap(*map);
    if (const auto* join = std::get_if<render::JoinOptions>(&command))
        return render::RunJoin(*join);
    if (const auto* document = std::get_if<render::ShowDocumentOptions>(&command))
        return render::RunShowDocument(*document);
    return render::RunExport(std::get<render::ExportOptions>(command));
}
