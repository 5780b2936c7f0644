#pragma once

// UserInputBlock: the user's input dropped while a run plays.

#include <QObject>

class QWidget;

namespace varcanza {

// While it lives, user input given to a window is dropped rather than queued,
// the window refuses to close and the busy cursor tells the user so; painting
// and the window system's own messages go on as usual. Gone, by the end of a
// scope or by an exception, it leaves the cursor as it was.
class UserInputBlock final : public QObject {
public:
    explicit UserInputBlock(QWidget* window);
    ~UserInputBlock() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool BelongsToWindow(QObject* object) const;

    QWidget* window_;
};

} // namespace varcanza
