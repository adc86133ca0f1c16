#include "InternetLabel.h"

#include "Messages.h"
#include "ShellRoutines.h"

#include <QMouseEvent>
#include <QPalette>

namespace quarn {

TInternetLabel::TInternetLabel(QWidget *parent)
    : TInternetLabel(QString(), parent)
{
}

TInternetLabel::TInternetLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    SetFontColor(FNotVisitedColor);
    // A plain style to begin with; a form may set its own, which stays until the mouse first
    // leaves the label.
    QFont plain = font();
    plain.setBold(false);
    plain.setItalic(false);
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    setFont(plain);
}

void TInternetLabel::SetAbout(bool value)
{
    if (value)
        Mesaj(QString::fromUtf16(AboutText));
}

void TInternetLabel::SetLink(const QString &link)
{
    FLink = link;
    if (FLinkHint)
        setToolTip(link);
}

void TInternetLabel::SetVisited(bool value)
{
    FVisited = value;
    SetFontColor(RestingColor());
}

void TInternetLabel::SetVisitedColor(const QColor &color)
{
    FVisitedColor = color;
    if (FVisited && !FMouseOver)
        SetFontColor(color);
}

void TInternetLabel::SetNotVisitedColor(const QColor &color)
{
    FNotVisitedColor = color;
    if (!FVisited && !FMouseOver)
        SetFontColor(color);
}

void TInternetLabel::SetOverColor(const QColor &color)
{
    FOverColor = color;
    if (FMouseOver)
        SetFontColor(color);
}

QColor TInternetLabel::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TInternetLabel::Visit()
{
    bool canActivate = !FLink.isEmpty();
    if (OnLinkActivating)
        OnLinkActivating(this, canActivate);
    if (!canActivate)
        return;
    // A handler may allow an empty link; it is still never handed to the desktop.
    SetVisited(!FLink.isEmpty() && ShellOpen(FLink));
}

void TInternetLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    FMouseOver = true;
    SetFontColor(FOverColor);
    SetUnderline(true);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TInternetLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    FMouseOver = false;
    SetUnderline(false);
    SetFontColor(RestingColor());
    if (OnMouseLeave)
        OnMouseLeave(this);
}

// The press is taken (a plain label would pass it on to its parent), so that the release comes
// back here and a click is a press and a release of the left button inside the label.
void TInternetLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        FPressed = true;
        event->accept();
    }
}

void TInternetLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    const bool click = FPressed && rect().contains(event->position().toPoint());
    FPressed = false;
    if (!click)
        return;
    if (OnClick)
        OnClick(this);
    Visit();
}

// A double click arrives as a click, a second press, the double-click event and a release; the
// first click has opened the link, so the second release opens nothing again.
void TInternetLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    FPressed = false;
}

void TInternetLabel::SetFontColor(const QColor &color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}

void TInternetLabel::SetUnderline(bool value)
{
    QFont underlined = font();
    underlined.setUnderline(value);
    setFont(underlined);
}

} // namespace quarn
