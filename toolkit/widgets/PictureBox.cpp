/*
 * Places a picture centred in a box and paints it there: FitPictureRect computes the target
 * rectangle, and paintEvent fills the background, then draws the picture as it is or through
 * FScaled, a scaled copy kept until the target size or the picture changes.
 */
#include "PictureBox.h"

#include <QPainter>

namespace quarn {

QRect FitPictureRect(QSize picture, QSize box, TFitRule rule)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    const bool fits = picture.width() <= box.width() && picture.height() <= box.height();
    // With 800x600 in a 400x400 box either rule gives 400x300 at (0,50); with 200x100, ShrinkToFit
    // keeps it at (100,150) while FitInto grows it to 400x200 at (0,100).
    const QSize shown = rule == TFitRule::ShrinkToFit && fits ? picture : picture.scaled(box, Qt::KeepAspectRatio);
    return {QPoint((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2), shown};
}

TPictureBox::TPictureBox(TFitRule rule, const QColor &background, QWidget *parent)
    : QWidget(parent), FRule(rule), FBackground(background)
{
    // The box paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPictureBox::SetPicture(const QImage &picture)
{
    FPicture = picture;
    // Drops the old scaled copy, which could match the new target size and be drawn in place of
    // the new picture.
    FScaled = QImage();
    update();
}

void TPictureBox::Clear()
{
    SetPicture(QImage());
}

void TPictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), FBackground);
    const QRect target = FitPictureRect(FPicture.size(), size(), FRule);
    if (target.isEmpty())
        return;
    if (target.size() == FPicture.size()) {
        painter.drawImage(target.topLeft(), FPicture);
        return;
    }
    // A large picture is scaled once per picture and size, not on every repaint.
    if (FScaled.size() != target.size())
        FScaled = FPicture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(target.topLeft(), FScaled);
}

void TPictureBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick();
}

} // namespace quarn
