#pragma once

#include <QObject>

class QWidget;

namespace varcanza {

// While it lives, user input given to a window is dropped rather than queued,
// and the window refuses to close; painting and the window system's own
// messages go on as usual.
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
