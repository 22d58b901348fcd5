// frmAbout: the program's title, version and picture, shown modally.
#pragma once

class QWidget;

namespace parlune {

void ShowAboutBox(QWidget* owner);

}  // namespace parlune
