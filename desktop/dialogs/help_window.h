// The help window: the program's help document at its contents page.
#pragma once

#include <QWidget>

class QTextBrowser;

namespace parlune {

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* owner);
  // Shows the window at the contents page and gives it the focus.
  void showContents();

 private:
  QTextBrowser* browser_;
};

}  // namespace parlune
