// The window's menus and the commands behind them; the picture changes they make go through the
// model, as undo steps.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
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

// Acts as a floor in FitHeight: a layout hint of 250 still gives a window 270 high, while a hint
// of 400 gives 400.
constexpr int BaseHeight = 270;  // the window's height before the menus, ruler and play strip

// One line of the tools menu. `name` has to be the source text exactly as marked for translation,
// since it is also the key BuildMenus looks the translation up by.
struct ToolEntry {
    tvk::Tool tool;
    const char* name;  // translated where the menu is built
};

// The order here is the order in the menu. QT_TRANSLATE_NOOP leaves the string as it is and only
// marks it for extraction, so its context must match the "tvkeditor" that BuildMenus passes to
// translate().
constexpr ToolEntry ToolMenu[] = {
    {tvk::Tool::ShiftLeft, QT_TRANSLATE_NOOP("tvkeditor", "Сдвинуть влево")},
    {tvk::Tool::ShiftRight, QT_TRANSLATE_NOOP("tvkeditor", "Сдвинуть вправо")},
    {tvk::Tool::ShiftUp, QT_TRANSLATE_NOOP("tvkeditor", "Сдвинуть вверх")},
    {tvk::Tool::ShiftDown, QT_TRANSLATE_NOOP("tvkeditor", "Сдвинуть вниз")},
    {tvk::Tool::RollLeft, QT_TRANSLATE_NOOP("tvkeditor", "Прокрутить влево")},
    {tvk::Tool::RollRight, QT_TRANSLATE_NOOP("tvkeditor", "Прокрутить вправо")},
    {tvk::Tool::RollUp, QT_TRANSLATE_NOOP("tvkeditor", "Прокрутить вверх")},
    {tvk::Tool::RollDown, QT_TRANSLATE_NOOP("tvkeditor", "Прокрутить вниз")},
    {tvk::Tool::Invert, QT_TRANSLATE_NOOP("tvkeditor", "Инвертировать")},
    {tvk::Tool::Clear, QT_TRANSLATE_NOOP("tvkeditor", "Очистить")},
    {tvk::Tool::MirrorHorizontally, QT_TRANSLATE_NOOP("tvkeditor", "Отразить по горизонтали")},
    {tvk::Tool::MirrorVertically, QT_TRANSLATE_NOOP("tvkeditor", "Отразить по вертикали")},
};

// Both letter cases are listed because name matching can be case-sensitive; ";;" is what separates
// one filter from the next in QFileDialog.
QString ImageFilters() {
    return QCoreApplication::translate(
        "tvkeditor",
        "Изображения (*.png *.PNG *.gif *.GIF *.bmp *.BMP *.jpg *.JPG *.jpeg "
        "*.JPEG);;Все файлы (*)");
}

}  // namespace

// Needs `field` and the window's layout, so the constructor calls it after BuildControls. The
// prompts may still be empty at this point, because the lambdas read `prompts_` only when an
// action is triggered.
void TForm1::BuildMenus() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menu"));
    // Adds one action and ties it to the window, so the connection ends with the window. An empty
    // key sequence leaves the action without a shortcut.
    const auto add = [this](QMenu* menu, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* action = menu->addAction(text);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu* file = bar->addMenu(QCoreApplication::translate("tvkeditor", "Файл"));
    add(file, QCoreApplication::translate("tvkeditor", "Открыть…"), QKeySequence::Open,
        [this] { BLoadClick(); });
    add(file, QCoreApplication::translate("tvkeditor", "Сохранить"), QKeySequence::Save,
        [this] { Save(); });
    add(file, QCoreApplication::translate("tvkeditor", "Сохранить как…"),
        QKeySequence(QStringLiteral("Ctrl+Shift+S")), [this] { SaveWithDialog(); });
    file->addSeparator();
    add(file, QCoreApplication::translate("tvkeditor", "Открыть изображение…"), QKeySequence(),
        [this] {
            // The question about unsaved changes comes before the file dialog, and each refusal
            // returns early, so cancelling at either point leaves the picture and the remembered
            // folder as they were.
            if (!SaveChangesFirst()) return;
            const QString path = prompts_.chooseImageFile();
            if (path.isEmpty()) return;
            NoteFolderOf(path);
            OpenImage(path);
        });
    add(file, QCoreApplication::translate("tvkeditor", "Сохранить как PNG…"), QKeySequence(),
        [this] {
            // The look is asked for before the file name, and cancelling either writes nothing.
            // The folder is noted before saving, so it is remembered even when SavePng fails.
            const std::optional<PngLook> look = prompts_.askPngLook();
            if (!look) return;
            const QString path = prompts_.choosePngFile();
            if (path.isEmpty()) return;
            NoteFolderOf(path);
            SavePng(path, *look);
        });

    QMenu* edit = bar->addMenu(QCoreApplication::translate("tvkeditor", "Правка"));
    // Undo and redo come from the stack itself, which enables and disables them and adds the name
    // of the next step after the prefix. That is why every Splice call in these commands carries a
    // translated name.
    QAction* undo = picture_->undoStack().createUndoAction(
        this, QCoreApplication::translate("tvkeditor", "Отменить"));
    undo->setShortcuts(QKeySequence::Undo);
    QAction* redo = picture_->undoStack().createRedoAction(
        this, QCoreApplication::translate("tvkeditor", "Повторить"));
    // Both key pairs are set explicitly, so redo answers to the same keys on every platform,
    // unlike undo, which takes the platform's standard ones.
    redo->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    add(edit, QCoreApplication::translate("tvkeditor", "Вырезать"), QKeySequence::Cut,
        [this] { CutColumns(); });
    add(edit, QCoreApplication::translate("tvkeditor", "Копировать"), QKeySequence::Copy,
        [this] { CopyColumns(); });
    add(edit, QCoreApplication::translate("tvkeditor", "Вставить"), QKeySequence::Paste,
        [this] { PasteColumns(); });
    edit->addSeparator();
    add(edit, QCoreApplication::translate("tvkeditor", "Вставить столбец"),
        QKeySequence(Qt::Key_Insert), [this] { InsertColumn(); });
    add(edit, QCoreApplication::translate("tvkeditor", "Удалить столбцы"),
        QKeySequence(Qt::Key_Delete), [this] { DeleteColumns(); });
    add(edit, QCoreApplication::translate("tvkeditor", "Вставить текст…"),
        QKeySequence(QStringLiteral("Ctrl+T")), [this] {
            if (const std::optional<TextStamp> stamp = prompts_.askTextStamp()) StampText(*stamp);
        });

    QMenu* tools = bar->addMenu(QCoreApplication::translate("tvkeditor", "Инструменты"));
    for (const ToolEntry& entry : ToolMenu) {
        // The tool is captured by value, so each action keeps its own choice after the loop has
        // moved on.
        add(tools, QCoreApplication::translate("tvkeditor", entry.name), QKeySequence(),
            [this, tool = entry.tool] { ApplyTool(tool); });
    }

    QMenu* view = bar->addMenu(QCoreApplication::translate("tvkeditor", "Вид"));
    // Zooming changes only the cell size; the window's height follows through the cellSizeChanged
    // connection made at the end of this method.
    add(view, QCoreApplication::translate("tvkeditor", "Крупнее"), QKeySequence::ZoomIn,
        [this] { field->setCellSize(field->cellSize() + 2); });
    add(view, QCoreApplication::translate("tvkeditor", "Мельче"), QKeySequence::ZoomOut,
        [this] { field->setCellSize(field->cellSize() - 2); });

    for (QAction* action : bar->actions()) action->menu()->setParent(bar, Qt::Popup);
    layout()->setMenuBar(bar);
    // Keeps the title's modified mark in step with undo and redo: going back to the saved state
    // clears it, and leaving that state sets it.
    connect(&picture_->undoStack(), &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    connect(field, &PixelGridView::cellSizeChanged, this, &TForm1::FitHeight);
}

// Called at the end of FillDefaultPrompts. Only empty members are filled, so answers supplied by
// the caller stay in place. The lambdas read the folder when they run, and so open in the folder
// noted last.
void TForm1::FillCommandPrompts() {
    if (!prompts_.chooseImageFile) {
        prompts_.chooseImageFile = [this] {
            return QFileDialog::getOpenFileName(
                this, QCoreApplication::translate("tvkeditor", "Открыть изображение"),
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
            return QFileDialog::getSaveFileName(
                this, QCoreApplication::translate("tvkeditor", "Сохранить как PNG"),
                settings_.memory.Folder(), QStringLiteral("PNG (*.png)"));
        };
    }
    if (!prompts_.askPngLook) prompts_.askPngLook = [this] { return AskPngLook(this); };
    if (!prompts_.askTextStamp)
        prompts_.askTextStamp = [this] { return AskTextStamp(this, settings_.memory.Folder()); };
}

// The constructor calls this before any control exists, so it may touch only the title,
// `fileName_` and the model. SavePicture can pass `fileName_` itself as `path`; the
// self-assignment does no harm. An empty path means an unnamed picture, for which Save will ask
// for a name.
void TForm1::ShowFileName(const QString& path) {
    fileName_ = path;
    const QString caption =
        QCoreApplication::translate("tvkeditor", "Создание изображений для Tarvik");
    // Qt shows "[*]" as the modified mark, or as nothing when there are no changes, so both forms
    // of the title must contain it. For "/a/pic.tvk" the title starts with "pic.tvk[*]". The
    // two-argument arg() fills both places in one pass, so a "%2" inside a file name stays as it
    // is.
    setWindowTitle(path.isEmpty()
                       ? caption + QStringLiteral("[*]")
                       : QStringLiteral("%1[*] — %2").arg(QFileInfo(path).fileName(), caption));
    // The state is read from the model here because cleanChanged is emitted only when the clean
    // state flips, not each time the name changes.
    setWindowModified(picture_->modified());
}

// The window keeps a fixed size, as tall as the grid at its zoom needs.
void TForm1::FitHeight() {
    field->setFixedHeight(field->FullHeight());
    // Redoes the layout at once, so that the size hint read next already counts the grid's new
    // height instead of waiting for the event loop.
    layout()->activate();
    tvkgui::FixClientSize(this,
                          QSize(ClientWidth, std::max(BaseHeight, layout()->sizeHint().height())));
}

// SelectedColumns gives nothing when there is no usable selection, and the range then covers the
// whole picture: with 40 columns it is {0, 40}.
TForm1::ColumnRange TForm1::ChosenColumns() const {
    if (const auto selected = field->SelectedColumns()) return {selected->first, selected->count};
    return {0, picture_->columnCount()};
}

// Falls back to column 0 when no cell is current, so inserted columns then go in at the front of
// the picture.
int TForm1::CurrentColumn() const {
    const QModelIndex current = field->currentIndex();
    return current.isValid() ? current.column() : 0;
}

void TForm1::ApplyTool(tvk::Tool tool) {
    const ColumnRange chosen = ChosenColumns();
    picture_->ApplyTool(tool, chosen.first, chosen.count);
}

void TForm1::InsertColumn() {
    // A zero byte is a column with every light off. The span only borrows this local, so it is
    // valid no longer than the call.
    const tvk::ColumnByte dark = 0;
    InsertAtCurrent(std::span(&dark, 1),
                    QCoreApplication::translate("tvkeditor", "Вставка столбца"));
}

// Unlike the tools, Copy and Cut, this does not fall back to the whole picture: without a
// selection only the current column goes. Hence the separate test before ChosenColumns is used.
void TForm1::DeleteColumns() {
    const ColumnRange chosen =
        field->SelectedColumns() ? ChosenColumns() : ColumnRange{CurrentColumn(), 1};
    RemoveColumns(chosen, QCoreApplication::translate("tvkeditor", "Удаление столбцов"));
}

void TForm1::RemoveColumns(ColumnRange range, const QString& name) {
    // A picture keeps at least one column: taking them all out leaves one dark one.
    const tvk::ColumnByte dark = 0;
    // Has to be worked out before the Splice, which changes the column count. When true, the span
    // holds the one dark column; otherwise it is empty and the Splice only removes.
    const bool all = range.count == picture_->columnCount();
    picture_->Splice(range.first, range.count, std::span(&dark, all ? 1 : 0), name);
    // The count is read again after the removal, to keep the current cell inside the picture.
    // Taking {8, 2} out of 10 columns leaves 8, so min(8, 7) selects column 7; taking {3, 2}
    // leaves the cell at column 3.
    field->setCurrentIndex(picture_->index(0, std::min(range.first, picture_->columnCount() - 1)));
    ShowColumnCount();
}

// Commands that change the width call this so the box agrees with the model. Setting the text
// resizes nothing, since the box is read only when BSetCols is clicked.
void TForm1::ShowColumnCount() {
    ColsCount->setText(QString::number(picture_->columnCount()));
}

void TForm1::CopyColumns() {
    const ColumnRange chosen = ChosenColumns();
    // The clipboard takes ownership of the data, hence release(); a smart pointer still holding it
    // would delete it a second time.
    QApplication::clipboard()->setMimeData(
        ColumnsMimeData(picture_->grid().Columns(chosen.first, chosen.count)).release());
}

// Copying must come before removal, while the columns are still in the picture. Without a
// selection this copies everything and leaves the single dark column RemoveColumns puts in.
void TForm1::CutColumns() {
    const ColumnRange chosen = ChosenColumns();
    CopyColumns();
    RemoveColumns(chosen, QCoreApplication::translate("tvkeditor", "Вырезание"));
}

// A clipboard without columns is no error: the result is false and no message appears. The && also
// keeps the empty optional from being dereferenced.
bool TForm1::PasteColumns() {
    const std::optional<tvk::ColumnImage> columns =
        ColumnsFrom(QApplication::clipboard()->mimeData());
    return columns &&
           InsertAtCurrent(*columns, QCoreApplication::translate("tvkeditor", "Вставка"));
}

bool TForm1::StampText(const TextStamp& stamp) {
    // A UTF-16 string tells the path constructor its encoding; a narrow string would be read in
    // the platform's own narrow encoding, which need not be UTF-8.
    const tvk::FontLoad font =
        tvk::LoadTypeface(std::filesystem::path(stamp.font.toStdU16String()));
    if (!font) {
        prompts_.showError(
            FontCannotOpenMessage(stamp.font, QString::fromStdString(font.Message())));
        return false;
    }
    const tvk::TextImage text = tvk::Typeset(**font, stamp.text.toStdString());
    return InsertAtCurrent(text.columns, QCoreApplication::translate("tvkeditor", "Текст"));
}

// The common end of Insert, Paste and the text stamp. An empty span is turned away without a
// message or an undo step; a Splice that is refused is reported as too many columns.
bool TForm1::InsertAtCurrent(std::span<const tvk::ColumnByte> columns, const QString& name) {
    if (columns.empty()) return false;
    // A count of 0 removes nothing. With column 5 current, three new columns become 5 to 7 and the
    // old column 5 moves to 8.
    if (!picture_->Splice(CurrentColumn(), 0, columns, name)) {
        prompts_.showError(TooManyColumnsMessage(tvk::PixelGrid::MaxColumns));
        return false;
    }
    ShowColumnCount();
    return true;
}

// Reading and the threshold question both come before the picture is touched, so an unreadable
// file or a cancelled dialog leaves it unchanged.
bool TForm1::OpenImage(const QString& path) {
    const ImageRead read = ReadImageFile(path);
    if (read.image.isNull()) {
        prompts_.showError(read.error);
        return false;
    }
    const std::optional<int> threshold = prompts_.askImageThreshold(read.image);
    if (!threshold) return false;
    const tvk::ColumnImage columns = ImageColumns(read.image, *threshold);
    // Replaces every column through Splice instead of LoadImage, which makes the import an undo
    // step that can bring the old picture back.
    picture_->Splice(0, picture_->columnCount(), columns,
                     QCoreApplication::translate("tvkeditor", "Изображение"));
    ShowColumnCount();
    field->setCurrentIndex(picture_->index(0, 0));
    // Drops the file name, so that the next Save asks for one instead of writing the imported
    // image over the picture file opened before.
    ShowFileName(QString());
    return true;
}

// An export only: neither `fileName_` nor the saved mark changes, so the picture still counts as
// modified afterwards if it was before.
bool TForm1::SavePng(const QString& path, const PngLook& look) {
    const auto columns = picture_->grid().SaveImage();
    const QImage image =
        look.board ? BoardImage(columns, look.pixelsPerLight) : LightsImage(columns);
    // A null image skips the encoder, and it and an encoder that returns no bytes end in the same
    // message. Both are caught before the file at `path` is touched.
    const QByteArray png = image.isNull() ? QByteArray() : PngBytes(image);
    if (png.isEmpty()) {
        prompts_.showError(ImageTooLargeMessage());
        return false;
    }
    const tvkgui::SaveResult saved = tvkgui::SaveFile(path, png);
    if (!saved) {
        prompts_.showError(PngCannotSaveMessage(path, tvkgui::SaveErrorText(saved)));
        return false;
    }
    return true;
}

// Only the dialog route notes a folder; saving to a known name leaves the remembered one alone.
bool TForm1::Save() {
    return fileName_.isEmpty() ? SaveWithDialog() : SavePicture(fileName_);
}

}  // namespace tvkeditor
