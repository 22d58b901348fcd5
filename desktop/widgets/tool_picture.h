// One picture button of the toolbar: it shows one of the program's bitmap
// resources (":/bitmaps/NN.svg") by number, switches to its pressed picture
// while a mouse button is held on it, reports pointer moves (for the tip) and
// clicks. The pictures for its states are set from outside.
#pragma once

#include <QWidget>

namespace parlune {

class ToolPicture : public QWidget {
  Q_OBJECT
 public:
  // pressedPicture 0: the button keeps its picture while pressed.
  // releasePicture 0: a release shows the button's state picture directly.
  ToolPicture(int pressedPicture, int releasePicture, QWidget* parent);

  // The picture now shown.
  int picture() const { return shown_; }
  // The picture of the button's state, shown now and after every press.
  void setPicture(int number);

 signals:
  // The pointer moved over the enabled button.
  void pointerMoved();
  // The left mouse button was pressed and released on the button.
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void showPicture(int number);

  int pressedPicture_;
  int releasePicture_;
  int statePicture_ = 0;
  int shown_ = 0;
};

}  // namespace parlune
