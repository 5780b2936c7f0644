// varcanza-render: reads the command line and runs the command it names.

#include "beats.h"
#include "command_line.h"
#include "export.h"
#include "join.h"
#include "slideshow.h"
#include "wipe_map.h"

#include "catalogue.h"
#include "memory_pane.h"
#include "progress_bar.h"

#include <QJsonObject>

#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace varcanza;
// Collects "x y" lines and writes them out in large blocks.
class PositionWriter {
public:
    ~PositionWriter() { Flush(); }

    void Write(std::int32_t x, std::int32_t y)
    {
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%d %d\n", x, y);
        buffer_.append(line, static_cast<std::size_t>(length));
        if (buffer_.size() >= 1 << 16)
            Flush();
    }

    void Flush()
    {
        std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
        std::fflush(stdout);
        buffer_.clear();
    }

private:
    std::string buffer_;
};

int Trace(const render::TraceOptions& options)
{
    PositionWriter out;
    TracePane source(options.width, options.height);
    TracePane destination(options.width, options.height,
                          [&out](std::int32_t x, std::int32_t y) { out.Write(x, y); });
    try {
        PlayEffect(options.effect, source, destination);
    } catch (const Overflow& error) {
        out.Flush();
        std::fprintf(stderr, "varcanza-render: the run ended in an overflow: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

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
        return Trace(*trace);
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
    return render::RunExport(std::get<render::ExportOptions>(command));
}
