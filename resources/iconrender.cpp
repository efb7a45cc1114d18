// Build tool: renders the program icon at the desktop's icon sizes, under a context of the
// icon theme (apps for the program, mimetypes for its question files). The picture is pixel art,
// so whole multiples of 32 are scaled without smoothing and stay crisp.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>

#include "resources/recallix.xpm"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR CONTEXT ICON_NAME\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QImage source = QPixmap(recallix_xpm).toImage().convertToFormat(QImage::Format_ARGB32);
  if (source.isNull()) return 1;
  for (int size : {16, 32, 64, 128, 256}) {
    const Qt::TransformationMode mode =
        size % 32 == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
    const QImage image = source.scaled(size, size, Qt::IgnoreAspectRatio, mode);
    const QString dir = QStringLiteral("%1/%2x%2/%3")
                            .arg(QString::fromLocal8Bit(argv[1]))
                            .arg(size)
                            .arg(QString::fromLocal8Bit(argv[2]));
    if (!QDir().mkpath(dir)) return 1;
    if (!image.save(QStringLiteral("%1/%2.png").arg(dir, QString::fromLocal8Bit(argv[3]))))
      return 1;
  }
  return 0;
}
