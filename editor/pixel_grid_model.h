#pragma once

// The picture as the grid view sees it: 8 rows and one column per picture column, each lit cell
// showing the mark symbol, each dark one empty. Every change to the picture goes through here so
// that the view follows it, and here is kept whether the picture has changed since it was last
// opened or saved.

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>

#include "pixel_grid.h"

namespace tvkeditor {

class PixelGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit PixelGridModel(QObject* parent = nullptr);

    const tvk::PixelGrid& grid() const { return grid_; }
    // True when the picture has changed since it was last opened or saved.
    bool modified() const { return modified_; }
    void MarkSaved() { modified_ = false; }

    void ToggleCell(int column, int row);
    bool SetColumnCount(std::int64_t count);
    void ChangeFillSymbol(const QString& text);
    bool LoadImage(tvk::ColumnImage columns);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    tvk::PixelGrid grid_;
    QString mark_;  // grid_.mark() as text, made once per change rather than once per cell shown
    bool modified_ = false;
};

}  // namespace tvkeditor
