// Build helper: writes the program's icon, drawn in code, as image files for
// installing: vellmora-editor.ico (every size), and
// hicolor/NxN/apps/vellmora-editor.png at each size desktops and software
// centres look for, in the given folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <array>
#include <cstdio>

#include "ui/Artwork.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vellmora-artwork OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  const auto fail = [](const QString& path, const QString& reason) {
    std::fprintf(stderr, "vellmora-artwork: cannot write %s: %s\n", qUtf8Printable(path), qUtf8Printable(reason));
    return 1;
  };
  for (const int size : std::array{16, 32, 48, 64, 128, 256}) {
    const QString apps = QStringLiteral("hicolor/%1x%1/apps").arg(size);
    if (!folder.mkpath(apps)) return fail(folder.filePath(apps), QStringLiteral("cannot make the folder"));
    QImageWriter png(folder.filePath(apps + QStringLiteral("/vellmora-editor.png")), "PNG");
    if (!png.write(vellmora::ui::ProgramIcon(size))) return fail(png.fileName(), png.errorString());
  }
  QFile ico(folder.filePath(QStringLiteral("vellmora-editor.ico")));
  const QByteArray bytes = vellmora::ui::EncodeIco(vellmora::ui::ProgramIcons());
  if (!ico.open(QIODevice::WriteOnly) || ico.write(bytes) != bytes.size() || !ico.flush())
    return fail(ico.fileName(), ico.errorString());
  return 0;
}
