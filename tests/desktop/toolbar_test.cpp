// The toolbar strip: the tip's place, size and text after a Timer2 tick, when
// tips are off and when the pointer leaves the buttons; the pictures through
// pressing, releasing and clicking; the signals of the clicks; the buttons a
// run disables.
#include <gtest/gtest.h>

#include <QApplication>

#include <QLineEdit>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

#include "desktop/widgets/tool_picture.h"
#include "desktop/toolbar.h"

namespace parlune {
namespace {

// The tip is placed in window coordinates, so every expected tip y adds this offset.
constexpr int kStripTop = 30;  // the strip lies below a menu bar in the window

// A 640 by 300 window holding the strip at kStripTop, with tips on. The tip is looked up under the
// window, not under the strip.
class ToolBarTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(640, 300);
    toolBar_ = new ToolBar(window_.get(), window_.get());
    toolBar_->setGeometry(0, kStripTop, 640, toolBar_->height());
    toolBar_->setShowTips(true);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  // 1440 twips make an inch. At 96 dpi, 375 twips give 25 pixels and 100 twips give 6.67, rounded
  // to 7.
  int twipsX(int twips) const {
    return static_cast<int>(std::lround(twips * window_->logicalDpiX() / 1440.0));
  }
  int twipsY(int twips) const {
    return static_cast<int>(std::lround(twips * window_->logicalDpiY() / 1440.0));
  }
  ToolPicture* button(const char* name) const {
    auto* found = toolBar_->findChild<ToolPicture*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Looked up by name on every call; null if the strip has no timer of that name.
  QTimer* timer2() const { return toolBar_->findChild<QTimer*>("Timer2"); }
  QLineEdit* tip() const { return window_->findChild<QLineEdit*>("txtToolTip"); }
  // Moves the pointer to the centre of the named button.
  void rest(const char* name) const { QTest::mouseMove(button(name)); }
  // Over the strip between picAttachdir and picOptions.
  void restOnStrip() const { QTest::mouseMove(toolBar_, QPoint(twipsX(940), twipsY(300))); }

  std::unique_ptr<QWidget> window_;
  ToolBar* toolBar_ = nullptr;
};

// The button field becomes the parameterized test's name, so each button name must be a valid test
// name.
template <typename Case>
std::string ButtonName(const testing::TestParamInfo<Case>& test) {
  return test.param.button;
}

// left is the button's left edge and widthTwips the tip's expected width, both in twips from the
// window's left edge.
struct TipCase {
  const char* button;
  int left;  // twips
  const char* text;
  int widthTwips;
};

class TipPlacement : public ToolBarTest, public testing::WithParamInterface<TipCase> {};

// Resting starts Timer2 and the tip shows only at its tick. The tip sits 100 twips inside the
// lower right corner of the 375-twip button, whose top is 120 twips below the strip. For
// picConvert at 96 dpi: x = 164 + 25 - 7 = 182 and y = 30 + 8 + 25 - 7 = 56, with a height of 19.
TEST_P(TipPlacement, ShowsUnderTheLowerRightCornerHalfASecondLater) {
  const TipCase& c = GetParam();
  // Copy attachments on enables picAttachdir; disabled, it would show no tip.
  toolBar_->setCopyAttachments(true);
  rest(c.button);
  EXPECT_TRUE(timer2()->isActive());
  EXPECT_FALSE(tip()->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return tip()->isVisible(); }, 2000));

  EXPECT_EQ(tip()->parentWidget(), window_.get());
  EXPECT_EQ(tip()->text(), QString::fromLatin1(c.text));
  const int buttonLeft = twipsX(c.left);
  const int buttonTop = kStripTop + twipsY(120);
  EXPECT_EQ(tip()->x(), buttonLeft + twipsX(375) - twipsX(100));
  EXPECT_EQ(tip()->y(), buttonTop + twipsY(375) - twipsY(100));
  EXPECT_EQ(tip()->width(), twipsX(c.widthTwips));
  EXPECT_EQ(tip()->height(), twipsY(285));
  EXPECT_TRUE(timer2()->isActive()) << "a tick leaves Timer2 running";
}

INSTANTIATE_TEST_SUITE_P(Buttons, TipPlacement,
                         testing::Values(TipCase{"picConvert", 2460, "Start Extraction", 1600},
                                         TipCase{"picHelp", 4440, "Help", 420},
                                         TipCase{"picExit", 3900, "Exit", 400},
                                         TipCase{"picAttachdir", 480, "Attachment Directory", 2000},
                                         TipCase{"picHTML", 1920, "Store as Hypertext", 1800}),
                         ButtonName<TipCase>);

// The tip changes text and place only when placeTip runs, not when the pointer moves.
TEST_F(ToolBarTest, TipFollowsThePointerFromButtonToButtonAtTheNextTick) {
  rest("picConvert");
  toolBar_->placeTip();
  rest("picStatus");
  EXPECT_EQ(tip()->text(), "Start Extraction") << "moved only at the tick";
  toolBar_->placeTip();
  EXPECT_EQ(tip()->text(), "Status");
  EXPECT_EQ(tip()->x(), twipsX(2820 + 375 - 100));
}

// With tips off, Timer2 still ticks but shows nothing. A tip already up stays, keeping its old
// text, when the pointer moves on and the next tick comes.
TEST_F(ToolBarTest, NoTipWhileTipsAreOffButAShownTipStays) {
  toolBar_->setShowTips(false);
  rest("picConvert");
  QSignalSpy ticks(timer2(), &QTimer::timeout);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 1; }, 2000));
  EXPECT_FALSE(tip()->isVisible());

  toolBar_->setShowTips(true);
  toolBar_->placeTip();
  toolBar_->setShowTips(false);
  rest("picHelp");
  toolBar_->placeTip();
  EXPECT_TRUE(tip()->isVisible());
  EXPECT_EQ(tip()->text(), "Start Extraction");
}

// The point between picAttachdir and picOptions lies on the strip itself, not over a button.
TEST_F(ToolBarTest, MovingOverTheStripHidesTheTipAndStopsTimer2) {
  rest("picClock");
  toolBar_->placeTip();
  ASSERT_TRUE(tip()->isVisible());
  restOnStrip();
  EXPECT_FALSE(tip()->isVisible());
  EXPECT_FALSE(timer2()->isActive());
}

// The pointer leaving the strip, for another window or none, takes the tip along.
TEST_F(ToolBarTest, LeavingTheStripHidesTheTip) {
  rest("picClock");
  toolBar_->placeTip();
  ASSERT_TRUE(tip()->isVisible());
  // A Leave event sent straight to the strip stands for the pointer leaving it.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(toolBar_, &leave);
  EXPECT_FALSE(tip()->isVisible());
  EXPECT_FALSE(timer2()->isActive());
}

TEST_F(ToolBarTest, HideTipHidesAndStopsTimer2) {
  rest("picClock");
  toolBar_->placeTip();
  toolBar_->hideTip();
  EXPECT_FALSE(tip()->isVisible());
  EXPECT_FALSE(timer2()->isActive());
}

// Unchecked shows 14, and the press shows 15. By the time the click handler runs the picture is
// back to 14. The handler's setCopyAttachments(true) then gives 15 and enables picAttachdir with
// picture 16.
TEST_F(ToolBarTest, CopyAttachmentsShowsPressedThenUncheckedThenWhatTheClickSet) {
  int pictureAtClick = 0;
  QObject::connect(toolBar_, &ToolBar::attachClicked, toolBar_, [&] {
    pictureAtClick = toolBar_->pictureOf("picAttach");
    toolBar_->setCopyAttachments(true);  // as the main window's toggle does
  });
  EXPECT_EQ(toolBar_->pictureOf("picAttach"), 14);
  QTest::mousePress(button("picAttach"), Qt::LeftButton);
  EXPECT_EQ(toolBar_->pictureOf("picAttach"), 15);
  QTest::mouseRelease(button("picAttach"), Qt::LeftButton);
  EXPECT_EQ(pictureAtClick, 14);
  EXPECT_EQ(toolBar_->pictureOf("picAttach"), 15);
  EXPECT_EQ(toolBar_->pictureOf("picAttachdir"), 16);
  EXPECT_TRUE(button("picAttachdir")->isEnabled());
}

// A right-button press shows the pressed picture 15 even while unchecked. It emits no click, and
// the release restores the picture of the current state.
TEST_F(ToolBarTest, PressWithoutClickLeavesThePictureOfTheState) {
  QSignalSpy clicks(toolBar_, &ToolBar::attachClicked);
  toolBar_->setCopyAttachments(true);
  QTest::mousePress(button("picAttach"), Qt::RightButton);
  QTest::mouseRelease(button("picAttach"), Qt::RightButton);
  EXPECT_EQ(toolBar_->pictureOf("picAttach"), 15) << "still checked";
  toolBar_->setCopyAttachments(false);
  QTest::mousePress(button("picAttach"), Qt::RightButton);
  EXPECT_EQ(toolBar_->pictureOf("picAttach"), 15);
  QTest::mouseRelease(button("picAttach"), Qt::RightButton);
  EXPECT_EQ(toolBar_->pictureOf("picAttach"), 14);
  EXPECT_EQ(clicks.count(), 0);
}

// The pictures before and during a press; picText and picHTML in text format show the same picture
// in both cases.
struct PressCase {
  const char* button;
  int normal;
  int pressed;
};

class PressedPicture : public ToolBarTest, public testing::WithParamInterface<PressCase> {};

TEST_P(PressedPicture, ShowsWhileHeldAndGoesBackOnRelease) {
  const PressCase& c = GetParam();
  // This fixes the state the normal pictures depend on: picAttachdir enabled, and text rather than
  // hypertext format.
  toolBar_->setCopyAttachments(true);
  toolBar_->setHtmlFormat(false);
  EXPECT_EQ(toolBar_->pictureOf(c.button), c.normal);
  // The middle button is used to show that any mouse button brings up the pressed picture.
  QTest::mousePress(button(c.button), Qt::MiddleButton);
  EXPECT_EQ(toolBar_->pictureOf(c.button), c.pressed);
  QTest::mouseRelease(button(c.button), Qt::MiddleButton);
  EXPECT_EQ(toolBar_->pictureOf(c.button), c.normal);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, PressedPicture,
    testing::Values(PressCase{"picAttachdir", 16, 26}, PressCase{"picOptions", 12, 13},
                    PressCase{"picText", 28, 28}, PressCase{"picHTML", 29, 29},
                    PressCase{"picConvert", 18, 19}, PressCase{"picStatus", 20, 21},
                    PressCase{"picClock", 31, 32}, PressCase{"picExit", 22, 23},
                    PressCase{"picHelp", 24, 25}),
    ButtonName<PressCase>);

// Clicking button i must raise its own spy to one and leave the others as they were, so spies 0 to
// i read one and the rest zero.
TEST_F(ToolBarTest, EachClickEmitsItsOwnCommandOnce) {
  toolBar_->setCopyAttachments(true);
  const std::pair<const char*, void (ToolBar::*)()> commands[] = {
      {"picAttach", &ToolBar::attachClicked},   {"picAttachdir", &ToolBar::attachDirClicked},
      {"picOptions", &ToolBar::optionsClicked}, {"picText", &ToolBar::textClicked},
      {"picHTML", &ToolBar::htmlClicked},       {"picConvert", &ToolBar::convertClicked},
      {"picStatus", &ToolBar::statusClicked},   {"picClock", &ToolBar::clockClicked},
      {"picExit", &ToolBar::exitClicked},       {"picHelp", &ToolBar::helpClicked}};
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  for (const auto& command : commands) {
    spies.push_back(std::make_unique<QSignalSpy>(toolBar_, command.second));
  }
  for (std::size_t i = 0; i < std::size(commands); ++i) {
    QTest::mouseClick(button(commands[i].first), Qt::LeftButton);
    for (std::size_t j = 0; j < spies.size(); ++j) {
      EXPECT_EQ(spies[j]->count(), j <= i ? 1 : 0) << commands[i].first << " -> " << j;
    }
  }
}

TEST_F(ToolBarTest, OutputFormatPictures) {
  toolBar_->setHtmlFormat(false);
  EXPECT_EQ(toolBar_->pictureOf("picText"), 28);
  EXPECT_EQ(toolBar_->pictureOf("picHTML"), 29);
  toolBar_->setHtmlFormat(true);
  EXPECT_EQ(toolBar_->pictureOf("picText"), 27);
  EXPECT_EQ(toolBar_->pictureOf("picHTML"), 30);
}

// picAttachdir starts disabled with picture 17. A tip first shown over picConvert goes away and
// Timer2 stops once the pointer rests on it, and clicking it emits nothing.
TEST_F(ToolBarTest, AttachmentDirectoryStartsDisabledWithItsGreyPictureAndNoTip) {
  QSignalSpy clicks(toolBar_, &ToolBar::attachDirClicked);
  EXPECT_EQ(toolBar_->pictureOf("picAttachdir"), 17);
  EXPECT_FALSE(button("picAttachdir")->isEnabled());
  rest("picConvert");
  toolBar_->placeTip();
  rest("picAttachdir");
  EXPECT_FALSE(tip()->isVisible()) << "the pointer over a disabled button is over the strip";
  EXPECT_FALSE(timer2()->isActive());
  QTest::mouseClick(button("picAttachdir"), Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(toolBar_->pictureOf("picAttachdir"), 17);
}

TEST_F(ToolBarTest, ARunDisablesItsButtonsAndKeepsTheirPictures) {
  toolBar_->setCopyAttachments(true);
  toolBar_->setHtmlFormat(true);
  toolBar_->setRunInProgress(true);
  const char* locked[] = {"picConvert", "picAttach", "picAttachdir", "picOptions",
                          "picExit",    "picText",   "picHTML"};
  // Paired by index with locked: the pictures the state set above gives, which a press must not
  // change.
  const int pictures[] = {18, 15, 16, 12, 22, 27, 30};
  QSignalSpy convertClicks(toolBar_, &ToolBar::convertClicked);
  QSignalSpy attachClicks(toolBar_, &ToolBar::attachClicked);
  QSignalSpy exitClicks(toolBar_, &ToolBar::exitClicked);
  for (std::size_t i = 0; i < std::size(locked); ++i) {
    QTest::mousePress(button(locked[i]), Qt::LeftButton);
    EXPECT_EQ(toolBar_->pictureOf(locked[i]), pictures[i]) << locked[i];
    QTest::mouseRelease(button(locked[i]), Qt::LeftButton);
    rest(locked[i]);
    EXPECT_FALSE(timer2()->isActive()) << locked[i];
    toolBar_->placeTip();
    EXPECT_FALSE(tip()->isVisible()) << locked[i];
  }
  EXPECT_EQ(convertClicks.count() + attachClicks.count() + exitClicks.count(), 0);

  // picStatus and picClock stay usable during a run: the click is signalled and the tip still
  // shows.
  QSignalSpy statusClicks(toolBar_, &ToolBar::statusClicked);
  QTest::mouseClick(button("picStatus"), Qt::LeftButton);
  EXPECT_EQ(statusClicks.count(), 1) << "the status viewer stays available";
  rest("picClock");
  toolBar_->placeTip();
  EXPECT_EQ(tip()->text(), "Change Filetimes");
}

// After a run, picConvert is enabled again. picAttachdir comes back only when copy attachments is
// on, and a run disables it even then.
TEST_F(ToolBarTest, AfterARunTheAttachmentDirectoryFollowsCopyAttachments) {
  toolBar_->setRunInProgress(true);
  toolBar_->setRunInProgress(false);
  EXPECT_TRUE(button("picConvert")->isEnabled());
  EXPECT_FALSE(button("picAttachdir")->isEnabled());
  toolBar_->setCopyAttachments(true);
  toolBar_->setRunInProgress(true);
  EXPECT_FALSE(button("picAttachdir")->isEnabled());
  toolBar_->setRunInProgress(false);
  EXPECT_TRUE(button("picAttachdir")->isEnabled());
}

// Every picture the buttons can show is compiled in and draws.
TEST_F(ToolBarTest, EveryPictureDraws) {
  // Loads pictures 12 to 32 from the application's compiled-in resources; each must parse as a
  // valid SVG.
  for (int number = 12; number <= 32; ++number) {
    QSvgRenderer renderer(QStringLiteral(":/bitmaps/%1.svg").arg(number));
    ASSERT_TRUE(renderer.isValid()) << number;
  }
}

}  // namespace
}  // namespace parlune
