// The run's summary: counting, the hints read from status lines, the words.
#include "desktop/run_summary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "desktop/widgets/text_edge.h"

namespace parlune {
namespace {

// The engine's hint lines, in the words it writes them (a count may stand
// in a sign column).
const QRegularExpression kUnixHint(
    QStringLiteral("^Mailbox (.+) has +\\d+ Unix separator lines but +\\d+ separator lines: "
                   "the option \"Unix mailbox separators\" may split it as intended\\.$"));
// Both hint patterns are anchored at both ends, so only a whole line in exactly these words
// matches, and group 1 is the mailbox name; the counts are matched but not kept.
const QRegularExpression kMimeHint(QStringLiteral(
    "^Mailbox (.+) has +\\d+ MIME messages: the option \"Decode MIME\" may decode their text, "
    "names and attachments\\.$"));
// Group 1 is the parts saved and group 2 the parts failed, each possibly negative or space-padded,
// e.g. "  12 message parts saved for inbox ( 2 failed)" gives 12 and 2.
const QRegularExpression kPartsLine(
    QStringLiteral("^ *(-?\\d+) message parts saved for .+ \\( *(-?\\d+) failed\\)$"));

// Zero gives "no" with the plural, one the singular, anything else the number with the plural:
// Counted(0, "warning", "warnings") is "no warnings", Counted(3, …) is "3 warnings".
QString Counted(int count, const char* one, const char* many) {
  if (count == 0) return QStringLiteral("no ") + many;
  return QString::number(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// The Unix pattern is tried before the MIME one, and a line matching neither gives no hint.
std::optional<RunHint> HintOf(const std::string& statusLine) {
  const QString line = FromStatusLine(statusLine);
  if (const auto match = kUnixHint.match(line); match.hasMatch())
    return RunHint{Option::unixSeparators, match.captured(1)};
  if (const auto match = kMimeHint.match(line); match.hasMatch())
    return RunHint{Option::decodeMime, match.captured(1)};
  return std::nullopt;
}

// A hint line is only recorded, never also read as a parts line; failed parts are added to
// warnings, not failures, and any other line leaves the tally unchanged.
void RunTally::countStatusLine(const std::string& line) {
  if (auto hint = HintOf(line)) {
    hints.push_back(*hint);
    return;
  }
  if (const auto match = kPartsLine.match(FromStatusLine(line)); match.hasMatch()) {
    partsSaved += match.captured(1).toInt();
    warnings += match.captured(2).toInt();
  }
}

// Attachments and parts appear only when above zero, while warnings and failures always appear,
// e.g. 54 written, 3 parts and 1 warning give "54 messages written, 3 parts saved, 1 warning, no
// failures."; a cancelled run starts with "Stopped: ".
QString SummaryText(const RunTally& tally) {
  QString text = tally.cancelled ? QStringLiteral("Stopped: ") : QString();
  text += Counted(tally.messagesWritten, "message", "messages") + " written";
  if (tally.attachmentsCopied > 0)
    text += ", " + Counted(tally.attachmentsCopied, "attachment", "attachments") + " copied";
  if (tally.partsSaved > 0) text += ", " + Counted(tally.partsSaved, "part", "parts") + " saved";
  text += ", " + Counted(tally.warnings, "warning", "warnings");
  text += ", " + Counted(tally.failures, "failure", "failures") + ".";
  for (const RunHint& hint : tally.hints) {
    text += "\n" + hint.mailbox +
            (hint.option == Option::unixSeparators
                 ? QStringLiteral(" looks like a Unix mailbox that was not split into its "
                                  "messages: \"Unix mailbox separators\" would split it.")
                 : QStringLiteral(" holds MIME mail that was written undecoded: "
                                  "\"Decode MIME\" would decode it."));
  }
  return text;
}

RunSummary::RunSummary(QWidget* parent) : QFrame(parent) {
  setObjectName("fraRunSummary");
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  text_ = new QLabel(this);
  text_->setObjectName("lblRunSummary");
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  openFolder_ = new QPushButton("Open &Folder", this);
  openFolder_->setObjectName("cmdOpenFolder");
  openFolder_->setToolTip("Opens the destination folder in the file manager");
  openIndex_ = new QPushButton("Open &Index", this);
  openIndex_->setObjectName("cmdOpenIndex");
  openIndex_->setToolTip("Opens the index page written for the mailbox in the web browser");
  runAgain_ = new QPushButton("&Turn on and run again", this);
  runAgain_->setObjectName("cmdRunAgain");
  // No button becomes a default button that Enter would press when the frame sits in a dialog.
  for (QPushButton* button : {openFolder_, openIndex_, runAgain_}) button->setAutoDefault(false);
  connect(openFolder_, &QPushButton::clicked, this, &RunSummary::openFolderClicked);
  connect(openIndex_, &QPushButton::clicked, this, &RunSummary::openIndexClicked);
  connect(runAgain_, &QPushButton::clicked, this, &RunSummary::runAgainClicked);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(openFolder_);
  buttons->addWidget(openIndex_);
  buttons->addWidget(runAgain_);
  buttons->addStretch();
  auto* column = new QVBoxLayout(this);
  column->addWidget(text_);
  column->addLayout(buttons);
  // The frame stays hidden until showTally() shows a run that had a destination.
  hide();
}

void RunSummary::showTally(const RunTally& tally) {
  // The copy is kept so that tally() can return it after the buttons are clicked.
  tally_ = tally;
  text_->setText(SummaryText(tally));
  openFolder_->setVisible(!tally.destination.isEmpty());
  openIndex_->setVisible(!tally.indexPages.isEmpty());
  runAgain_->setVisible(!tally.hints.empty());
  // The tooltip changes only when there are hints; otherwise the button is hidden and keeps its
  // earlier tooltip.
  if (!tally.hints.empty()) {
    bool separators = false, mime = false;
    for (const RunHint& hint : tally.hints)
      (hint.option == Option::unixSeparators ? separators : mime) = true;
    const QString names = separators && mime ? QStringLiteral(
                                                   "\"Unix mailbox separators\" and "
                                                   "\"Decode MIME\"")
                          : separators ? QStringLiteral("\"Unix mailbox separators\"")
                                       : QStringLiteral("\"Decode MIME\"");
    runAgain_->setToolTip("Turns on " + names +
                          ", removes the files this run wrote from the mailboxes named above and "
                          "extracts those mailboxes again");
  }
  // A refused run, with an empty destination, hides the whole frame whatever its counts.
  setVisible(!tally.destination.isEmpty());
}

}  // namespace parlune
