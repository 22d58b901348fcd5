// picToolBar: the strip of ten picture buttons across the top of the main
// window, with the tip field txtToolTip that names the button the pointer
// rests on. Each button runs one of the main window's commands through a
// signal; the main window sets the pictures that follow its state.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QFrame;
class QLineEdit;
class QTimer;

namespace parlune {

class ToolPicture;

class ToolBar : public QWidget {
  Q_OBJECT
 public:
  // tipHost: the window that carries the tip field (not owned; it must
  // outlive the toolbar), so the tip may reach below the strip. The toolbar
  // must lie inside tipHost.
  ToolBar(QWidget* tipHost, QWidget* parent);

  // "Copy Attachments" checked: picAttach 15 and picAttachdir enabled with 16;
  // unchecked: 14 and picAttachdir disabled with 17.
  void setCopyAttachments(bool checked);
  // HTML in use: picText 27 and picHTML 30; text in use: 28 and 29.
  void setHtmlFormat(bool html);
  // While a run is in progress the buttons of the commands a run must not
  // meet are disabled; their pictures stay.
  void setRunInProgress(bool running);
  // The check mark of "Show Tool Tips".
  void setShowTips(bool show) { showTips_ = show; }

  // Hides the tip and stops Timer2 (the pointer moved off the buttons).
  void hideTip();
  // A tick of Timer2: places and shows the tip of the current tip code.
  void placeTip();

  // The picture a button shows now, by object name; 0 for an unknown name.
  int pictureOf(const QString& buttonName) const;
  QLineEdit* tipField() const { return tip_; }
  QSize sizeHint() const override;

 signals:
  void attachClicked();
  void attachDirClicked();
  void optionsClicked();
  void textClicked();
  void htmlClicked();
  void convertClicked();
  void statusClicked();
  void clockClicked();
  void exitClicked();
  void helpClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  static constexpr std::size_t kButtonCount = 10;

  void buildButtons();
  void buildTip(QWidget* tipHost);
  ToolPicture* button(const char* name) const;
  int twipsX(int twips) const;
  int twipsY(int twips) const;

  QWidget* tipHost_;
  std::array<ToolPicture*, kButtonCount> buttons_{};
  QFrame* divider_ = nullptr;
  QLineEdit* tip_ = nullptr;
  QTimer* timer2_ = nullptr;
  std::int16_t tipCode_ = 0;  // the button the pointer last moved over; 0 none
  bool showTips_ = true;
  bool copyAttachments_ = false;
  bool running_ = false;
};

}  // namespace parlune
