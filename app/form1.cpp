#include "form1.h"

#include "info_text.h"

#include "accessible_role.h"
#include "command_button.h"
#include "defaults.h"
#include "demonstration.h"
#include "fatal_error.h"
#include "focus_finder.h"
#include "picture_pane.h"
#include "presenter.h"
#include "user_input_block.h"
#include "window_icon.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QResizeEvent>

#include <algorithm>

namespace varcanza {

namespace {

// The layout at captions that fit their buttons as they are: the panes, and
// the column of buttons right of them.
constexpr QPoint UpperPanePlace{0, 0};
constexpr QPoint LowerPanePlace{0, 272};
constexpr int ButtonsLeft = 408;
constexpr QSize ButtonSize{97, 33};
constexpr int ButtonsRightMargin = 6;
constexpr int ButtonsBottomMargin = 8;

CommandButton* MakeButton(const QString& caption, const char* name, const QString& description, QWidget* parent)
{
    auto* button = new CommandButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleDescription(description);
    return button;
}

PicturePane* MakePane(const char* name, const QString& shows, const QString& description, QWidget* parent)
{
    auto* pane = new PicturePane(parent);
    pane->setObjectName(QLatin1String(name));
    pane->setAccessibleName(shows);
    pane->setAccessibleDescription(description);
    return pane;
}

// What a cover of `picture` on a pane keeps in frame: its faces, else its most
// salient region, looked for (the focus module loaded) only when the cover
// cuts some of the picture away.
std::optional<RectF> CoverFocus(const QImage& picture, Fit fit)
{
    if (!FocusMatters(fit, {picture.width(), picture.height()}, {PaneInnerSize.width(), PaneInnerSize.height()}, false))
        return std::nullopt;
    const std::optional<Focus> found = FindFocus(picture);
    if (!found)
        return std::nullopt;
    const QRect box = found->box;
    return RectF{double(box.x()), double(box.y()), double(box.width()), double(box.height())};
}

} // namespace

std::vector<PaneRun> Demonstration()
{
    const auto runs = DemonstrationRuns<PicturePane>();
    return {runs.begin(), runs.end()};
}

QImage LoadPanePicture(const QString& path)
{
    return LoadPicture(path, {.format = PanePictureFormat, .upright = true});
}

QImage LoadNamedPicture(const QString& path, Fit fit)
{
    // At its own size the pane shows the top-left corner: a photo of any size
    // costs only that corner.
    if (fit == Fit::None)
        return LoadPicture(path, {.format = {}, .upright = true, .topLeft = PaneInnerSize});
    // Scaled, a photo is decoded no smaller than covers the pane, which is
    // enough for every other fit too. A cover keeps the picture's focus whole.
    const QImage picture = LoadPicture(
        path, {.format = {}, .upright = true, .atLeast = PaneInnerSize, .atLeastMode = Qt::KeepAspectRatioByExpanding});
    return Place(picture, PaneInnerSize, fit, DefaultBackground(), CoverFocus(picture, fit));
}

PictureLoader NamedPictureLoader(Fit fit)
{
    return [fit](const QString& path) { return LoadNamedPicture(path, fit); };
}

Form1::Form1(const QString& programFolder, Presenter& presenter, PictureLoader loadPicture,
             std::vector<PaneRun> demonstration, QWidget* parent)
    : Form1(PicturePaths::Beside(programFolder), presenter, std::move(loadPicture), std::move(demonstration), parent)
{
}

Form1::Form1(PicturePaths pictures, Presenter& presenter, PictureLoader loadPicture,
             std::vector<PaneRun> demonstration, QWidget* parent)
    : QWidget(parent)
    , pictures_(std::move(pictures))
    , presenter_(presenter)
    , loadPicture_(std::move(loadPicture))
    , demonstration_(std::move(demonstration))
{
    ShowAccessibleAs<Form1, QAccessible::Window>();
    setWindowTitle(QStringLiteral("Varcanza"));
    setWindowIcon(WindowIcon());
    setAccessibleDescription(
        QStringLiteral("Due immagini, una sopra l'altra, e tre pulsanti: Avvia Conversione ricopre l'immagine "
                       "inferiore con quella superiore attraverso effetti animati."));
    setGeometry(QRect(QPoint(4, 23), ClientSize));

    // Created in tab order.
    upperPane_ = MakePane("Picture1", QStringLiteral("Immagine superiore: ") + QFileInfo(pictures_.upper).fileName(),
                          QStringLiteral("L'immagine che la dimostrazione porta sull'immagine inferiore."), this);
    startButton_ = MakeButton(QStringLiteral("Avvia Conversione"), "Command1",
                              QStringLiteral("Avvia la dimostrazione: sette effetti ricoprono l'immagine inferiore "
                                             "con quella superiore, per circa venti secondi, durante i quali la "
                                             "finestra non risponde ai comandi."),
                              this);
    lowerPane_ = MakePane("Picture2", QStringLiteral("Immagine inferiore: ") + QFileInfo(pictures_.lower).fileName(),
                          QStringLiteral("L'immagine che la dimostrazione ricopre con quella superiore; dopo ogni "
                                         "effetto torna com'era."),
                          this);
    exitButton_ = MakeButton(QStringLiteral("&Esci"), "Command2", QStringLiteral("Chiude il programma."), this);
    infoButton_ = MakeButton(QStringLiteral("&Info"), "Command3", QStringLiteral("Mostra le informazioni sul programma."),
                             this);
    LayOut();

    connect(startButton_, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(exitButton_, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(infoButton_, &QPushButton::clicked, this, &Form1::Command3_Click);
}

void Form1::LayOut()
{
    const std::pair<CommandButton*, int> buttonTops[] = {{startButton_, 8}, {infoButton_, 40}, {exitButton_, 72}};

    // The column of buttons grows, a pixel of height at a time, until every
    // caption shows whole; the panes keep their size, as they show their
    // pictures pixel for pixel.
    double scale = 1;
    for (int height = ButtonSize.height(); height <= 8 * ButtonSize.height(); ++height) {
        scale = double(height) / ButtonSize.height();
        const QSize size(qRound(ButtonSize.width() * scale), height);
        if (std::ranges::none_of(buttonTops, [size](const auto& place) {
                return place.first->CaptionShownAt(size).isEmpty();
            }))
            break;
    }
    const auto scaled = [scale](int length) { return qRound(length * scale); };

    places_ = {{upperPane_, QRect(UpperPanePlace, PicturePane::OuterSize)},
               {lowerPane_, QRect(LowerPanePlace, PicturePane::OuterSize)}};
    int buttonsBottom = 0;
    for (const auto& [button, top] : buttonTops) {
        const QRect place(ButtonsLeft, scaled(top), scaled(ButtonSize.width()), scaled(ButtonSize.height()));
        places_.emplace_back(button, place);
        buttonsBottom = std::max(buttonsBottom, place.bottom() + 1);
    }
    layoutSize_ = QSize(ButtonsLeft + scaled(ButtonSize.width() + ButtonsRightMargin),
                        std::max(ClientSize.height(), buttonsBottom + scaled(ButtonsBottomMargin)));

    // The pictures show at their own size and the controls at fixed places, so
    // more room would only ever be empty, and less would hide them: the window
    // keeps one size, and window managers offer neither resizing nor maximising.
    setFixedSize(layoutSize_);
    PlaceControls();
}

void Form1::PlaceControls()
{
    const QSize spare = (size() - layoutSize_).expandedTo(QSize(0, 0));
    const QPoint offset(spare.width() / 2, spare.height() / 2);
    for (const auto& [control, place] : places_)
        control->setGeometry(place.translated(offset));
}

void Form1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The buttons may take a new font or style after the window does: measure
    // their captions once every one has it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        QMetaObject::invokeMethod(this, &Form1::LayOut, Qt::QueuedConnection);
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceControls();
}

bool Form1::LoadAtStartUp()
{
    return RunReportingFatalErrors(nullptr, [this] { Form_Load(); });
}

QString Form1::InfoMessage()
{
    QString text = QString::fromUtf8(InfoText);
    text.remove(QLatin1Char('\r'));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char('\r'));
}

void Form1::Form_Load()
{
    upperPane_->SetPicture(loadPicture_(pictures_.upper));
    lowerPane_->SetPicture(loadPicture_(pictures_.lower));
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

#include "moc_form1.cpp"
