// frmConversionStatus: what the run is doing, a bar for the part done, and
// Cancel, which only raises the cancel flag (the run looks at it when it
// pumps events). The dialog stays up until the run hides it.
#include "desktop/progress_dialog.h"
#include "desktop/widgets/twips.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace parlune {
namespace {

qint64 SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Paint(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

// The arrow over the dialog while Cancel has the focus; the user closing the
// window or pressing Esc does not take the dialog away from a running run.
class ProgressEvents : public QObject {
 public:
  ProgressEvents(QWidget* dialog, QWidget* cancel)
      : QObject(dialog), dialog_(dialog), cancel_(cancel) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == cancel_) {
      if (event->type() == QEvent::FocusIn) dialog_->setCursor(Qt::ArrowCursor);
      if (event->type() == QEvent::FocusOut) dialog_->unsetCursor();
      return false;
    }
    if (event->type() == QEvent::Close && event->spontaneous()) {
      event->ignore();
      return true;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      return true;
    }
    return false;
  }

 private:
  QWidget* dialog_;
  QWidget* cancel_;
};

}  // namespace

ProgressDialog::ProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      clock_(SteadyMilliseconds) {
  setObjectName("frmConversionStatus");
  setWindowTitle("Progress");
  setFixedSize(Twips(this, 6090), Twips(this, 2475));

  frame_ = new QGroupBox(this);
  frame_->setObjectName("fraConversionStatus");
  status_ = new QLabel(frame_);
  status_->setObjectName("lblStatus");
  status_->setWordWrap(true);
  status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  status_->setFixedHeight(2 * status_->fontMetrics().lineSpacing());
  note_ = new QLabel(frame_);
  note_->setObjectName("lblChecking");

  auto* progressLabel = new QLabel("Progress:", frame_);
  barBox_ = new QFrame(frame_);
  barBox_->setObjectName("picProgressBox");
  barBox_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  barBox_->setLineWidth(Twips(this, 30));
  barBox_->setFixedSize(Twips(this, 2835), Twips(this, 255));
  barBox_->setAutoFillBackground(true);
  Paint(barBox_, QPalette::Window, palette().color(QPalette::Base));
  // The fill lives in the box's inside, which clips it.
  auto* inside = new QWidget(barBox_);
  inside->setGeometry(barBox_->contentsRect());
  fill_ = new QFrame(inside);
  fill_->setObjectName("picFill");
  fill_->setFrameStyle(QFrame::NoFrame);
  fill_->setAutoFillBackground(true);
  Paint(fill_, QPalette::Window, palette().color(QPalette::Highlight));
  fill_->hide();

  percent_ = new QLineEdit(frame_);
  percent_->setObjectName("txtProgressPercent");
  percent_->setFrame(false);
  percent_->setReadOnly(true);
  percent_->setAlignment(Qt::AlignCenter);
  percent_->setFocusPolicy(Qt::NoFocus);
  percent_->setFixedWidth(barBox_->width());
  // Grey like the dialog itself, so the percentage reads as plain text.
  Paint(percent_, QPalette::Base, palette().color(QPalette::Window));
  Paint(percent_, QPalette::Text, palette().color(QPalette::WindowText));

  cancel_ = new QPushButton("Cancel", frame_);
  cancel_->setObjectName("cmdCancel");
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &ProgressDialog::requestCancel);

  auto* bar = new QHBoxLayout;
  bar->addWidget(progressLabel);
  bar->addWidget(barBox_);
  bar->addStretch();
  auto* foot = new QHBoxLayout;
  foot->addSpacing(progressLabel->sizeHint().width() + bar->spacing());
  foot->addWidget(percent_);
  foot->addStretch();
  foot->addWidget(cancel_);

  auto* inner = new QVBoxLayout(frame_);
  inner->setContentsMargins(Twips(this, 120), Twips(this, 60), Twips(this, 120), Twips(this, 90));
  inner->setSpacing(Twips(this, 45));
  inner->addWidget(status_);
  inner->addWidget(note_);
  inner->addLayout(bar);
  inner->addLayout(foot);
  inner->addStretch();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Twips(this, 90), Twips(this, 45), Twips(this, 90), Twips(this, 90));
  outer->addWidget(frame_);

  auto* events = new ProgressEvents(this, cancel_);
  cancel_->installEventFilter(events);
  installEventFilter(events);

  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void ProgressDialog::setCaption(const QString& text) {
  if (!throttled_) return frame_->setTitle(text);
  pending_.caption = text;
  flushWhenDue();
}

void ProgressDialog::setStatus(const QString& text) {
  if (!throttled_) return status_->setText(text);
  pending_.status = text;
  flushWhenDue();
}

void ProgressDialog::setNote(const QString& text) {
  if (!throttled_) return note_->setText(text);
  pending_.note = text;
  flushWhenDue();
}

void ProgressDialog::setFraction(double f) {
  if (!throttled_) return showFraction(f);
  pending_.fraction = f;
  pending_.hideBar = false;
  flushWhenDue();
}

void ProgressDialog::hideBar() {
  if (!throttled_) return fill_->hide();
  pending_.hideBar = true;
  flushWhenDue();
}

void ProgressDialog::setPercentText(const QString& text) {
  if (!throttled_) return percent_->setText(text);
  pending_.percentText = text;
  flushWhenDue();
}

// While throttled, a refresh within kShowInterval of the last showing paints
// nothing: the values wait for the next one that is due (a run refreshes for
// every skipped message and every reply link).
void ProgressDialog::refresh() {
  if (throttled_ && shownAt_ && clock_() - *shownAt_ <= kShowInterval) return;
  flush();
  repaint();
}

void ProgressDialog::setThrottled(bool throttled) {
  if (!throttled) flush();
  throttled_ = throttled;
}

void ProgressDialog::flush() {
  Pending pending = std::exchange(pending_, Pending{});
  if (pending.caption) frame_->setTitle(*pending.caption);
  if (pending.status) status_->setText(*pending.status);
  if (pending.note) note_->setText(*pending.note);
  if (pending.fraction) showFraction(*pending.fraction);
  if (pending.hideBar) fill_->hide();
  if (pending.percentText) percent_->setText(*pending.percentText);
  shownAt_ = clock_();
}

void ProgressDialog::flushWhenDue() {
  if (!shownAt_ || clock_() - *shownAt_ >= kShowInterval) flush();
}

void ProgressDialog::showFraction(double f) {
  // Starts 30 twips left of the box's inside; a fraction over 1 runs past
  // the right edge and is cut off by the box. Only the pixel width is kept
  // within what a widget can be (a nonsense fraction shows an empty or a full bar).
  const double twips = std::isfinite(f) ? f * 2820 : 0;
  const int width = std::clamp(Twips(this, std::clamp(twips, 0.0, 1e9)), 0, QWIDGETSIZE_MAX);
  fill_->setGeometry(Twips(this, -30), 0, width, Twips(this, 195));
  fill_->show();
}

}  // namespace parlune
