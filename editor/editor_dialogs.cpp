/*
 * Asks the user for a brightness threshold, the look of a PNG, or a text with its font. Each
 * function builds a modal dialog on the stack, runs it, and returns nothing when it is cancelled;
 * otherwise it reads the widgets while the dialog still exists. The widgets made with new go into
 * a layout of the dialog, which then owns and deletes them.
 */
#include "editor_dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "picture_image.h"
#include "tvk/files.h"
#include "tvkgui/board_view.h"

namespace tvkeditor {

namespace {

// At 4 pixels a light the preview has room for 720 / 4 = 180 columns, and its 8 rows are 32 pixels
// high.
constexpr int PreviewWidth = 720;
constexpr int PreviewLight = 4;

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Goes through the same ImageColumns that EditorWindow::OpenImage calls with the chosen threshold,
// so the preview shows the lights that will be taken over.
QPixmap Preview(const QImage& image, int threshold) {
    const tvk::ColumnImage columns = ImageColumns(image, threshold);
    QPixmap preview(PreviewWidth, tvk::DisplayRows * PreviewLight);
    QPainter painter(&preview);
    tvkgui::PaintLights(painter, preview.rect(), columns, PreviewLight);
    return preview;
}

}  // namespace

std::optional<int> AskThreshold(QWidget* parent, const QImage& image) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("tvkeditor", "Открыть изображение"));
    auto* preview = new QLabel;
    preview->setObjectName(QStringLiteral("preview"));
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("threshold"));
    slider->setRange(1, 255);
    slider->setValue(HalfBrightness);
    auto* value = new QLabel;
    // Holds references to locals and to `image`. That works because the slider moves only while
    // exec() runs inside this function.
    const auto show = [&](int threshold) {
        preview->setPixmap(Preview(image, threshold));
        value->setText(QString::number(threshold));
    };
    QObject::connect(slider, &QSlider::valueChanged, &dialog, show);
    // The slider got its value before it was connected, so the first preview has to be drawn by
    // hand.
    show(slider->value());

    auto* thresholdRow = new QHBoxLayout;
    thresholdRow->addWidget(new QLabel(QCoreApplication::translate("tvkeditor", "Порог яркости:")));
    thresholdRow->addWidget(slider, 1);
    thresholdRow->addWidget(value);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(preview);
    layout->addLayout(thresholdRow);
    layout->addWidget(OkCancel(&dialog));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return slider->value();
}

std::optional<PngLook> AskPngLook(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("tvkeditor", "Сохранить как PNG"));
    auto* look = new QComboBox;
    look->addItems({QCoreApplication::translate("tvkeditor", "Пиксель на огонёк, белым по чёрному"),
                    QCoreApplication::translate("tvkeditor", "Как на табло")});
    auto* size = new QSpinBox;
    size->setRange(2, 64);
    // The starting size is the default of PngLook itself, so it is set in one place.
    size->setValue(PngLook{}.pixelsPerLight);
    size->setSuffix(QCoreApplication::translate("tvkeditor", " пикс. на огонёк"));
    // The first entry is current from the start, and it has a fixed pixel a light, so the size
    // stays off until the second is chosen.
    size->setEnabled(false);
    QObject::connect(look, &QComboBox::currentIndexChanged, size,
                     [size](int index) { size->setEnabled(index == 1); });
    auto* form = new QFormLayout(&dialog);
    form->addRow(QCoreApplication::translate("tvkeditor", "Вид:"), look);
    form->addRow(QCoreApplication::translate("tvkeditor", "Размер:"), size);
    form->addRow(OkCancel(&dialog));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Index 1 is the board's look, here and in the connection above, so the order of the entries
    // matters. The size is returned for either look, but SavePng uses it only for the board's.
    return PngLook{look->currentIndex() == 1, size->value()};
}

std::optional<TextStamp> AskTextStamp(QWidget* parent, const QString& folder) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QCoreApplication::translate("tvkeditor", "Вставить текст"));
    auto* text = new QLineEdit;
    // Starts with a bare file name, which browsing replaces with a full path. The field can be
    // typed in freely, and what it holds is tried only when StampText loads the font.
    auto* font = new QLineEdit(QString::fromUtf8(tvk::GlyphTableFileName));
    auto* browse = new QPushButton(QCoreApplication::translate("tvkeditor", "Обзор…"));
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getOpenFileName(
            &dialog, QCoreApplication::translate("tvkeditor", "Шрифт"), folder,
            QCoreApplication::translate("tvkeditor",
                                        "Шрифты (*.tvk *.TVK *.bdf *.BDF);;Все файлы (*)"));
        // Cancelling the file dialog gives an empty path, and the font already entered stays.
        if (!chosen.isEmpty()) font->setText(chosen);
    });
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(font, 1);
    fontRow->addWidget(browse);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QCoreApplication::translate("tvkeditor", "Текст:"), text);
    form->addRow(QCoreApplication::translate("tvkeditor", "Шрифт:"), fontRow);
    form->addRow(OkCancel(&dialog));
    // Only the width is chosen, to give long font paths room; the height stays what the form asks
    // for.
    dialog.resize(480, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return TextStamp{text->text(), font->text()};
}

}  // namespace tvkeditor
