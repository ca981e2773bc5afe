/*
 * Loads the icon and toolbar pictures from Qt's resources; toolbar image 2 is cut from x = 2 * 16
 * = 32.
 */
#include "res/ResourceImages.h"

#include "res/MainFrameResource.h"

QIcon GetAppIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap(QStringLiteral(":/veltrin16.xpm")));
    icon.addPixmap(QPixmap(QStringLiteral(":/veltrin32.xpm")));
    return icon;
}

QPixmap GetToolbarImage(int nIndex) {
    const QPixmap strip(QStringLiteral(":/toolbar.xpm"));
    return strip.copy(nIndex * TOOLBAR_IMAGE_WIDTH, 0, TOOLBAR_IMAGE_WIDTH, TOOLBAR_IMAGE_HEIGHT);
}
