#include "form1.h"

#include "demonstration.h"
#include "fatal_error.h"
#include "picture_pane.h"
#include "presenter.h"
#include "user_input_block.h"
#include "window_icon.h"

#include <QMessageBox>
#include <QPushButton>

namespace varcanza {

namespace {

constexpr QSize ButtonSize{97, 33};

// Steps the caption font down until the caption fits its button, as small dialog fonts do.
void FitCaption(QPushButton* button)
{
    const QString caption = QString(button->text()).remove(QLatin1Char('&'));
    const QSize room = button->size() - QSize(10, 6);
    QFont font = button->font();
    while (font.pointSizeF() > 6.0) {
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(caption) <= room.width() && metrics.height() <= room.height())
            break;
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    button->setFont(font);
}

QPushButton* MakeButton(const QString& caption, const char* name, QPoint position, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(QRect(position, ButtonSize));
    button->setAutoDefault(false);
    FitCaption(button);
    return button;
}

PicturePane* MakePane(const char* name, QPoint position, QWidget* parent)
{
    auto* pane = new PicturePane(parent);
    pane->setObjectName(QLatin1String(name));
    pane->move(position);
    return pane;
}

} // namespace

std::vector<PaneRun> Demonstration()
{
    const auto runs = DemonstrationRuns<PicturePane>();
    return {runs.begin(), runs.end()};
}

QImage LoadPanePicture(const QString& path)
{
    return LoadPicture(path, {.format = "jpeg"});
}

Form1::Form1(QString programFolder, Presenter& presenter, PictureLoader loadPicture,
             std::vector<PaneRun> demonstration, QWidget* parent)
    : QWidget(parent)
    , programFolder_(std::move(programFolder))
    , presenter_(presenter)
    , loadPicture_(std::move(loadPicture))
    , demonstration_(std::move(demonstration))
{
    setWindowTitle(QStringLiteral("Varcanza"));
    setWindowIcon(WindowIcon());
    setGeometry(QRect(QPoint(4, 23), ClientSize));

    // Created in tab order.
    upperPane_ = MakePane("Picture1", {0, 0}, this);
    startButton_ = MakeButton(QStringLiteral("Avvia Conversione"), "Command1", {408, 8}, this);
    lowerPane_ = MakePane("Picture2", {0, 272}, this);
    exitButton_ = MakeButton(QStringLiteral("&Esci"), "Command2", {408, 72}, this);
    infoButton_ = MakeButton(QStringLiteral("&Info"), "Command3", {408, 40}, this);

    connect(startButton_, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(exitButton_, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(infoButton_, &QPushButton::clicked, this, &Form1::Command3_Click);
}

bool Form1::LoadAtStartUp()
{
    return RunReportingFatalErrors(nullptr, [this] { Form_Load(); });
}

QString Form1::InfoMessage()
{
    return QStringLiteral("Questo progetto mostra come è possibile dare un effetto di varcanza tra due immagini.")
        + QLatin1Char('\r') + QStringLiteral("Creato da Zorvedo Zorvedo.") + QLatin1Char('\r')
        + QStringLiteral("E.Mail: zorvedo@example.com  o zorvedo@example.org");
}

void Form1::Form_Load()
{
    upperPane_->SetPicture(loadPicture_(programFolder_ + QStringLiteral("/02.jpg")));
    lowerPane_->SetPicture(loadPicture_(programFolder_ + QStringLiteral("/01.jpg")));
}

void Form1::Command1_Click()
{
    RunReportingFatalErrors(this, [this] {
        const UserInputBlock block(this);
        for (const PaneRun& run : demonstration_) {
            presenter_.Present(*lowerPane_, [&] { run(*upperPane_, *lowerPane_); });
            Form_Load();
        }
    });
}

void Form1::Command2_Click()
{
    close();
}

void Form1::Command3_Click()
{
    // Qt breaks lines only at line feeds, and wraps long ones: show each line
    // of the message whole on a line of its own.
    const QString shown = QStringLiteral("<p style=\"white-space:pre\">%1</p>")
                              .arg(InfoMessage().toHtmlEscaped().replace(QLatin1Char('\r'), QStringLiteral("<br>")));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Informazioni"), shown, QMessageBox::Ok, this);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

} // namespace varcanza
