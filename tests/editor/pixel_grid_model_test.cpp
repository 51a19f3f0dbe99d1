// The editor's grid model under QAbstractItemModelTester: every way the picture grows, shrinks
// or is replaced must tell the views exactly which columns came and went.

#include <QAbstractItemModelTester>
#include <QtTest>

#include "pixel_grid_model.h"

using tvkeditor::PixelGridModel;

namespace {

// The column count as a view that follows only the model's signals would know it.
class ColumnsSeen {
  public:
    explicit ColumnsSeen(const PixelGridModel& model) : count_(model.columnCount()) {
        QObject::connect(
            &model, &QAbstractItemModel::columnsInserted,
            [this](const QModelIndex&, int first, int last) { count_ += last - first + 1; });
        QObject::connect(
            &model, &QAbstractItemModel::columnsRemoved,
            [this](const QModelIndex&, int first, int last) { count_ -= last - first + 1; });
        QObject::connect(&model, &QAbstractItemModel::modelReset,
                         [this, &model] { count_ = model.columnCount(); });
    }
    int count() const { return count_; }

  private:
    int count_;
};

// Runs one step, "grow N" / "shrink N" (the column count box set to N), "load N" (a picture
// N columns wide opened), "toggle C" (cell 0 of column C clicked) or "mark S" (the fill
// symbol changed to S).
void Run(PixelGridModel& model, const QString& step) {
    const QStringList words = step.split(QLatin1Char(' '));
    const QString& verb = words.at(0);
    const QString& argument = words.at(1);
    if (verb == QStringLiteral("grow") || verb == QStringLiteral("shrink")) {
        QVERIFY(model.SetColumnCount(argument.toLongLong()));
    } else if (verb == QStringLiteral("load")) {
        tvk::ColumnImage picture(argument.toUInt());
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = (i * 37) % 256;
        QVERIFY(model.LoadImage(std::move(picture)));
    } else if (verb == QStringLiteral("toggle")) {
        model.ToggleCell(argument.toInt(), 0);
    } else if (verb == QStringLiteral("mark")) {
        model.ChangeFillSymbol(argument);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

}  // namespace

class PixelGridModelTest : public QObject {
    Q_OBJECT

  private slots:
    void stepsKeepTheModelSound_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("columnsAfter");
        const auto steps = [](const char* text) {
            return QString::fromUtf8(text).split(QStringLiteral(", "));
        };
        QTest::newRow("grow by one") << steps("grow 76") << 76;
        QTest::newRow("grow a lot") << steps("grow 5000") << 5000;
        QTest::newRow("same count") << steps("grow 75") << 75;
        QTest::newRow("shrink by one") << steps("shrink 74") << 74;
        QTest::newRow("shrink to one") << steps("shrink 1") << 1;
        QTest::newRow("below one is one") << steps("shrink 0") << 1;
        QTest::newRow("grow, shrink, grow") << steps("grow 200, shrink 3, grow 50") << 50;
        QTest::newRow("load wider, shrink") << steps("load 300, shrink 10") << 10;
        QTest::newRow("load narrower, grow") << steps("load 5, grow 80") << 80;
        QTest::newRow("load empty, grow") << steps("load 0, grow 2") << 2;
        QTest::newRow("toggle, remark, shrink past it")
            << steps("toggle 40, mark #, shrink 20, toggle 19") << 20;
    }
    void stepsKeepTheModelSound() {
        QFETCH(QStringList, steps);
        QFETCH(int, columnsAfter);
        PixelGridModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const ColumnsSeen seen(model);
        for (const QString& step : steps) {
            Run(model, step);
            if (QTest::currentTestFailed()) return;
            QCOMPARE(seen.count(), model.columnCount());
        }
        QCOMPARE(model.columnCount(), columnsAfter);
    }
};

QTEST_MAIN(PixelGridModelTest)
#include "pixel_grid_model_test.moc"
