#pragma once

// The picture box both picture programs preview with: it shows one picture centred on its
// background, fitted into the box by one of two rules, and keeps the scaled copy it drew so a
// repaint of the same size costs nothing.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>

namespace quarn {

enum class TFitRule {
    // Scaled up or down until it touches the box, keeping its aspect ratio.
    FitInto,
    // At its own size when it fits; scaled down, keeping its aspect ratio, when it does not.
    ShrinkToFit,
};

// Where a picture of `picture` pixels is drawn, centred, in a box of `box` pixels; empty when
// either is empty.
QRect FitPictureRect(QSize picture, QSize box, TFitRule rule);

class TPictureBox : public QWidget {
    Q_OBJECT
public:
    TPictureBox(TFitRule rule, const QColor &background, QWidget *parent = nullptr);

    void SetPicture(const QImage &picture);
    void Clear();
    const QImage &Picture() const { return FPicture; }
    TFitRule Rule() const { return FRule; }

    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TFitRule FRule;
    QColor FBackground;
    QImage FPicture;
    QImage FScaled;
};

} // namespace quarn
