// The progress dialog while throttled: a value set or a refresh soon after a
// showing is held back until one is due, on a clock the test moves; values
// set faster than they are shown are never lost or reordered. Whatever the
// dialog shows once it is flushed equals what an unthrottled dialog shows
// after the same calls, and a run in the main window leaves the dialog with
// the run's last values.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/options/option_store.h"
#include "support/case_names.h"
#include "support/memory_store.h"
#include "support/temp_dir.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/main_window.h"
#include "desktop/progress_dialog.h"
#include "desktop/status_printing.h"
#include "desktop_support/no_printers.h"
#include "desktop_support/scripted_prompter.h"

// Failure messages show QStrings as text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace parlune {
namespace {

using test::MemoryStore;

using test::CaseName;
using test::PrintTo;
using test::NoPrinters;

template <class T>
T* Child(const QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Everything the dialog shows.
struct Shown {
  QString caption, status, note, percentText;
  bool barVisible = false;
  QRect bar;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << "{caption \"" << s.caption.toStdString() << "\", status \"" << s.status.toStdString()
      << "\", note \"" << s.note.toStdString() << "\", percent \"" << s.percentText.toStdString()
      << "\", bar " << (s.barVisible ? "visible " : "hidden ") << s.bar.width() << "px}";
}

Shown ShownBy(const ProgressDialog& dialog) {
  auto* fill = Child<QWidget>(&dialog, "picFill");
  return {Child<QGroupBox>(&dialog, "fraConversionStatus")->title(),
          Child<QLabel>(&dialog, "lblStatus")->text(),
          Child<QLabel>(&dialog, "lblChecking")->text(),
          Child<QLineEdit>(&dialog, "txtProgressPercent")->text(),
          fill->isVisibleTo(&dialog),
          fill->geometry()};
}

// A run's reports, many more than any throttle shows.
void Messages(ProgressDialog& d, int count) {
  for (int i = 1; i <= count; ++i) {
    d.setStatus(QString("Saving 'message %1.txt'").arg(i));
    d.setFraction(static_cast<double>(i) / count);
    d.setPercentText(QString("%1%").arg(100 * i / count));
  }
}

struct ThrottleCase {
  std::string name;
  std::function<void(ProgressDialog&)> calls;
};

const ThrottleCase kThrottleCases[] = {
    {"ManyMessages", [](ProgressDialog& d) { Messages(d, 2000); }},
    {"CaptionAndNoteBetweenMessages",
     [](ProgressDialog& d) {
       d.setCaption("Converting: IN.MBX [2. K] - Mailbox 1 of 2");
       Messages(d, 300);
       d.setNote("Skipping message dated: 96-3-5");
       d.setCaption("Converting: OUT.MBX [1.25 K] - Mailbox 2 of 2");
       Messages(d, 7);
       d.setNote("");
     }},
    {"BarHiddenAtTheEnd",
     [](ProgressDialog& d) {
       Messages(d, 500);
       d.setCaption("");
       d.setStatus("");
       d.hideBar();
       d.setPercentText("");
     }},
    {"BarShownAgainAfterHiding",
     [](ProgressDialog& d) {
       Messages(d, 500);
       d.hideBar();
       d.setFraction(0.3);
     }},
};

// A clock that stands still until the test moves it.
struct ManualClock {
  qint64 now = 5000;
  ProgressDialog::Clock clock() {
    return [this] { return now; };
  }
};

class ProgressThrottle : public testing::TestWithParam<ThrottleCase> {};

TEST_P(ProgressThrottle, LiftingTheThrottleShowsWhatEveryCallSet) {
  ProgressDialog plain;
  ProgressDialog throttled;
  throttled.setThrottled(true);
  GetParam().calls(plain);
  GetParam().calls(throttled);
  throttled.setThrottled(false);
  EXPECT_EQ(ShownBy(throttled), ShownBy(plain));
}

// A refresh soon after a showing waits for the next due one; once due, it
// shows every value set.
TEST_P(ProgressThrottle, DueRefreshShowsWhatEveryCallSetWhileStillThrottled) {
  ManualClock clock;
  ProgressDialog plain;
  ProgressDialog throttled;
  throttled.setClock(clock.clock());
  throttled.setThrottled(true);
  GetParam().calls(plain);
  GetParam().calls(throttled);
  clock.now += ProgressDialog::kShowInterval + 1;
  throttled.refresh();
  EXPECT_EQ(ShownBy(throttled), ShownBy(plain));
  // Still throttled: later values are kept as exactly.
  plain.setStatus("after");
  throttled.setStatus("after");
  throttled.flush();
  EXPECT_EQ(ShownBy(throttled), ShownBy(plain));
}

INSTANTIATE_TEST_SUITE_P(Calls, ProgressThrottle, testing::ValuesIn(kThrottleCases),
                         CaseName<ThrottleCase>);

// One throttled dialog over time: at each step the clock stands at `at`
// milliseconds, the status is set (or, with no text, the dialog refreshed),
// and the dialog then shows `shown`.
struct ThrottleStep {
  qint64 at;
  std::optional<QString> set;  // nothing: refresh()
  QString shown;
};

TEST(ProgressThrottleOverTime, HoldsBackWhatComesSoonAfterAShowing) {
  static_assert(ProgressDialog::kShowInterval == 60, "the steps below assume 60 ms");
  const ThrottleStep steps[] = {
      {0, "one", "one"},            // nothing shown yet: shown at once
      {10, "two", "one"},           // 10 ms after a showing: held back
      {10, std::nullopt, "one"},    // and a refresh paints nothing new
      {59, "three", "one"},         // still too soon
      {61, "four", "four"},         // due: the latest value
      {100, "five", "four"},        // 39 ms after that showing
      {110, std::nullopt, "four"},  // a refresh 49 ms after it waits too
      {122, std::nullopt, "five"},  // one 61 ms after it shows what was held
      {123, "six", "five"},
  };
  ManualClock clock;
  ProgressDialog dialog;
  dialog.setClock(clock.clock());
  dialog.setThrottled(true);
  for (const ThrottleStep& step : steps) {
    clock.now = 5000 + step.at;
    if (step.set)
      dialog.setStatus(*step.set);
    else
      dialog.refresh();
    EXPECT_EQ(ShownBy(dialog).status, step.shown) << "at " << step.at << " ms";
  }
  dialog.flush();
  EXPECT_EQ(ShownBy(dialog).status, "six");
}

// ---- A run in the main window ----

std::string Mailbox(int messages) {
  std::string text;
  for (int i = 1; i <= messages; ++i) {
    text += "From ann@example.com Tue Mar  5 10:20:30 1996\r\nFrom: ann@example.com\r\n";
    text += "Subject: Message " + std::to_string(i) + "\r\n\r\nBody\r\n";
  }
  return text;
}

// The run's last reports come within moments of each other; the dialog the
// run leaves must show them, not an earlier state kept back by the throttle.
TEST(ProgressThrottleInARun, TheDialogEndsWithTheRunsLastValues) {
  test::TempDir source;
  test::TempDir destination;
  source.write("IN.MBX", Mailbox(50));
  OptionSet options;
  MemoryStore store;
  WriteDefaultOptions(store);
  test::ScriptedPrompter prompter;
  NoPrinters printers;
  MainWindow window(options, store, prompter, SystemPlatform(), printers);
  window.start();
  ASSERT_TRUE(Child<DirectoryList>(&window, "dirSourceDirectory")
                  ->setPath(QString::fromStdString(source.path())));
  ASSERT_TRUE(Child<DirectoryList>(&window, "dirDestinationDirectory")
                  ->setPath(QString::fromStdString(destination.path())));
  Child<QPushButton>(&window, "cmdSelectAll")->click();
  ASSERT_FALSE(window.selectedMailboxes().isEmpty());

  window.commands().extract->trigger();

  auto* dialog = window.findChild<ProgressDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isVisible());
  // The run ends by emptying every text and hiding the bar.
  const Shown last = ShownBy(*dialog);
  EXPECT_EQ(last.caption, "");
  EXPECT_EQ(last.status, "");
  EXPECT_EQ(last.note, "");
  EXPECT_EQ(last.percentText, "");
  EXPECT_FALSE(last.barVisible);
  const auto files = std::distance(std::filesystem::directory_iterator(destination.path()),
                                   std::filesystem::directory_iterator());
  EXPECT_EQ(files, 50);
}

}  // namespace
}  // namespace parlune
