// The toolbar's picture button. The pictures are vector images drawn straight
// onto the widget, so they stay sharp at any device pixel ratio.
#include "desktop/widgets/tool_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

namespace parlune {

ToolPicture::ToolPicture(int pressedPicture, int releasePicture, QWidget* parent)
    : QWidget(parent), pressedPicture_(pressedPicture), releasePicture_(releasePicture) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ToolPicture::setPicture(int number) {
  statePicture_ = number;
  showPicture(number);
}

void ToolPicture::showPicture(int number) {
  if (number == shown_) return;
  shown_ = number;
  update();
}

void ToolPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  QSvgRenderer renderer(QStringLiteral(":/bitmaps/%1.svg").arg(shown_));
  if (renderer.isValid()) renderer.render(&painter, QRectF(rect()));
}

void ToolPicture::mousePressEvent(QMouseEvent*) {
  if (pressedPicture_ != 0) showPicture(pressedPicture_);
}

void ToolPicture::mouseReleaseEvent(QMouseEvent* event) {
  if (pressedPicture_ != 0 && releasePicture_ != 0) showPicture(releasePicture_);
  const bool click =
      event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  if (click) {
    const QPointer<ToolPicture> self(this);
    emit clicked();
    if (self.isNull()) return;  // the command closed the window
  }
  // Whatever the click changed, or when there was none (another mouse button,
  // a release beside the button), the picture ends matching the state.
  showPicture(statePicture_);
}

void ToolPicture::mouseMoveEvent(QMouseEvent*) { emit pointerMoved(); }

}  // namespace parlune
