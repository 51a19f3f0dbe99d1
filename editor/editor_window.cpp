/*
 * Builds the editor's window and turns its clicks and typed values into changes of the picture
 * model, which the grid view displays. Opening reads a file, hands its columns to the model and
 * then refreshes the boxes and title; saving takes the columns back out of the model and marks it
 * saved. Questions and errors go through the replaceable prompts, so the same paths run with or
 * without real dialogs. Setup has a fixed order: controls first, then the menus, connections and
 * prompts that refer to them.
 */
#include "editor_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "editor_messages.h"
#include "picture_file.h"
#include "pixel_grid_model.h"
#include "pixel_grid_view.h"
#include "play_strip.h"
#include "tvkgui/form.h"
#include "tvkgui/messages.h"

namespace tvkeditor {

namespace {

// A number box's text as a whole number, or nothing when it holds none.
std::optional<qint64> WholeNumber(const QString& text) {
    // The flag tells a typed 0 from a failure. "12" gives 12 and "-3" gives -3; an empty box,
    // "1.5" or a number beyond 64 bits gives nothing. Limits are left to the callers.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

QStringList PictureFilters() {
#ifdef Q_OS_WIN
    return {QStringLiteral("Tarvik image (*.TVK)"), QStringLiteral("All files (*.*)")};
#else
    // File names are case-sensitive here, and many have no dot at all.
    return {QStringLiteral("Tarvik image (*.TVK *.tvk)"), QStringLiteral("All files (*)")};
#endif
}

// The parent owns the dialog, which is kept and reused, so a folder or file name set on it lasts
// until the next time it opens. The suffix is added to names typed without one: "pic" becomes
// "pic.TVK".
QFileDialog* PictureDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode) {
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                        : QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(QStringLiteral("TVK"));
    dialog->setNameFilters(PictureFilters());
    return dialog;
}

QString ChosenFile(QFileDialog* dialog) {
    if (dialog->exec() != QDialog::Accepted) return QString();
    // value(0) gives an empty string for an empty list, where indexing would be out of range.
    // Callers treat an empty result as a cancelled choice.
    return dialog->selectedFiles().value(0);
}

QLineEdit* EditBox(const char* name, const QString& text, int width) {
    auto* box = tvkgui::Named(new QLineEdit(text), name);
    box->setFixedWidth(width);
    return box;
}

// The standard boxes in the common prompts left empty; the editor's own are filled later.
EditorPrompts WithStandardBoxes(EditorPrompts prompts, QWidget* window) {
    // Refers to the base part of `prompts`, so the assignment replaces the common prompts and
    // leaves the editor's own members as they came.
    tvkgui::Prompts& common = prompts;
    common = tvkgui::WithStandardBoxes(std::move(common), window);
    return prompts;
}

}  // namespace

using tvkgui::Named;

// The order of the calls matters. BuildControls makes the grid, layout and dialogs that the later
// steps use, and FitHeight can measure only a finished layout. The window flags offer no maximise
// button, in keeping with the fixed size.
TForm1::TForm1(const EditorSettings& settings, EditorPrompts prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      settings_(settings),
      prompts_(WithStandardBoxes(std::move(prompts), this)),
      picture_(new PixelGridModel(this)) {
    setObjectName(QStringLiteral("Form1"));
    ShowFileName(QString());
    BuildControls();
    BuildMenus();
    ConnectControls();
    FillDefaultPrompts();
    FitHeight();
    field->setCurrentIndex(picture_->index(0, 0));
    settings_.memory.RestorePlace(this);
}

void TForm1::FormCreate() {
    if (!settings_.file.isEmpty()) OpenPicture(settings_.file);
}

void TForm1::BuildControls() {
    field = Named(new PixelGridView, "field");
    field->setModel(picture_);
    field->setFixedHeight(field->FullHeight());

    BLoad = Named(new QPushButton(QCoreApplication::translate("tvkeditor", "Открыть")), "BLoad");
    BSave = Named(new QPushButton(QCoreApplication::translate("tvkeditor", "Сохранить")), "BSave");
    StaticText1 =
        Named(new QLabel(QCoreApplication::translate("tvkeditor", "Количество столбцов:")),
              "StaticText1");
    ColsCount = EditBox("ColsCount", QString::number(tvk::PixelGrid::StartColumns), 90);
    BSetCols =
        Named(new QPushButton(QCoreApplication::translate("tvkeditor", "Установить")), "BSetCols");
    StaticText2 = Named(new QLabel(QCoreApplication::translate("tvkeditor", "Символ заполнения:")),
                        "StaticText2");
    // The starting text is set before ConnectControls runs, so it does not set off
    // FillSymbolChange.
    FillSymbol = EditBox("FillSymbol", QString::fromUcs4(&tvk::PixelGrid::StartSymbol, 1), 30);
    FillSymbol->setMaxLength(1);
    StaticText3 = Named(new QLabel(QCoreApplication::translate("tvkeditor", "Текущий столбец:")),
                        "StaticText3");
    CurrCol = EditBox("CurrCol", QStringLiteral("0"), 90);
    BSetPos =
        Named(new QPushButton(QCoreApplication::translate("tvkeditor", "Установить")), "BSetPos");
    StaticText1->setBuddy(ColsCount);
    StaticText2->setBuddy(FillSymbol);
    StaticText3->setBuddy(CurrCol);

    SD = PictureDialog(this, "SD", QFileDialog::AcceptSave);
    OD = PictureDialog(this, "OD", QFileDialog::AcceptOpen);
    // Has to follow the creation of both dialogs, because NoteFolderOf sets the directory of each.
    NoteFolderOf(QString());  // nothing chosen yet: the dialogs open where the last run left off

    auto* files = new QHBoxLayout;
    files->addWidget(BLoad);
    files->addWidget(BSave);
    files->addStretch();
    files->addWidget(StaticText2);
    files->addWidget(FillSymbol);

    auto* columns = new QHBoxLayout;
    columns->addWidget(StaticText1);
    columns->addWidget(ColsCount);
    columns->addWidget(BSetCols);
    columns->addStretch();
    columns->addWidget(StaticText3);
    columns->addWidget(CurrCol);
    columns->addWidget(BSetPos);

    play_ = Named(new PlayStrip(*picture_), "play");

    // Installs the layout on the window. The widgets above were made without a parent; being laid
    // out here makes them children of the window, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(field);
    layout->addWidget(play_);
    layout->addLayout(files);
    layout->addLayout(columns);
    layout->addStretch();
}

void TForm1::ConnectControls() {
    // A press goes through fieldClick, which toggles the cell and shows its column; the rest of
    // the drag goes straight to the model.
    connect(field, &PixelGridView::currentCellMoved, this, &TForm1::fieldClick);
    connect(field, &PixelGridView::cellDragged, picture_, &PixelGridModel::ContinueStroke);
    connect(field, &PixelGridView::dragEnded, picture_, &PixelGridModel::EndStroke);
    connect(BSetCols, &QPushButton::clicked, this, &TForm1::BSetColsClick);
    connect(FillSymbol, &QLineEdit::textChanged, this, &TForm1::FillSymbolChange);
    connect(BSave, &QPushButton::clicked, this, &TForm1::BSaveClick);
    connect(BLoad, &QPushButton::clicked, this, &TForm1::BLoadClick);
    connect(BSetPos, &QPushButton::clicked, this, &TForm1::BSetPosClick);
}

// The other methods call prompts without testing them, so none they use may be left empty after
// this. Prompts already supplied are kept.
void TForm1::FillDefaultPrompts() {
    if (!prompts_.chooseSaveFile) prompts_.chooseSaveFile = [this] { return ChosenFile(SD); };
    if (!prompts_.chooseOpenFile) prompts_.chooseOpenFile = [this] { return ChosenFile(OD); };
    if (!prompts_.askSaveChanges) {
        prompts_.askSaveChanges = [this] {
            return QMessageBox::question(
                this, QApplication::applicationName(), SaveChangesQuestion(),
                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        };
    }
    FillCommandPrompts();
}

// The file is read in full before the model is touched, so a failure leaves picture, title and
// boxes as they were.
bool TForm1::OpenPicture(const QString& path) {
    PictureRead read = OpenPictureFile(path);
    if (!read.columns) {
        prompts_.showError(read.error);
        return false;
    }
    picture_->LoadImage(std::move(*read.columns));
    ColsCount->setText(QString::number(picture_->columnCount()));
    field->setCurrentIndex(picture_->index(0, 0));
    // Offers the opened file's name the next time the save dialog appears.
    SD->selectFile(path);
    ShowFileName(path);
    return true;
}

bool TForm1::SavePicture(const QString& path) {
    const QString error = SavePictureFile(path, picture_->grid().SaveImage());
    if (!error.isEmpty()) {
        prompts_.showError(error);
        return false;
    }
    // Comes before ShowFileName, which reads the modified state for the title. On failure neither
    // runs, so the changes still count as unsaved.
    picture_->MarkSaved();
    ShowFileName(path);
    return true;
}

bool TForm1::SaveWithDialog() {
    const QString path = prompts_.chooseSaveFile();
    if (path.isEmpty()) return false;
    // Noted before the save, so the dialogs return to this folder even if writing fails.
    NoteFolderOf(path);
    return SavePicture(path);
}

void TForm1::NoteFolderOf(const QString& path) {
    settings_.memory.NoteFolderOf(path);
    for (QFileDialog* dialog : {OD, SD}) dialog->setDirectory(settings_.memory.Folder());
}

bool TForm1::SaveChangesFirst() {
    if (!picture_->modified()) return true;
    switch (prompts_.askSaveChanges()) {
        case QMessageBox::Save:
            // Passes on the result of the save, so a cancelled file dialog or a failed write also
            // stops the open or close that asked.
            return SaveWithDialog();
        case QMessageBox::Discard:
            return true;
        // Covers Cancel as well as any other answer; the caller then goes no further.
        default:
            return false;
    }
}

void TForm1::fieldClick() {
    const QModelIndex cell = field->currentIndex();
    if (!cell.isValid()) return;
    // ToggleCell takes the column first, the reverse of the model's index(row, column).
    picture_->ToggleCell(cell.column(), cell.row());
    CurrCol->setText(QString::number(cell.column()));
}

void TForm1::BSetColsClick() {
    const QString text = ColsCount->text();
    const std::optional<qint64> count = WholeNumber(text);
    // An empty box is reported as not a number here, whereas BSetPosClick ignores one.
    if (!count) {
        prompts_.showError(NotAWholeNumberMessage(text));
    } else if (!picture_->SetColumnCount(*count)) {
        prompts_.showError(TooManyColumnsMessage(tvk::PixelGrid::MaxColumns));
    }
}

void TForm1::FillSymbolChange() {
    // Runs at every change of the text, so clearing the box passes an empty string to the model.
    picture_->ChangeFillSymbol(FillSymbol->text());
}

void TForm1::BSaveClick() {
    SaveWithDialog();
}

void TForm1::BLoadClick() {
    if (!SaveChangesFirst()) return;
    const QString path = prompts_.chooseOpenFile();
    if (path.isEmpty()) return;
    NoteFolderOf(path);
    OpenPicture(path);
}

void TForm1::BSetPosClick() {
    const QString text = CurrCol->text();
    if (text.isEmpty()) return;
    const std::optional<qint64> column = WholeNumber(text);
    if (!column) {
        prompts_.showError(NotAWholeNumberMessage(text));
        return;
    }
    // Checked at 64 bits before the cast below: 4294967296 cast to int first would typically come
    // out as 0 and pass for a column. A number outside the picture is ignored without a message.
    if (*column < 0 || *column >= picture_->columnCount()) return;
    const int c = static_cast<int>(*column);
    // Both corners are included, so rows 0 to DisplayRows - 1 of column `c` are selected. select()
    // does not move the current cell, which is where InsertAtCurrent puts columns.
    const QItemSelection wholeColumn(picture_->index(0, c),
                                     picture_->index(tvk::DisplayRows - 1, c));
    field->selectionModel()->select(wholeColumn, QItemSelectionModel::ClearAndSelect);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A refused event keeps the window open. The place and folder are stored only when it really
    // closes.
    event->setAccepted(SaveChangesFirst());
    if (event->isAccepted()) settings_.memory.Save(this, {});
}

}  // namespace tvkeditor
