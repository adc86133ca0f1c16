#pragma once

// A text label that behaves like a web link: a hand cursor, its own colours before and after a
// visit, another colour and an underline while the mouse is over it, and a click that opens its
// Link with the program the desktop associates with it.

#include <QColor>
#include <QLabel>
#include <QString>

#include <functional>

namespace quarn {

class TInternetLabel : public QLabel {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TInternetLabel *sender)>;
    using TLinkActivatingEvent = std::function<void(TInternetLabel *sender, bool &canActivate)>;

    static constexpr QColor DefaultVisitedColor{128, 0, 128};
    static constexpr QColor DefaultNotVisitedColor{0, 0, 255};
    static constexpr QColor DefaultOverColor{255, 0, 0};
    // The message setting About shows.
    static constexpr char16_t AboutText[] = u"Internet Label 2.0";

    explicit TInternetLabel(QWidget *parent = nullptr);
    explicit TInternetLabel(const QString &text, QWidget *parent = nullptr);

    // Setting About to true shows AboutText through Mesaj; the value is not kept.
    bool About() const { return false; }
    void SetAbout(bool value);

    // Whether the mouse is over the label.
    bool MouseOver() const { return FMouseOver; }

    QString Link() const { return FLink; }
    // Stores the link; with LinkHint on, the hint (tool tip) becomes the link as well.
    void SetLink(const QString &link);
    bool LinkHint() const { return FLinkHint; }
    void SetLinkHint(bool value) { FLinkHint = value; }

    bool Visited() const { return FVisited; }
    // Stores the value and shows its colour at once, also while the mouse is over the label.
    void SetVisited(bool value);

    QColor VisitedColor() const { return FVisitedColor; }
    void SetVisitedColor(const QColor &color);
    QColor NotVisitedColor() const { return FNotVisitedColor; }
    void SetNotVisitedColor(const QColor &color);
    QColor OverColor() const { return FOverColor; }
    void SetOverColor(const QColor &color);

    // The colour the text is drawn in.
    QColor FontColor() const;

    // Opens the link unless it is empty or OnLinkActivating vetoes it; Visited then tells
    // whether the desktop accepted the request.
    void Visit();

    TNotifyEvent OnClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TLinkActivatingEvent OnLinkActivating;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void SetFontColor(const QColor &color);
    void SetUnderline(bool value);
    QColor RestingColor() const { return FVisited ? FVisitedColor : FNotVisitedColor; }

    bool FMouseOver = false;
    QString FLink;
    bool FLinkHint = false;
    bool FVisited = false;
    QColor FVisitedColor = DefaultVisitedColor;
    QColor FNotVisitedColor = DefaultNotVisitedColor;
    QColor FOverColor = DefaultOverColor;
    bool FPressed = false;
};

} // namespace quarn
