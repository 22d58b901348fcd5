// The toolbar strip: ten picture buttons at fixed places, an etched edge at
// top and bottom, and the tip that Timer2 places under the lower right corner
// of the button the pointer rests on. Sizes are in twips, converted at the
// screen's logical DPI.
#include "desktop/toolbar.h"

#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <cstring>

#include "desktop/widgets/tool_picture.h"
#include "desktop/widgets/twips.h"

namespace parlune {
namespace {

constexpr int kStripHeight = 630;
constexpr int kButtonSize = 375;
constexpr int kButtonTop = 120;
constexpr int kTipOffset = 100;  // the tip overlaps the button's corner by this much
constexpr int kTipHeight = 285;
constexpr int kTipTimerMs = 500;
constexpr int kDividerLeft = 1920;  // where picHTML meets picText

struct ButtonSpec {
  const char* name;
  int left;  // twips
  std::int16_t tipCode;
  const char* tipText;
  int twipsPerCharacter;
  int pressedPicture;  // 0: none
  int releasePicture;  // 0: back to the state picture
  int firstPicture;
  void (ToolBar::*clicked)();
};

// Left to right. Buttons of a group touch; groups stand 165 twips apart.
const ButtonSpec kButtons[] = {
    {"picAttach", 120, 3, "Copy Attachments", 100, 15, 14, 14, &ToolBar::attachClicked},
    {"picAttachdir", 480, 7, "Attachment Directory", 100, 26, 16, 17, &ToolBar::attachDirClicked},
    {"picOptions", 1020, 2, "Options", 100, 13, 12, 12, &ToolBar::optionsClicked},
    {"picText", 1560, 8, "Store as Text", 100, 0, 0, 28, &ToolBar::textClicked},
    {"picHTML", 1920, 9, "Store as Hypertext", 100, 0, 0, 29, &ToolBar::htmlClicked},
    {"picConvert", 2460, 4, "Start Extraction", 100, 19, 18, 18, &ToolBar::convertClicked},
    {"picStatus", 2820, 1, "Status", 100, 21, 20, 20, &ToolBar::statusClicked},
    {"picClock", 3360, 10, "Change Filetimes", 100, 32, 31, 31, &ToolBar::clockClicked},
    {"picExit", 3900, 5, "Exit", 100, 23, 22, 22, &ToolBar::exitClicked},
    {"picHelp", 4440, 6, "Help", 105, 25, 24, 24, &ToolBar::helpClicked},
};
static_assert(std::size(kButtons) == 10);

// The buttons of the commands that must wait while a run works.
const char* const kRunLockedButtons[] = {"picConvert", "picAttach", "picAttachdir", "picOptions",
                                         "picExit",    "picText",   "picHTML"};

}  // namespace

ToolBar::ToolBar(QWidget* tipHost, QWidget* parent) : QWidget(parent), tipHost_(tipHost) {
  setObjectName("picToolBar");
  setFixedHeight(twipsY(kStripHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(true);
  buildButtons();
  buildTip(tipHost);
  timer2_ = new QTimer(this);
  timer2_->setObjectName("Timer2");
  timer2_->setInterval(kTipTimerMs);
  connect(timer2_, &QTimer::timeout, this, &ToolBar::placeTip);
  setCopyAttachments(false);
}

void ToolBar::buildButtons() {
  const int size = twipsX(kButtonSize);
  for (std::size_t i = 0; i < kButtonCount; ++i) {
    const ButtonSpec& spec = kButtons[i];
    auto* picture = new ToolPicture(spec.pressedPicture, spec.releasePicture, this);
    picture->setObjectName(QString::fromLatin1(spec.name));
    picture->setGeometry(twipsX(spec.left), twipsY(kButtonTop), size, twipsY(kButtonSize));
    picture->setPicture(spec.firstPicture);
    connect(picture, &ToolPicture::clicked, this, spec.clicked);
    connect(picture, &ToolPicture::pointerMoved, this, [this, code = spec.tipCode] {
      tipCode_ = code;
      if (!timer2_->isActive()) timer2_->start();
    });
    buttons_[i] = picture;
  }
  // A thin etched divider between the two output-format buttons.
  divider_ = new QFrame(this);
  divider_->setFrameShape(QFrame::VLine);
  divider_->setFrameShadow(QFrame::Sunken);
  divider_->setLineWidth(1);
  divider_->setGeometry(twipsX(kDividerLeft) - 1, twipsY(kButtonTop), 2, twipsY(kButtonSize));
  divider_->raise();
}

void ToolBar::buildTip(QWidget* tipHost) {
  tip_ = new QLineEdit(tipHost);
  tip_->setObjectName("txtToolTip");
  tip_->setReadOnly(true);
  tip_->setAlignment(Qt::AlignCenter);
  tip_->setFocusPolicy(Qt::NoFocus);
  tip_->setCursor(Qt::ArrowCursor);
  tip_->setContextMenuPolicy(Qt::NoContextMenu);
  // The theme's tool tip colours.
  tip_->setStyleSheet(
      "QLineEdit { color: palette(tooltip-text); background: palette(tooltip-base); "
      "border: 1px solid palette(tooltip-text); padding: 0; margin: 0; font-size: 8pt; }");
  tip_->hide();
}

void ToolBar::setCopyAttachments(bool checked) {
  copyAttachments_ = checked;
  button("picAttach")->setPicture(checked ? 15 : 14);
  ToolPicture* directory = button("picAttachdir");
  directory->setPicture(checked ? 16 : 17);
  directory->setEnabled(checked && !running_);
}

void ToolBar::setHtmlFormat(bool html) {
  button("picText")->setPicture(html ? 27 : 28);
  button("picHTML")->setPicture(html ? 30 : 29);
}

void ToolBar::setRunInProgress(bool running) {
  running_ = running;
  for (const char* name : kRunLockedButtons) button(name)->setEnabled(!running);
  button("picAttachdir")->setEnabled(!running && copyAttachments_);
}

void ToolBar::hideTip() {
  tip_->hide();
  timer2_->stop();
}

void ToolBar::placeTip() {
  if (!showTips_) return;
  for (std::size_t i = 0; i < kButtonCount; ++i) {
    const ButtonSpec& spec = kButtons[i];
    const ToolPicture* picture = buttons_[i];
    if (spec.tipCode != tipCode_ || !picture->isEnabled()) continue;
    const QPoint corner = tipHost_->isAncestorOf(picture)
                              ? picture->mapTo(tipHost_, QPoint(0, 0))
                              : tipHost_->mapFromGlobal(picture->mapToGlobal(QPoint(0, 0)));
    const QString text = QString::fromLatin1(spec.tipText);
    const int width = twipsX(static_cast<int>(text.size()) * spec.twipsPerCharacter);
    tip_->setGeometry(corner.x() + picture->width() - twipsX(kTipOffset),
                      corner.y() + picture->height() - twipsY(kTipOffset), width,
                      twipsY(kTipHeight));
    tip_->setText(text);
    tip_->show();
    tip_->raise();
    return;
  }
}

int ToolBar::pictureOf(const QString& buttonName) const {
  for (const ToolPicture* picture : buttons_) {
    if (picture->objectName() == buttonName) return picture->picture();
  }
  return 0;
}

QSize ToolBar::sizeHint() const {
  const ToolPicture* last = buttons_.back();
  return {last->geometry().right() + 1 + twipsX(kButtonTop), height()};
}

void ToolBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The theme's button face, etched above and below.
  painter.fillRect(rect(), palette().color(QPalette::Button));
  const int bottom = height() - 2;
  const QColor dark = palette().color(QPalette::Mid);
  const QColor light = palette().color(QPalette::Light);
  painter.fillRect(0, 0, width(), 1, dark);
  painter.fillRect(0, 1, width(), 1, light);
  painter.fillRect(0, bottom, width(), 1, dark);
  painter.fillRect(0, bottom + 1, width(), 1, light);
}

// The pointer leaving the strip (for the frames, another window, or
// nowhere) takes the tip along.
void ToolBar::leaveEvent(QEvent*) { hideTip(); }

// Reached only between and beside the buttons (and over disabled ones,
// which pass their pointer events on to the strip).
void ToolBar::mouseMoveEvent(QMouseEvent*) { hideTip(); }

ToolPicture* ToolBar::button(const char* name) const {
  for (ToolPicture* picture : buttons_) {
    if (picture->objectName() == QLatin1String(name)) return picture;
  }
  Q_ASSERT(false);
  return nullptr;
}

int ToolBar::twipsX(int twips) const { return TwipsToPixels(twips, logicalDpiX()); }
int ToolBar::twipsY(int twips) const { return TwipsToPixels(twips, logicalDpiY()); }

}  // namespace parlune
