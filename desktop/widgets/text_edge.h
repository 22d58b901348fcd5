// Crossing between the engine's single-byte texts and Qt's strings.
#pragma once

#include <QFile>
#include <QString>
#include <string>

namespace parlune {

// Mail text and engine texts: one byte, one Latin-1 character.
inline QString FromLatin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

// Paths: the file system's own bytes.
inline QString FromPath(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}
inline std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A status line can hold both: shown as UTF-8 when it is valid UTF-8, else as Latin-1.
QString FromStatusLine(const std::string& line);

}  // namespace parlune
