#pragma once

// The shell routines that need widgets: short beeps and double buffering.

class QMimeData;
class QString;
class QWidget;

namespace quarn {

// A short / a longer signal tone. The desktop's bell has no pitch or length setting, so both
// ring the bell once (QApplication::beep); they stay two routines because callers use them for
// different events.
void BeepShort();
void BeepLong();

// Qt paints every widget through its window's back buffer, so double buffering is always on.
// The one way a widget bypasses the buffer is Qt::WA_PaintOnScreen; with `value` true it is
// cleared on `control` and on every widget inside it except rich-text boxes (QTextEdit) and
// shortcut boxes (QKeySequenceEdit), which keep their own painting with all their parts. Switching buffering off is
// not offered: unbuffered painting works only for native windows on some platforms and breaks
// on the others, so `value` false changes nothing.
void SetDoubleBuffered(QWidget *control, bool value);

// The local file or folder a drag carries; empty unless it carries exactly one that exists.
QString DroppedLocalPath(const QMimeData *data);

} // namespace quarn
