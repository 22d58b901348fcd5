// frmAbout: the program's title and version over the picture of bitmap 11,
// built for each showing, shown modally and thrown away when it closes.
#include "desktop/dialogs/about_box.h"
#include "core/base/version.h"
#include "desktop/widgets/twips.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <cmath>

namespace parlune {
namespace {

// Copies the label's own font and only enlarges it to 13.5 points, so the heading keeps the
// style's font family.
QLabel* HeadingLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  QFont font = label->font();
  font.setPointSizeF(13.5);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Bitmap 11 drawn at the screen's own pixel density, so it stays sharp.
QPixmap RenderPicture(const QSize& logicalSize, qreal pixelRatio) {
  // The backing pixmap is sized in device pixels: a logical 200x100 at ratio 1.5 gives 300x150.
  // Setting the ratio afterwards makes Qt lay it out at the logical size again.
  QPixmap picture(logicalSize * pixelRatio);
  picture.setDevicePixelRatio(pixelRatio);
  // The transparent fill lets the dialog's background show wherever the SVG draws nothing.
  picture.fill(Qt::transparent);
  QSvgRenderer svg(QStringLiteral(":/bitmaps/11.svg"));
  QPainter painter(&picture);
  // The target rectangle is in logical units, because the painter already scales by the pixmap's
  // device pixel ratio.
  svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(logicalSize)));
  return picture;
}

QLabel* PictureBox(QWidget* parent) {
  auto* box = new QLabel(parent);
  box->setObjectName("Picture1");
  // The size and the pixel ratio both come from the parent, so the picture matches the screen the
  // dialog is on.
  const QSize size(Twips(parent, 2880), Twips(parent, 1440));
  box->setFixedSize(size);
  box->setPixmap(RenderPicture(size, parent->devicePixelRatioF()));
  return box;
}

QFrame* DividingLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setObjectName("Line1");
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

QDialog* BuildAboutBox(QWidget* owner) {
  // CustomizeWindowHint limits the frame to the hints listed, so there are only a title and a
  // close button.
  auto* box = new QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowCloseButtonHint);
  box->setObjectName("frmAbout");
  box->setWindowTitle("About the Mailbox utility");
  box->setModal(true);
  auto* ok = new QPushButton("&OK", box);
  ok->setObjectName("Command1");
  ok->setDefault(true);
  ok->setMinimumWidth(Twips(box, 1215));
  QObject::connect(ok, &QPushButton::clicked, box, &QDialog::accept);

  auto* column = new QVBoxLayout(box);
  // The dialog takes the layout's size and cannot be resized.
  column->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border
  column->setContentsMargins(Twips(box, 360), Twips(box, 240), Twips(box, 360), Twips(box, 240));
  column->setSpacing(Twips(box, 120));
  column->addWidget(HeadingLabel("Parlune/HTML Conversion Utility", "lblTitle", box));
  column->addWidget(HeadingLabel(QStringLiteral("Version ") + kProgramVersion, "lblVersion", box));
  column->addWidget(DividingLine(box));
  column->addWidget(PictureBox(box), 0, Qt::AlignHCenter);
  auto* licence = new QLabel(QString("Parlune %1, free software under the GNU General Public\n"
                                     "License, version 3 or later (%2); no warranty.")
                                 .arg(kProgramVersion, kLicenceName),
                             box);
  licence->setObjectName("lblLicence");
  licence->setAlignment(Qt::AlignCenter);
  column->addWidget(licence);
  column->addWidget(ok, 0, Qt::AlignHCenter);
  return box;
}

void CentreOnScreen(QWidget* window) {
  // The size must be final before centring, or rect() would still be the default size. Without a
  // screen, the window stays where it was placed.
  window->adjustSize();
  if (const QScreen* screen = window->screen()) {
    window->move(screen->availableGeometry().center() - window->rect().center());
  }
}

}  // namespace

void ShowAboutBox(QWidget* owner) {
  // The QPointer becomes null if the dialog is destroyed while exec() runs, so the delete below is
  // harmless.
  QPointer<QDialog> box = BuildAboutBox(owner);
  CentreOnScreen(box);
  // Blocks in a local event loop until OK accepts or the frame closes the dialog.
  box->exec();
  delete box;  // nothing, if the owner took it along while it was open
}

}  // namespace parlune
