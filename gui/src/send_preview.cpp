#include "tvkgui/send_preview.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "tvkgui/board_view.h"
#include "tvkgui/form.h"

namespace tvkgui {

namespace {

// Two pixels a light: the whole board in 360 x 16, narrow enough for the smallest window.
constexpr int StripPixelsPerLight = 2;

}  // namespace

SendPreview::SendPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Preview"));
    strip_ = Named(new BoardWidget(StripPixelsPerLight), "Strip");
    strip_->setFixedHeight(tvk::DisplayRows * StripPixelsPerLight);
    strip_->setMinimumWidth(tvk::FrameColumns * StripPixelsPerLight);
    strip_->setToolTip(
        QCoreApplication::translate("tvkgui", "Последний кадр, отправленный на табло"));
    status_ = Named(new QLabel, "Status");
    status_->setWordWrap(true);
    // Room for two lines, so that a long port name or reason never changes the window's size.
    status_->setMinimumHeight(2 * QFontMetrics(status_->font()).lineSpacing());
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(strip_);
    rows->addWidget(status_);
}

void SendPreview::ShowSent(const tvk::DisplayFrame& frame) {
    strip_->ShowFrame(frame);
}

const tvk::DisplayFrame& SendPreview::Shown() const {
    return strip_->Frame();
}

void SendPreview::SetStatus(const QString& text) {
    status_->setText(text);
}

QString SendPreview::Status() const {
    return status_->text();
}

QSize SendPreview::RoomBelow(const QLayout* layout) const {
    return {0, sizeHint().height() + std::max(layout->spacing(), 0)};
}

}  // namespace tvkgui
