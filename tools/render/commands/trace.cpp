/*
 * Runs an effect between two panes of the given size and prints each position that the destination
 * pane reports. The output is buffered by PositionWriter and flushed before any overflow message.
 */
#include "trace.h"

#include "memory_pane.h"

#include <cstdio>
#include <string>

namespace varcanza::render {

namespace {

// Collects "x y" lines and writes them out in large blocks.
class PositionWriter {
public:
    ~PositionWriter() { Flush(); }

    void Write(std::int32_t x, std::int32_t y)
    {
        char line[32];
        // Two 32-bit ints with a space and a newline take at most 24 characters, so the 32-byte
        // line always holds the whole text.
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

} // namespace

int RunTrace(const TraceOptions& options)
{
    PositionWriter out;
    TracePane source(options.width, options.height);
    TracePane destination(options.width, options.height,
                          [&out](std::int32_t x, std::int32_t y) { out.Write(x, y); });
    try {
        PlayEffect(options.effect, source, destination);
    } catch (const Overflow& error) {
        // Flushed before the message so that the positions reached so far appear on stdout ahead
        // of the error.
        out.Flush();
        std::fprintf(stderr, "varcanza-render: the run ended in an overflow: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace varcanza::render
