#pragma once
// The images of resource 128: the application icon and the toolbar strip.

#include <QIcon>
#include <QPixmap>

// The icon at 16 x 16 and 32 x 32 pixels.
QIcon GetAppIcon();
// Image nIndex of the toolbar strip, 16 x 15 pixels.
QPixmap GetToolbarImage(int nIndex);
