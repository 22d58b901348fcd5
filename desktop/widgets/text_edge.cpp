// Status lines mix mail text (Latin-1) with paths (UTF-8).
#include "desktop/widgets/text_edge.h"

#include <QStringDecoder>

namespace parlune {

QString FromStatusLine(const std::string& line) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
  if (!utf8.hasError()) return text;
  return FromLatin1(line);
}

}  // namespace parlune
