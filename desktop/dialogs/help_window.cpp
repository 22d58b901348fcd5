// The help window: the help document in a browser, with buttons for its
// contents and for going back and forth through the links followed.
#include "desktop/dialogs/help_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace parlune {
namespace {

// The contents page is a Qt resource, so the help document comes from the program's built-in
// resources.
const QUrl kContentsPage(QStringLiteral("qrc:/help/index.html"));

// Auto-default is off, so Enter in the window does not press a focused tool button.
QPushButton* ToolButton(const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

HelpWindow::HelpWindow(QWidget* owner)
    : QWidget(owner, Qt::Window), browser_(new QTextBrowser(this)) {
  setObjectName("frmHelp");
  setWindowTitle("Parlune Help");
  browser_->setObjectName("brwHelp");
  // Links to pages outside the help open in the system's browser instead of in this window.
  browser_->setOpenExternalLinks(true);
  browser_->setSource(kContentsPage);

  auto* contents = ToolButton("&Contents", "cmdContents", this);
  auto* back = ToolButton("&Back", "cmdBack", this);
  auto* forward = ToolButton("&Forward", "cmdForward", this);
  auto* close = ToolButton("C&lose", "cmdClose", this);
  // Back and Forward start disabled; the browser's history signals then keep them enabled only
  // while there is somewhere to go.
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(contents, &QPushButton::clicked, this, &HelpWindow::showContents);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  // Escape closes the window, like the Close button.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* column = new QVBoxLayout(this);
  column->addLayout(buttons);
  column->addWidget(browser_, 1);

  // The window starts at 720×640 pixels. On a known screen it is then bounded to nine-tenths of
  // the available area and centred; for example, an 800×600 area gives 720×540.
  resize(720, 640);
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    resize(size().boundedTo(available.size() * 9 / 10));
    move(available.center() - rect().center());
  }
}

void HelpWindow::showContents() {
  // The page is reloaded only when another page is showing; either way the view is scrolled back
  // to the top.
  if (browser_->source() != kContentsPage) browser_->setSource(kContentsPage);
  browser_->verticalScrollBar()->setValue(0);
  show();
  raise();
  activateWindow();
}

}  // namespace parlune
