#pragma once
// Windows that fit the screen they are shown on: a scroll area that asks for the whole of its
// page, and the sizing and placing of a window inside the screen's free area.
#include <QScrollArea>
#include <QSize>

#include <initializer_list>

class QWidget;

namespace platform {

// A scroll area that asks for the whole of its page where there is room, and scrolls where not.
class NaturalScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override;
};

// The page shows content in a NaturalScrollArea of that name, without a frame.
void ScrollPage(QWidget *page, const QString &scrollName, QWidget *content);

// The controls keep their room in their layout while hidden, so that showing them moves nothing.
void KeepRoomWhenHidden(std::initializer_list<QWidget *> controls);

// The control is shown within its holder (a form, a page) as the form's own choices set it: neither
// it nor a widget between them is hidden, whether or not the holder is in front or on screen.
// False when the holder does not hold it.
bool ShownWithin(const QWidget *w, const QWidget *holder);

// Gives the shown window the size wanted, bounded by the free area of its screen (less its frame,
// or room for a title bar while the frame is not known yet), and moves it inside that area.
void FitToScreen(QWidget &window, QSize wanted);

} // namespace platform
