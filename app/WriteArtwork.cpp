// Build helper: writes the program's icon, drawn in code, as image files for
// installing: vellmora-editor.png and vellmora-editor.ico in the given folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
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
  if (!icon.save(folder.filePath(QStringLiteral("vellmora-editor.png")), "PNG")) {
    std::fprintf(stderr, "vellmora-artwork: cannot write vellmora-editor.png in %s\n", argv[1]);
    return 1;
  }
  QFile ico(folder.filePath(QStringLiteral("vellmora-editor.ico")));
  const QByteArray bytes = vellmora::ui::EncodeIco(icon);
  if (!ico.open(QIODevice::WriteOnly) || ico.write(bytes) != bytes.size() || !ico.flush()) {
    std::fprintf(stderr, "vellmora-artwork: cannot write vellmora-editor.ico in %s\n", argv[1]);
    return 1;
  }
  return 0;
}
