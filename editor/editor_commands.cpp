// The window's menus and the commands behind them; the picture changes they make go through the
// model, as undo steps.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <filesystem>

#include "column_clipboard.h"
#include "editor_messages.h"
#include "editor_window.h"
#include "picture_image.h"
#include "pixel_grid_model.h"
#include "pixel_grid_view.h"
#include "play_strip.h"
#include "tvk/fonts.h"
#include "tvkgui/form.h"
#include "tvkgui/messages.h"
#include "tvkgui/save_file.h"

namespace tvkeditor {

namespace {

constexpr int BaseHeight = 270;  // the window's height before the menus, ruler and play strip

// A line of the tools menu. BuildMenus goes through the table from top to bottom, so the order
// here is the order on screen.
struct ToolEntry {
    tvk::Tool tool;
    const char16_t* name;
};

// clang-format off
constexpr ToolEntry ToolMenu[] = {
    {tvk::Tool::ShiftLeft, u"Сдвинуть влево"}, {tvk::Tool::ShiftRight, u"Сдвинуть вправо"},
    {tvk::Tool::ShiftUp, u"Сдвинуть вверх"}, {tvk::Tool::ShiftDown, u"Сдвинуть вниз"},
    {tvk::Tool::RollLeft, u"Прокрутить влево"}, {tvk::Tool::RollRight, u"Прокрутить вправо"},
    {tvk::Tool::RollUp, u"Прокрутить вверх"}, {tvk::Tool::RollDown, u"Прокрутить вниз"},
    {tvk::Tool::Invert, u"Инвертировать"}, {tvk::Tool::Clear, u"Очистить"},
    {tvk::Tool::MirrorHorizontally, u"Отразить по горизонтали"},
    {tvk::Tool::MirrorVertically, u"Отразить по вертикали"},
};
// clang-format on

QString ImageFilters() {
    // Extensions stand in both cases because some platforms' file dialogs match them by case.
    return QStringLiteral(
        "Изображения (*.png *.PNG *.gif *.GIF *.bmp *.BMP *.jpg *.JPG *.jpeg "
        "*.JPEG);;Все файлы (*)");
}

}  // namespace

// Needs picture_, field and the layout to exist already, since the undo actions and the
// connections use them at once. The prompts are looked up only when a command runs.
void EditorWindow::BuildMenus() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menu"));
    // The slots take no arguments, so the checked flag that triggered carries is dropped. An empty
    // key sequence leaves the action without a shortcut.
    const auto add = [this](QMenu* menu, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* action = menu->addAction(text);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu* file = bar->addMenu(QStringLiteral("Файл"));
    add(file, QStringLiteral("Открыть…"), QKeySequence::Open, [this] { BLoadClick(); });
    add(file, QStringLiteral("Сохранить"), QKeySequence::Save, [this] { Save(); });
    add(file, QStringLiteral("Сохранить как…"), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
        [this] { SaveWithDialog(); });
    file->addSeparator();
    add(file, QStringLiteral("Открыть изображение…"), QKeySequence(), [this] {
        // Opening an image replaces the whole picture, so unsaved changes are settled before a
        // file is asked for. Backing out of either question leaves the picture as it is.
        if (!SaveChangesFirst()) return;
        const QString path = prompts_.chooseImageFile();
        if (path.isEmpty()) return;
        NoteFolderOf(path);
        OpenImage(path);
    });
    add(file, QStringLiteral("Сохранить как PNG…"), QKeySequence(), [this] {
        const std::optional<PngLook> look = prompts_.askPngLook();
        if (!look) return;
        const QString path = prompts_.choosePngFile();
        if (path.isEmpty()) return;
        NoteFolderOf(path);
        SavePng(path, *look);
    });

    QMenu* edit = bar->addMenu(QStringLiteral("Правка"));
    // Qt adds the name of the next undo step to this text and greys the action out when there is
    // none, so the names given to Splice below are seen by the user in this menu.
    QAction* undo = picture_->undoStack().createUndoAction(this, QStringLiteral("Отменить"));
    undo->setShortcuts(QKeySequence::Undo);
    QAction* redo = picture_->undoStack().createRedoAction(this, QStringLiteral("Повторить"));
    redo->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    add(edit, QStringLiteral("Вырезать"), QKeySequence::Cut, [this] { CutColumns(); });
    add(edit, QStringLiteral("Копировать"), QKeySequence::Copy, [this] { CopyColumns(); });
    add(edit, QStringLiteral("Вставить"), QKeySequence::Paste, [this] { PasteColumns(); });
    edit->addSeparator();
    add(edit, QStringLiteral("Вставить столбец"), QKeySequence(Qt::Key_Insert),
        [this] { InsertColumn(); });
    add(edit, QStringLiteral("Удалить столбцы"), QKeySequence(Qt::Key_Delete),
        [this] { DeleteColumns(); });
    add(edit, QStringLiteral("Вставить текст…"), QKeySequence(QStringLiteral("Ctrl+T")), [this] {
        if (const std::optional<TextStamp> stamp = prompts_.askTextStamp()) StampText(*stamp);
    });

    QMenu* tools = bar->addMenu(QStringLiteral("Инструменты"));
    for (const ToolEntry& entry : ToolMenu) {
        add(tools, QString::fromUtf16(entry.name), QKeySequence(),
            [this, tool = entry.tool] { ApplyTool(tool); });
    }

    QMenu* view = bar->addMenu(QStringLiteral("Вид"));
    // Only the cell size changes here; the window's height follows through the cellSizeChanged
    // connection at the end.
    add(view, QStringLiteral("Крупнее"), QKeySequence::ZoomIn,
        [this] { field->setCellSize(field->cellSize() + 2); });
    add(view, QStringLiteral("Мельче"), QKeySequence::ZoomOut,
        [this] { field->setCellSize(field->cellSize() - 2); });

    // Setting a parent this way replaces the window flags, so Qt::Popup has to be given again;
    // without it a menu would become a plain child widget inside the bar.
    for (QAction* action : bar->actions()) action->menu()->setParent(bar, Qt::Popup);
    layout()->setMenuBar(bar);
    // The picture counts as changed whenever the undo stack is away from its clean point, so
    // undoing back to that point takes the mark off the title again.
    connect(&picture_->undoStack(), &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    connect(field, &PixelGridView::cellSizeChanged, this, &EditorWindow::FitHeight);
}

// Fills in only the prompts that are not set yet, so one supplied earlier stays in force. The
// folder is read when a dialog opens, not here, so it follows the last one remembered. A cancelled
// file dialog gives an empty path.
void EditorWindow::FillCommandPrompts() {
    if (!prompts_.chooseImageFile) {
        prompts_.chooseImageFile = [this] {
            return QFileDialog::getOpenFileName(this, QStringLiteral("Открыть изображение"),
                                                settings_.memory.Folder(), ImageFilters());
        };
    }
    if (!prompts_.askImageThreshold) {
        prompts_.askImageThreshold = [this](const QImage& image) {
            return AskThreshold(this, image);
        };
    }
    if (!prompts_.choosePngFile) {
        prompts_.choosePngFile = [this] {
            return QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить как PNG"),
                                                settings_.memory.Folder(),
                                                QStringLiteral("PNG (*.png)"));
        };
    }
    if (!prompts_.askPngLook) prompts_.askPngLook = [this] { return AskPngLook(this); };
    if (!prompts_.askTextStamp)
        prompts_.askTextStamp = [this] { return AskTextStamp(this, settings_.memory.Folder()); };
}

// An empty path stands for a picture without a file, for which Save asks for a name. Qt shows its
// modified mark where the title has [*], so both forms of the title need it.
void EditorWindow::ShowFileName(const QString& path) {
    fileName_ = path;
    const QString caption = QStringLiteral("Создание изображений для Tarvik");
    setWindowTitle(path.isEmpty()
                       ? caption + QStringLiteral("[*]")
                       : QStringLiteral("%1[*] — %2").arg(QFileInfo(path).fileName(), caption));
    setWindowModified(picture_->modified());
}

// The window keeps a fixed size, as tall as the grid at its zoom needs.
void EditorWindow::FitHeight() {
    // The grid's height is set and the layout activated before the size hint is read, so that the
    // hint already counts the new zoom. The window is never lower than BaseHeight: a hint of 250
    // gives 270, one of 400 gives 400.
    field->setFixedHeight(field->FullHeight());
    layout()->activate();
    tvkgui::FixClientSize(this,
                          QSize(ClientWidth, std::max(BaseHeight, layout()->sizeHint().height())));
}

// What a command works on: the selected columns, or the whole picture when nothing is selected,
// {0, 40} for one of 40 columns.
EditorWindow::ColumnRange EditorWindow::ChosenColumns() const {
    if (const auto selected = field->SelectedColumns()) return {selected->first, selected->count};
    return {0, picture_->columnCount()};
}

int EditorWindow::CurrentColumn() const {
    const QModelIndex current = field->currentIndex();
    return current.isValid() ? current.column() : 0;
}

void EditorWindow::ApplyTool(tvk::Tool tool) {
    const ColumnRange chosen = ChosenColumns();
    picture_->ApplyTool(tool, chosen.first, chosen.count);
}

void EditorWindow::InsertColumn() {
    const tvk::ColumnByte dark = 0;
    InsertAtCurrent(std::span(&dark, 1), QStringLiteral("Вставка столбца"));
}

void EditorWindow::DeleteColumns() {
    // Here no selection means the current column alone, not the whole picture as in ChosenColumns,
    // so a stray Delete does not empty the picture.
    const ColumnRange chosen =
        field->SelectedColumns() ? ChosenColumns() : ColumnRange{CurrentColumn(), 1};
    RemoveColumns(chosen, QStringLiteral("Удаление столбцов"));
}

void EditorWindow::RemoveColumns(ColumnRange range, const QString& name) {
    // A picture keeps at least one column: taking them all out leaves one dark one.
    const tvk::ColumnByte dark = 0;
    const bool all = range.count == picture_->columnCount();
    picture_->Splice(range.first, range.count, std::span(&dark, all ? 1 : 0), name);
    // The first removed place may now lie past the end: taking columns 8 and 9 out of 10 leaves 0
    // to 7, and the current cell goes to 7.
    field->setCurrentIndex(picture_->index(0, std::min(range.first, picture_->columnCount() - 1)));
    ShowColumnCount();
}

void EditorWindow::ShowColumnCount() {
    ColsCount->setText(QString::number(picture_->columnCount()));
}

void EditorWindow::CopyColumns() {
    const ColumnRange chosen = ChosenColumns();
    // The clipboard takes ownership of the data, hence release().
    QApplication::clipboard()->setMimeData(
        ColumnsMimeData(picture_->grid().Columns(chosen.first, chosen.count)).release());
}

void EditorWindow::CutColumns() {
    // The same range is copied and then removed. With nothing selected that is the whole picture,
    // and RemoveColumns leaves one dark column in its place.
    const ColumnRange chosen = ChosenColumns();
    CopyColumns();
    RemoveColumns(chosen, QStringLiteral("Вырезание"));
}

bool EditorWindow::PasteColumns() {
    const std::optional<tvk::ColumnImage> columns =
        ColumnsFrom(QApplication::clipboard()->mimeData());
    // A clipboard without columns gives false and no message; only a picture that would grow too
    // wide is reported, by InsertAtCurrent.
    return columns && InsertAtCurrent(*columns, QStringLiteral("Вставка"));
}

bool EditorWindow::StampText(const TextStamp& stamp) {
    const tvk::FontLoad font =
        tvk::LoadTypeface(std::filesystem::path(stamp.font.toStdU16String()));
    // The font is checked before anything is typeset, so a font that cannot be opened costs an
    // error message and leaves the picture untouched.
    if (!font) {
        prompts_.showError(
            FontCannotOpenMessage(stamp.font, QString::fromStdString(font.Message())));
        return false;
    }
    const tvk::TextImage text = tvk::Typeset(**font, stamp.text.toStdString());
    return InsertAtCurrent(text.columns, QStringLiteral("Текст"));
}

// The common end of inserting a column, pasting and stamping text. It replaces no columns, so
// those from the current one on move right. An empty run is refused before Splice and leaves no
// undo step; a refusal by Splice is shown as the limit on columns.
bool EditorWindow::InsertAtCurrent(std::span<const tvk::ColumnByte> columns, const QString& name) {
    if (columns.empty()) return false;
    if (!picture_->Splice(CurrentColumn(), 0, columns, name)) {
        prompts_.showError(TooManyColumnsMessage(tvk::PixelGrid::MaxColumns));
        return false;
    }
    ShowColumnCount();
    return true;
}

bool EditorWindow::OpenImage(const QString& path) {
    const ImageRead read = ReadImageFile(path);
    if (read.image.isNull()) {
        prompts_.showError(read.error);
        return false;
    }
    const std::optional<int> threshold = prompts_.askImageThreshold(read.image);
    // Cancelling the threshold is no error: nothing is shown, and the picture has not been touched
    // yet.
    if (!threshold) return false;
    const tvk::ColumnImage columns = ImageColumns(read.image, *threshold);
    picture_->Splice(0, picture_->columnCount(), columns, QStringLiteral("Изображение"));
    ShowColumnCount();
    // The old current cell may lie past the end of a narrower image, so it goes back to the start.
    field->setCurrentIndex(picture_->index(0, 0));
    // The image's own path is not kept: Save then asks for a name and does not write over the
    // picture file that was open before.
    ShowFileName(QString());
    return true;
}

bool EditorWindow::SavePng(const QString& path, const PngLook& look) {
    const auto columns = picture_->grid().SaveImage();
    const QImage image =
        look.board ? BoardImage(columns, look.pixelsPerLight) : LightsImage(columns);
    // A null image means the size was too much to make; it is caught before SaveFile, so no file
    // is written for it.
    if (image.isNull()) {
        prompts_.showError(ImageTooLargeMessage());
        return false;
    }
    const tvkgui::SaveResult saved = tvkgui::SaveFile(path, PngBytes(image));
    if (!saved) {
        prompts_.showError(PngCannotSaveMessage(path, tvkgui::SaveErrorText(saved)));
        return false;
    }
    return true;
}

bool EditorWindow::Save() {
    return fileName_.isEmpty() ? SaveWithDialog() : SavePicture(fileName_);
}

}  // namespace tvkeditor
