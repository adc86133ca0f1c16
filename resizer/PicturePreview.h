#pragma once

#include <QImage>
#include <QWidget>

namespace scalewise {

// Shows a picture scaled to fit the widget (enlarged or reduced), keeping its aspect ratio,
// centred.
class TPicturePreview : public QWidget {
    Q_OBJECT
public:
    explicit TPicturePreview(QWidget *parent = nullptr);

    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return FPicture; }
    // The area the picture occupies inside `bounds`.
    static QRect FitRect(QSize picture, const QRect &bounds);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FPicture;
    QImage FScaled;
};

} // namespace scalewise
