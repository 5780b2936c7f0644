// The least Qt Widgets program with a window of Varcanza's size and one button:
// the baseline for start-up time and memory.

#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(511, 544);
    QPushButton button(QStringLiteral("Avvia Conversione"), &window);
    button.setGeometry(408, 8, 97, 33);
    window.show();
    return QApplication::exec();
}
