#include "editor_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "picture_file.h"
#include "pixel_grid_model.h"
#include "pixel_grid_view.h"
#include "play_strip.h"
#include "tvkgui/messages.h"

namespace tvkeditor {

namespace {

// A number box's text as a whole number, or nothing when it holds none.
std::optional<qint64> WholeNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

QString NotAWholeNumber(const QString& text) {
    return QString("'%1' is not a valid integer value").arg(text);
}

QStringList PictureFilters() {
#ifdef Q_OS_WIN
    return {"Tarvik image (*.TVK)", "All files (*.*)"};
#else
    // File names are case-sensitive here, and many have no dot at all.
    return {"Tarvik image (*.TVK *.tvk)", "All files (*)"};
#endif
}

QFileDialog* PictureDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode) {
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                        : QFileDialog::ExistingFile);
    dialog->setDefaultSuffix("TVK");
    dialog->setNameFilters(PictureFilters());
    return dialog;
}

QString ChosenFile(QFileDialog* dialog) {
    if (dialog->exec() != QDialog::Accepted) return QString();
    return dialog->selectedFiles().value(0);
}

template <typename Control>
Control* Named(Control* control, const char* name) {
    control->setObjectName(name);
    return control;
}

QLineEdit* EditBox(const char* name, const QString& text, int width) {
    auto* box = Named(new QLineEdit(text), name);
    box->setFixedWidth(width);
    return box;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      picture_(new PixelGridModel(this)) {
    setObjectName("Form1");
    ShowFileName(QString());
    BuildControls();
    BuildMenus();
    ConnectControls();
    SetDefaultQuestions();
    SetDefaultRequests();
    FitHeight();
    field->setCurrentIndex(picture_->index(0, 0));
}

void TForm1::BuildControls() {
    field = Named(new PixelGridView, "field");
    field->setModel(picture_);
    field->setFixedHeight(field->FullHeight());

    BLoad = Named(new QPushButton("Открыть"), "BLoad");
    BSave = Named(new QPushButton("Сохранить"), "BSave");
    StaticText1 = Named(new QLabel("Количество столбцов:"), "StaticText1");
    ColsCount = EditBox("ColsCount", QString::number(tvk::PixelGrid::StartColumns), 90);
    BSetCols = Named(new QPushButton("Установить"), "BSetCols");
    StaticText2 = Named(new QLabel("Символ заполнения:"), "StaticText2");
    FillSymbol = EditBox("FillSymbol", QString::fromUcs4(&tvk::PixelGrid::StartSymbol, 1), 30);
    FillSymbol->setMaxLength(1);
    StaticText3 = Named(new QLabel("Текущий столбец:"), "StaticText3");
    CurrCol = EditBox("CurrCol", "0", 90);
    BSetPos = Named(new QPushButton("Установить"), "BSetPos");
    StaticText1->setBuddy(ColsCount);
    StaticText2->setBuddy(FillSymbol);
    StaticText3->setBuddy(CurrCol);

    SD = PictureDialog(this, "SD", QFileDialog::AcceptSave);
    OD = PictureDialog(this, "OD", QFileDialog::AcceptOpen);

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

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(field);
    layout->addWidget(play_);
    layout->addLayout(files);
    layout->addLayout(columns);
    layout->addStretch();
}

void TForm1::ConnectControls() {
    connect(field, &PixelGridView::currentCellMoved, this, &TForm1::fieldClick);
    connect(field, &PixelGridView::cellDragged, picture_, &PixelGridModel::ContinueStroke);
    connect(field, &PixelGridView::dragEnded, picture_, &PixelGridModel::EndStroke);
    connect(BSetCols, &QPushButton::clicked, this, &TForm1::BSetColsClick);
    connect(FillSymbol, &QLineEdit::textChanged, this, &TForm1::FillSymbolChange);
    connect(BSave, &QPushButton::clicked, this, &TForm1::BSaveClick);
    connect(BLoad, &QPushButton::clicked, this, &TForm1::BLoadClick);
    connect(BSetPos, &QPushButton::clicked, this, &TForm1::BSetPosClick);
}

void TForm1::SetDefaultQuestions() {
    ask.saveFileName = [this] { return ChosenFile(SD); };
    ask.openFileName = [this] { return ChosenFile(OD); };
    ask.saveChanges = [this] {
        return QMessageBox::question(
            this, QApplication::applicationName(), "Сохранить изменения в изображении?",
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    };
    ask.showError = [this](const QString& text) { tvkgui::ShowError(this, text); };
}

bool TForm1::OpenPicture(const QString& path) {
    PictureRead read = OpenPictureFile(path);
    if (!read.columns) {
        ask.showError(read.error);
        return false;
    }
    picture_->LoadImage(std::move(*read.columns));
    ColsCount->setText(QString::number(picture_->columnCount()));
    field->setCurrentIndex(picture_->index(0, 0));
    SD->selectFile(path);
    ShowFileName(path);
    return true;
}

bool TForm1::SavePicture(const QString& path) {
    const QString error = SavePictureFile(path, picture_->grid().SaveImage());
    if (!error.isEmpty()) {
        ask.showError(error);
        return false;
    }
    picture_->MarkSaved();
    ShowFileName(path);
    return true;
}

bool TForm1::SaveWithDialog() {
    const QString path = ask.saveFileName();
    return !path.isEmpty() && SavePicture(path);
}

bool TForm1::SaveChangesFirst() {
    if (!picture_->modified()) return true;
    switch (ask.saveChanges()) {
        case QMessageBox::Save:
            return SaveWithDialog();
        case QMessageBox::Discard:
            return true;
        default:
            return false;
    }
}

void TForm1::fieldClick() {
    const QModelIndex cell = field->currentIndex();
    if (!cell.isValid()) return;
    picture_->ToggleCell(cell.column(), cell.row());
    CurrCol->setText(QString::number(cell.column()));
}

void TForm1::BSetColsClick() {
    const QString text = ColsCount->text();
    const std::optional<qint64> count = WholeNumber(text);
    if (!count) {
        ask.showError(NotAWholeNumber(text));
    } else if (!picture_->SetColumnCount(*count)) {
        ask.showError(QString("Столбцов не может быть больше %1.").arg(tvk::PixelGrid::MaxColumns));
    }
}

void TForm1::FillSymbolChange() {
    picture_->ChangeFillSymbol(FillSymbol->text());
}

void TForm1::BSaveClick() {
    SaveWithDialog();
}

void TForm1::BLoadClick() {
    if (!SaveChangesFirst()) return;
    const QString path = ask.openFileName();
    if (!path.isEmpty()) OpenPicture(path);
}

void TForm1::BSetPosClick() {
    const QString text = CurrCol->text();
    if (text.isEmpty()) return;
    const std::optional<qint64> column = WholeNumber(text);
    if (!column) {
        ask.showError(NotAWholeNumber(text));
        return;
    }
    if (*column < 0 || *column >= picture_->columnCount()) return;
    const int c = static_cast<int>(*column);
    const QItemSelection wholeColumn(picture_->index(0, c),
                                     picture_->index(tvk::DisplayRows - 1, c));
    field->selectionModel()->select(wholeColumn, QItemSelectionModel::ClearAndSelect);
}

void TForm1::closeEvent(QCloseEvent* event) {
    event->setAccepted(SaveChangesFirst());
}

}  // namespace tvkeditor
