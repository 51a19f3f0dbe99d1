#pragma once

// The strip at the foot of every window that sends to the display: the board as the last frame
// that reached it, and a status line saying where frames go and what the window is doing.

#include <QString>
#include <QWidget>

#include "tvk/display.h"

class QLabel;
class QLayout;

namespace tvkgui {

class BoardWidget;

class SendPreview : public QWidget {
    Q_OBJECT

  public:
    explicit SendPreview(QWidget* parent = nullptr);

    // `frame` has been handed to the line whole: the strip shows it until the next one.
    void ShowSent(const tvk::DisplayFrame& frame);
    const tvk::DisplayFrame& Shown() const;

    void SetStatus(const QString& text);
    QString Status() const;

    // What a window's designed size grows by when this preview ends `layout`: its height and
    // the layout's spacing above it.
    QSize RoomBelow(const QLayout* layout) const;

  private:
    BoardWidget* strip_;
    QLabel* status_;
};

}  // namespace tvkgui
