#include "converter_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "text_conversion.h"
#include "tvk/data_files.h"
#include "tvk/files.h"
#include "tvkgui/form.h"
#include "tvkgui/messages.h"
#include "tvkgui/save_file.h"

namespace tvktext {

namespace {

// Asked before a picture is written with no glyph table loaded.
QString EmptyPictureQuestion() {
    return QCoreApplication::translate(
        "tvktext",
        "Таблица символов не загружена: картинка будет пустой. Всё равно "
        "сохранить?");
}

// "Courier New" at 17 pixels, or the system's fixed-pitch font where it is not installed.
QFont MemoFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    // QFontInfo describes the font the system really matched, which may not be the one asked for.
    // The pixel size is set afterwards so that it also applies to the substitute.
    if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(17);
    return font;
}

// Cancelling gives an empty string, which the click handlers take as "do nothing".
QString RunFileDialog(QFileDialog* dialog) {
    if (dialog->exec() != QDialog::Accepted) return {};
    return dialog->selectedFiles().value(0);
}

}  // namespace

TForm1::TForm1(tvkgui::Prompts prompts, tvkgui::Memory memory, QWidget* parent)
    : QWidget(parent, tvkgui::FixedFormFlags),
      prompts_(tvkgui::WithStandardBoxes(std::move(prompts), this)),
      memory_(std::move(memory)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QCoreApplication::translate("tvktext", "Создание текста для Tarvik"));

    txt = new QPlainTextEdit(QStringLiteral("Tarvik"), this);
    txt->setObjectName(QStringLiteral("txt"));
    txt->setFont(MemoFont());
    txt->setLineWrapMode(QPlainTextEdit::NoWrap);
    txt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    BOpen = new QPushButton(QCoreApplication::translate("tvktext", "Открыть"), this);
    BOpen->setObjectName(QStringLiteral("BOpen"));
    connect(BOpen, &QPushButton::clicked, this, &TForm1::BOpenClick);

    BGenerate = new QPushButton(QCoreApplication::translate("tvktext", "Создать"), this);
    BGenerate->setObjectName(QStringLiteral("BGenerate"));
    connect(BGenerate, &QPushButton::clicked, this, &TForm1::BGenerateClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOpen);
    buttons->addWidget(BGenerate);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txt);
    layout->addLayout(buttons);
    tvkgui::FixClientSize(this, QSize(409, 417));

    OD = new QFileDialog(this);
    OD->setObjectName(QStringLiteral("OD"));
    OD->setAcceptMode(QFileDialog::AcceptOpen);
    OD->setFileMode(QFileDialog::ExistingFile);
    OD->setNameFilters({QStringLiteral("Text (*.txt)"), QStringLiteral("All files (*)")});
    OD->setDefaultSuffix(QStringLiteral("txt"));

    SD = new QFileDialog(this);
    SD->setObjectName(QStringLiteral("SD"));
    SD->setAcceptMode(QFileDialog::AcceptSave);
    SD->setNameFilter(QStringLiteral("Tarvik image (*.tvk)"));
    NoteFolderOf(QString());  // nothing chosen yet: the dialogs open where the last run left off
    SD->selectFile(QStringLiteral("text.tvk"));

    if (!prompts_.chooseOpenFile) prompts_.chooseOpenFile = [this] { return RunFileDialog(OD); };
    if (!prompts_.chooseSaveFile) prompts_.chooseSaveFile = [this] { return RunFileDialog(SD); };

    const std::filesystem::path tablePath = tvk::FindGlyphTable();
    const auto loaded = tvk::LoadGlyphTable(table, tablePath);
    tableLoaded_ = loaded.Ok();
    if (!tableLoaded_) {
        prompts_.showError(tvkgui::CannotOpenText(QString::fromStdU16String(tablePath.u16string()),
                                                  loaded.Error()));
    }
    memory_.RestorePlace(this);
}

void TForm1::NoteFolderOf(const QString& path) {
    memory_.NoteFolderOf(path);
    for (QFileDialog* dialog : {OD, SD}) dialog->setDirectory(memory_.Folder());
}

void TForm1::BOpenClick() {
    const QString path = prompts_.chooseOpenFile();
    if (path.isEmpty()) return;
    NoteFolderOf(path);
    // A FIFO or a device would hold the window up, waiting for text that may never come.
    if (const QFileInfo info(path); info.exists() && !info.isFile()) {
        prompts_.showError(
            tvkgui::CannotOpenText(path, tvk::FileFailure(tvk::FileError::NotRegularFile)));
        return;
    }
    QFile file(path);
    const TextRead read = ReadText(file);
    if (read.error != TextReadError::None) {
        prompts_.showError(read.error == TextReadError::TooLarge ? TooLargeMessage(path)
                                                                 : CannotOpenMessage(path));
        return;
    }
    // Each line followed by a break, as a list of lines goes into a memo: the memo then gives
    // back the same lines, an empty last one included.
    txt->setPlainText(TerminatedLines(read.text));
}

void TForm1::BGenerateClick() {
    if (!tableLoaded_ && !prompts_.confirm(EmptyPictureQuestion())) return;
    const QString path = prompts_.chooseSaveFile();
    if (path.isEmpty()) return;
    NoteFolderOf(path);
    TextConversion(path);
}

void TForm1::TextConversion(const QString& outputPath) {
    // The raw text, with U+2029 between paragraphs, which the conversion takes as line breaks;
    // toPlainText() would turn no-break spaces into spaces.
    const TextPicture result = ConvertText(txt->document()->toRawText(), table);
    if (const tvkgui::SaveResult saved = tvkgui::SavePictureFile(outputPath, result.picture);
        !saved) {
        prompts_.showError(CannotWriteMessage(outputPath, saved));
        return;
    }
    if (result.replaced > 0) prompts_.showMessage(ReplacedMessage(result.replaced));
}

void TForm1::closeEvent(QCloseEvent* event) {
    memory_.Save(this, {});
    QWidget::closeEvent(event);
}

}  // namespace tvktext
