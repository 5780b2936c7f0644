#pragma once

#include "picture_loader.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;

namespace varcanza {

class PicturePane;
class Presenter;

// A run played by Start, from Picture1 onto Picture2.
using PaneRun = std::function<void(PicturePane& Src, PicturePane& Dst)>;
std::vector<PaneRun> Demonstration();

// Reads one of the window's pictures: JPEG files.
QImage LoadPanePicture(const QString& path);

// The program's window: two picture panes, Start, Info and Exit.
class Form1 final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize ClientSize{511, 544};

    Form1(QString programFolder, Presenter& presenter, PictureLoader loadPicture = LoadPanePicture,
          std::vector<PaneRun> demonstration = Demonstration(), QWidget* parent = nullptr);

    // Loads both pictures before the window is first shown; a failure has
    // been reported when this returns false.
    bool LoadAtStartUp();

    // The Info message as the program forms it: three lines joined by a lone carriage return.
    static QString InfoMessage();

    void Form_Load();

private:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    QString programFolder_;
    Presenter& presenter_;
    PictureLoader loadPicture_;
    std::vector<PaneRun> demonstration_;

    // Picture1, Command1, Picture2, Command2 and Command3, in tab order.
    PicturePane* upperPane_ = nullptr;
    QPushButton* startButton_ = nullptr;
    PicturePane* lowerPane_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QPushButton* infoButton_ = nullptr;
};

} // namespace varcanza
