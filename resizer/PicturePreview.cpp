/*
 * A widget that paints its picture scaled to fit, with the aspect ratio kept and the result
 * centred, over a window-coloured background. The scaled copy is cached in FScaled and rebuilt
 * only when the target size changes, and SetPicture clears the cache so a new picture is never
 * drawn from the old copy.
 */
#include "PicturePreview.h"

#include <QPainter>

namespace scalewise {

TPicturePreview::TPicturePreview(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(160, 120);
    setToolTip(QStringLiteral("Preview of current selected picture"));
}

void TPicturePreview::SetPicture(const QImage &picture)
{
    FPicture = picture;
    FScaled = QImage();
}

// A 400x300 picture in bounds of 200x200 at (0,0) becomes 200x150 at (0,25); a smaller picture is
// enlarged the same way. A null picture or empty bounds gives an empty rect, and the paint then
// shows only the background.
QRect TPicturePreview::FitRect(QSize picture, const QRect &bounds)
{
    if (picture.isEmpty() || bounds.isEmpty())
        return {};
    const QSize fitted = picture.scaled(bounds.size(), Qt::KeepAspectRatio);
    const QPoint topLeft(bounds.x() + (bounds.width() - fitted.width()) / 2,
                         bounds.y() + (bounds.height() - fitted.height()) / 2);
    return {topLeft, fitted};
}

void TPicturePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRect target = FitRect(FPicture.size(), rect());
    if (target.isEmpty())
        return;
    // Large photos are scaled once per picture and size, not on every repaint.
    if (FScaled.size() != target.size())
        FScaled = FPicture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(target.topLeft(), FScaled);
}

} // namespace scalewise
