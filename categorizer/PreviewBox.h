#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace sortlane {

// The picture box of the preview: a black area that shows its picture centred, at its own size
// when it fits and scaled down proportionally when the box has become smaller than it.
class TPreviewBox : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewBox(QWidget *parent = nullptr);

    void SetPicture(const QImage &picture);
    void Clear();
    const QImage &Picture() const { return FPicture; }

    // Where the picture is drawn inside a box of `box` pixels.
    static QRect PictureRect(QSize picture, QSize box);

    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QImage FPicture;
    QImage FScaled;
};

} // namespace sortlane
