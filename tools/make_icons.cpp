// Writes the program icon as PNG files in the usual sizes, for desktop
// integration (menus, launchers): make_icons <folder>.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "ui/widgets/pictures.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral("%1/pixalune-%2.png").arg(folder).arg(size);
        if (!pixalune::programIconPicture(size).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
