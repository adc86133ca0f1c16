/*
 * Shows one picture centred on black: PictureRect places it at its own size, or scaled down
 * proportionally when larger than the box, and paintEvent draws it, caching a smooth-scaled copy
 * until the target size changes. SetPicture drops that cache and repaints; a double click calls
 * OnDblClick when it is set.
 */
#include "PreviewBox.h"

#include <QPainter>

namespace sortlane {

TPreviewBox::TPreviewBox(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole rect black, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 16);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setToolTip(QStringLiteral("PREVIEW"));
}

void TPreviewBox::SetPicture(const QImage &picture)
{
    FPicture = picture;
    // The cached copy belongs to the previous picture; emptying it forces a rescale.
    FScaled = QImage();
    update();
}

void TPreviewBox::Clear()
{
    SetPicture(QImage());
}

QRect TPreviewBox::PictureRect(QSize picture, QSize box)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    // For example, a 400x200 picture in a 100x100 box becomes 100x50 at (0,25), while a 50x50
    // picture stays 50x50 at (25,25).
    const QSize shown = picture.width() > box.width() || picture.height() > box.height()
        ? picture.scaled(box, Qt::KeepAspectRatio)
        : picture;
    return {QPoint((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2), shown};
}

void TPreviewBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QRect target = PictureRect(FPicture.size(), size());
    if (target.isEmpty())
        return;
    // A picture that fits is drawn unscaled, leaving the cache untouched.
    if (target.size() == FPicture.size()) {
        painter.drawImage(target.topLeft(), FPicture);
        return;
    }
    // A box made smaller after the load shows the picture scaled once per size.
    if (FScaled.size() != target.size())
        FScaled = FPicture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(target.topLeft(), FScaled);
}

void TPreviewBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick();
}

} // namespace sortlane
