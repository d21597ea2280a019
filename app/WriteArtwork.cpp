// Build helper: writes the program's icon, drawn in code, as image files for
// installing: vellmora-editor.png (the 32 x 32 one) and vellmora-editor.ico
// (every size) in the given folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <cstdio>

#include "ui/Artwork.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vellmora-artwork OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  const QImage icon = vellmora::ui::MainIcon();
  const auto fail = [](const QString& path, const QString& reason) {
    std::fprintf(stderr, "vellmora-artwork: cannot write %s: %s\n", qUtf8Printable(path), qUtf8Printable(reason));
    return 1;
  };
  QImageWriter png(folder.filePath(QStringLiteral("vellmora-editor.png")), "PNG");
  if (!png.write(icon)) return fail(png.fileName(), png.errorString());
  QFile ico(folder.filePath(QStringLiteral("vellmora-editor.ico")));
  const QByteArray bytes = vellmora::ui::EncodeIco(vellmora::ui::ProgramIcons());
  if (!ico.open(QIODevice::WriteOnly) || ico.write(bytes) != bytes.size() || !ico.flush())
    return fail(ico.fileName(), ico.errorString());
  return 0;
}
