#pragma once

// The program's window (Form1), the demonstration's runs on its panes, and
// how the pictures it shows are read.

#include "command_line.h"
#include "picture_loader.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace varcanza {

class CommandButton;
class PicturePane;
class Presenter;

// A run played by Start, from Picture1 onto Picture2.
using PaneRun = std::function<void(PicturePane& Src, PicturePane& Dst)>;
std::vector<PaneRun> Demonstration();

// The format of the window's pictures.
inline constexpr char PanePictureFormat[] = "jpeg";

// Reads one of the window's pictures: JPEG files, turned upright as their
// EXIF orientation says.
QImage LoadPanePicture(const QString& path);
// Reads a picture the user names: any format the program reads, upright,
// placed on a pane's canvas as `fit` says (decoded no larger than that needs).
QImage LoadNamedPicture(const QString& path, Fit fit);
PictureLoader NamedPictureLoader(Fit fit);

// The program's window: two picture panes, Start, Info and Exit, at fixed
// places. The window has the one size its controls need; should the window
// system make it larger all the same, they stay together in its middle.
class Form1 final : public QWidget {
    Q_OBJECT

public:
    // The window's size with captions that fit their buttons as they are.
    static constexpr QSize ClientSize{511, 544};

    Form1(PicturePaths pictures, Presenter& presenter, PictureLoader loadPicture = LoadPanePicture,
          std::vector<PaneRun> demonstration = Demonstration(), QWidget* parent = nullptr);
    // With the pictures beside the program.
    Form1(const QString& programFolder, Presenter& presenter, PictureLoader loadPicture = LoadPanePicture,
          std::vector<PaneRun> demonstration = Demonstration(), QWidget* parent = nullptr);

    // Loads both pictures before the window is first shown; a failure has
    // been reported when this returns false.
    bool LoadAtStartUp();

    // The Info message as the program forms it: the lines of info.txt joined
    // by a lone carriage return.
    static QString InfoMessage();

    void Form_Load();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // Sizes the buttons, and the window with them, for their captions.
    void LayOut();
    // Puts the controls in their places, in the middle of a larger window.
    void PlaceControls();

    PicturePaths pictures_;
    Presenter& presenter_;
    PictureLoader loadPicture_;
    std::vector<PaneRun> demonstration_;

    // Picture1, Command1, Picture2, Command2 and Command3, in tab order.
    PicturePane* upperPane_ = nullptr;
    CommandButton* startButton_ = nullptr;
    PicturePane* lowerPane_ = nullptr;
    CommandButton* exitButton_ = nullptr;
    CommandButton* infoButton_ = nullptr;

    // Each control's place in the layout, and the layout's size.
    std::vector<std::pair<QWidget*, QRect>> places_;
    QSize layoutSize_;
};

} // namespace varcanza
