/*
 * Builds the live text window and ties its widgets to the display output. Each text change is
 * encoded to display bytes, placed by cell offset, rendered and sent as a frame, which the preview
 * below also shows. The port has its own path: opening or closing it goes through the output, and
 * the preview's status line is then set again from the output's port status. Closing the window
 * closes the port and saves the port name and the centring choice.
 */
#include "live_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tvkgui/encoding.h"
#include "tvkgui/form.h"
#include "tvkgui/messages.h"
#include "tvkgui/send_preview.h"

namespace tvklive {

using tvkgui::Named;

namespace {

constexpr std::size_t MiddleCell = 15;

}  // namespace

// Centred, `length` must not exceed 31, or the unsigned subtraction wraps round to a huge offset.
// For example, 5 gives 15 - 2 = 13, and 30 gives 0.
std::size_t CellOffset(std::size_t length, bool centred) {
    return centred ? MiddleCell - length / 2 : 0;
}

TForm1::TForm1(const LiveSettings& settings, const tvkgui::Prompts& prompts, QWidget* parent)
    : QWidget(parent, tvkgui::FixedFormFlags), output_(this, prompts), memory_(settings.memory) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tarvik realtime"));

    auto* StaticText1 = Named(new QLabel(tvkgui::PortLabelText()), "StaticText1");
    PNum = Named(new tvkgui::PortBox(settings.port), "PNum");
    BReInit =
        Named(new QPushButton(QCoreApplication::translate("tvklive", "Открыть порт")), "BReInit");
    auto* StaticText2 =
        Named(new QLabel(QCoreApplication::translate("tvklive", "Текст:")), "StaticText2");
    RealtimeText = Named(new QLineEdit, "RealtimeText");
    RealtimeText->setMaxLength(MaxTextLength);
    Center = Named(new QCheckBox(QCoreApplication::translate("tvklive", "По центру")), "Center");
    Center->setChecked(settings.centred);

    auto* grid = new QGridLayout(this);
    grid->addWidget(StaticText1, 0, 0);
    grid->addWidget(PNum, 0, 1);
    grid->addWidget(BReInit, 0, 2);
    grid->addWidget(StaticText2, 1, 0);
    grid->addWidget(RealtimeText, 1, 1, 1, 2);
    grid->addWidget(Center, 2, 1, 1, 2);
    Preview = new tvkgui::SendPreview;
    output_.ShowSentFramesIn(Preview);
    Preview->SetStatus(output_.PortStatus());
    grid->addWidget(Preview, 3, 0, 1, 3);
    // RoomBelow has zero width, so the window stays 305 wide and grows only in height, by the
    // preview and the grid's spacing.
    tvkgui::FixClientSize(this, QSize(305, 99) + Preview->RoomBelow(grid));

    connect(BReInit, &QPushButton::clicked, this, &TForm1::BReInitClick);
    connect(RealtimeText, &QLineEdit::textChanged, this, &TForm1::RealtimeTextChange);
    memory_.RestorePlace(this);
}

void TForm1::FormCreate() {
    // Goes through the button, so start-up takes the same path as a user's click, BReInitClick.
    output_.StartUp([this] { BReInit->click(); });
    RealtimeText->setFocus();
}

void TForm1::BReInitClick() {
    output_.Open(PNum->currentText());
    Preview->SetStatus(output_.PortStatus());
}

void TForm1::RealtimeTextChange() {
    const QByteArray text = tvkgui::ToDisplayBytes(RealtimeText->text()).bytes;
    // The offset counts encoded bytes, not the QString's units. The check box is read only here,
    // so a new setting shows with the next text change.
    output_.Render(text, CellOffset(static_cast<std::size_t>(text.size()), Center->isChecked()));
    output_.SendFrame();
}

void TForm1::clh() {
    output_.ClosePort();
    Preview->SetStatus(output_.PortStatus());
}

void TForm1::closeEvent(QCloseEvent* event) {
    clh();
    // The widgets still exist here, so their current values can be read, even a port name typed
    // but never opened.
    memory_.Save(this, {.port = PNum->currentText(), .centred = Center->isChecked()});
    QWidget::closeEvent(event);
}

}  // namespace tvklive
